// The catalogue tree's drag and drop and the GAEB/Datanorm commands on a
// display: the two commands through the main window's command routing (no
// menu, toolbar button or key carries them), a real drag inside the tree with
// the mouse of the display (refused everywhere, the drop highlight follows
// the cursor), and article records dragged in from another source, which are
// inserted at the item they are dropped on.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "export/GdzExchange.h"
#include "model/SerializeGaebDatanorm.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/TimedScript.h"
#include "views/CDragDropTreeCtrl.h"
#include "views/CViewBaum.h"

namespace {

using Kind = ScriptedUi::Kind;

class DragDropTree : public MainWindowFixture {
protected:
    void Start(ScriptedUi& ui) {
        MainWindowFixture::Start(wxRect(0, 0, 900, 700));
        const std::string xml = work + "/small.xml";
        ui.ChoosePath(xml.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        ui.Clear();
        Tree()->ExpandAll();
        doc->SetModifiedFlag(FALSE);
        Pump();
    }
    CDragDropTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    WxTreeCtrlAdapter* Adapter() { return Tree()->GetAdapter(); }
    CSet* Node(const char* key) {
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
            if (p->m_nType == NODE_ARTICLE && p->m_product.m_strSupplierPid == key) return p;
            if (p->m_nType == NODE_GROUP && p->m_pGroup->m_strGroupId == key) return p;
        }
        return nullptr;
    }
    // The middle of an item's label, in the tree's own coordinates.
    wxPoint LabelPoint(const char* key) {
        wxTreeItemId id = WxTreeCtrlAdapter::ToId(Node(key)->m_hItem);
        wxRect rc;
        EXPECT_TRUE(Tree()->GetBoundingRect(id, rc, true)) << key;
        return wxPoint(rc.x + std::min(rc.width / 2, 30), rc.y + rc.height / 2);
    }
    wxPoint ScreenPoint(const char* key) { return Tree()->ClientToScreen(LabelPoint(key)); }
    std::string Outline() {
        std::string out;
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
            std::string key = p->m_nType == NODE_GROUP     ? p->m_pGroup->m_strGroupId.str()
                              : p->m_nType == NODE_ARTICLE ? p->m_product.m_strSupplierPid.str()
                                                           : "Katalog";
            out += (out.empty() ? "" : " ") + key + "/" + std::to_string(p->GetLevel()) + (p->m_hItem ? "" : "(!item)");
        }
        return out;
    }
    // The steps of a pointer moving from one screen point to another with the button down.
    std::vector<std::function<void()>> MoveSteps(wxPoint from, wxPoint to, int n) {
        std::vector<std::function<void()>> steps;
        for (int i = 1; i <= n; ++i) {
            wxPoint p(from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n);
            steps.push_back([this, p] { sim.MouseMove(p); });
        }
        return steps;
    }

    wxUIActionSimulator sim;
};

// A window of the test that starts a drag of its own data object when the
// button goes down on it and the pointer moves: another program's drag, as
// far as the tree can tell.
class ForeignSource : public wxFrame {
public:
    ForeignSource() : wxFrame(nullptr, wxID_ANY, "Quelle", wxPoint(950, 100), wxSize(200, 150)) {
        auto* panel = new wxPanel(this);
        panel->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            if (!e.LeftIsDown() || started) return;
            started = true;
            std::unique_ptr<wxDataObjectComposite> data(CreateTransferDataObject());
            WxTransferSource blocks(data.get());
            blocks.SetBlock(CF_ARTICLE_RECORDS, records);
            blocks.SetBlock(CF_SENDER_PROCESS, sender);
            wxDropSource source(this);
            source.SetData(*data);
            result = source.DoDragDrop(wxDrag_AllowMove);
            finished = true;
        });
    }
    std::vector<unsigned char> records, sender;
    bool started = false, finished = false;
    wxDragResult result = wxDragError;
};

std::vector<unsigned char> Block(const std::function<void(CArchive&)>& write) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        write(ar);
    }
    return mem.Data();
}

// Two article records, one group with one article, as another instance drags them.
std::vector<unsigned char> RecordsBlock() {
    return Block([](CArchive& ar) {
        ar << int32_t(2) << int32_t(3);
        GdzRecord g;
        g.m_nType = NODE_GROUP;
        g.m_nLevel = 2;
        g.m_nCheck = 1;
        g.m_strNumber = "30";
        g.m_strShortText = "Leuchten";
        g.Serialize(ar, 2);
        GdzRecord a;
        a.m_nType = NODE_ARTICLE;
        a.m_nLevel = 3;
        a.m_nCheck = 1;
        a.m_strNumber = "L-1";
        a.m_strShortText = "Deckenleuchte";
        a.m_strParentId = "30";
        a.Serialize(ar, 2);
        a.m_strNumber = "L-2";
        a.Serialize(ar, 2);
    });
}

}  // namespace

TEST_F(DragDropTree, GdzCommandsThroughTheCommandRouting) {
    for (int id : {int(ID_GDZ_WRITE), int(ID_GDZ_READ)}) {
        EXPECT_EQ(menus::FindMenuItem(id), nullptr) << id;
        EXPECT_EQ(menus::ToolImageIndex(id), -1) << id;
        for (const menus::AccelDef& a : menus::Accelerators()) EXPECT_NE(a.id, id);
    }
    ScopedUi<ScriptedUi> ui;
    Start(*ui);
    // S-1 unchecked: its group is unchecked too and stays out of the file
    frame->GetTreeView()->OnTreeCheckClick(WxTreeCtrlAdapter::ToId(Node("S-1")->m_hItem));
    doc->SetModifiedFlag(FALSE);
    const std::string before = Outline();
    ASSERT_EQ(before, "Katalog/0 1/1 10/2 K-1/3 K-2/3 20/2 S-1/3");

    std::string file = work + "/auswahl.gdz";
    ui->ChoosePath(file.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_GDZ_WRITE));
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text,
              "Es wurden 5 Einträge in die Datei geschrieben (inkl. LV-Gruppen)."_ansi);
    EXPECT_FALSE(doc->IsModified());

    // a damaged file: nothing imported, no change
    std::string damaged = work + "/kaputt.gdz";
    std::string bytes = testenv::ReadFile(file);
    testenv::WriteFile(damaged, bytes.substr(0, bytes.size() / 2));
    ui->Clear();
    ui->ChoosePath(damaged.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_GDZ_READ));
    EXPECT_EQ(Outline(), before);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text, kGdzDamagedMessage);

    ui->Clear();
    ui->ChoosePath(file.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_GDZ_READ));
    EXPECT_EQ(Outline(), before + " 1/1 10/2 K-1/3 K-2/3") << "below the root, each node with its item";
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text,
              "Es wurden 4 Einträge aus der Datei eingelesen (inkl. LV-Gruppen)."_ansi);
    EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());
    CString folder;
    doc->SettingsFile().GetValue("dateipfad", "gdz", folder);
    EXPECT_EQ(folder, work.c_str());
}

// A real drag with the display's mouse from an article onto a group of the
// same tree: the group under the cursor is highlighted and expands after a
// second, the drop is refused and nothing changes.
TEST_F(DragDropTree, ADragInsideTheTreeIsRefused) {
    ScopedUi<ScriptedUi> ui;
    Start(*ui);
    Tree()->Collapse(WxTreeCtrlAdapter::ToId(Node("20")->m_hItem));
    Pump();
    const std::string before = Outline();
    wxPoint from = ScreenPoint("K-1"), to = ScreenPoint("20");
    HTREEITEM target = Node("20")->m_hItem;

    HTREEITEM highlighted = nullptr;
    int effect = -1;
    bool expandedWhileHovering = false;
    sim.MouseMove(from);
    Pump();
    sim.MouseDown();
    Pump();
    std::vector<std::function<void()>> steps = MoveSteps(from, to, 8);
    steps.push_back([&] {
        highlighted = Adapter()->GetDropHighlightItem();
        effect = Tree()->GetTreeDropTarget()->m_nLastEffect;
    });
    for (int i = 0; i < 20; ++i) steps.push_back([&] { sim.MouseMove(to + wxPoint(i % 2, 0)); });  // hovering
    steps.push_back([&] { expandedWhileHovering = Tree()->IsExpanded(WxTreeCtrlAdapter::ToId(target)); });
    steps.push_back([&] { sim.MouseUp(); });
    TimedScript script(std::move(steps));
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 60000));
    Pump();

    EXPECT_EQ(highlighted, target) << "the group under the cursor shows the drop highlight";
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_TRUE(expandedWhileHovering) << "a second over the group expands it";
    EXPECT_EQ(CDragDropTreeCtrl::s_pDragSourceTree, Tree()) << "the drag began in the tree";
    EXPECT_EQ(Adapter()->GetDropHighlightItem(), nullptr);
    EXPECT_EQ(Outline(), before);
    EXPECT_FALSE(doc->IsModified());
    // the pressed item and its subtree stayed selected for the drag
    EXPECT_EQ(Tree()->GetFirstSelectedItem(), Node("K-1")->m_hItem);
}

// Article records dragged with the display's mouse from a window whose data
// names another process: taken as a copy and inserted at the group they are
// dropped on, with their items; the document is modified.
TEST_F(DragDropTree, RecordsOfAnotherInstanceAreInsertedAtTheTarget) {
    ScopedUi<ScriptedUi> ui;
    Start(*ui);
    auto* source = new ForeignSource;
    source->records = RecordsBlock();
    source->sender = Block([](CArchive& ar) { ar << int32_t(CurrentProcessId() + 1); });
    source->Show();
    ASSERT_TRUE(WaitFor([&] { return source->IsShownOnScreen(); }));
    Pump();

    wxPoint from = source->ClientToScreen(wxPoint(100, 60)), to = ScreenPoint("20");
    int effect = -1;
    sim.MouseMove(from);
    Pump();
    sim.MouseDown();
    Pump();
    std::vector<std::function<void()>> steps = MoveSteps(from, to, 10);
    steps.push_back([&] { sim.MouseMove(to + wxPoint(1, 0)); });
    steps.push_back([&] { effect = Tree()->GetTreeDropTarget()->m_nLastEffect; });
    steps.push_back([&] { sim.MouseUp(); });
    TimedScript script(std::move(steps));
    ASSERT_TRUE(WaitFor([&] { return script.Done() && source->finished; }, 60000));
    Pump();

    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(source->result, wxDragCopy);
    EXPECT_EQ(Outline(), "Katalog/0 1/1 10/2 K-1/3 K-2/3 20/2 S-1/3 30/3 L-1/4 L-2/4");
    EXPECT_EQ(doc->EditCatalogue().FindArticleByPid("L-2"), Node("L-2"));
    EXPECT_TRUE(Tree()->IsExpanded(WxTreeCtrlAdapter::ToId(Node("20")->m_hItem)));
    EXPECT_EQ(Tree()->GetItemText(WxTreeCtrlAdapter::ToId(Node("L-1")->m_hItem)), "L-1 Deckenleuchte");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Node("30")->GetCheck(), 1);
    source->Destroy();
}

// The same data object handed to the drop target directly: with this
// process's id a drag of the tree's own is refused, with another's accepted.
TEST_F(DragDropTree, SenderProcessDecidesAtTheDropTarget) {
    ScopedUi<ScriptedUi> ui;
    Start(*ui);
    CTreeDropTarget* target = Tree()->GetTreeDropTarget();
    wxPoint at = LabelPoint("10");
    std::unique_ptr<wxDataObjectComposite> data(CreateTransferDataObject());
    WxTransferSource blocks(data.get());
    blocks.SetBlock(CF_ARTICLE_RECORDS, RecordsBlock());
    WxTransferData view(data.get());

    // this process's drag out of the tree, its caret on K-2
    Adapter()->SetCaretItem(Node("K-2")->m_hItem);
    CDragDropTreeCtrl::s_pDragSourceTree = Tree();
    blocks.SetBlock(CF_SENDER_PROCESS, Block([](CArchive& ar) { ar << CurrentProcessId(); }));
    for (int keys = 0; keys < 8; ++keys)
        EXPECT_EQ(target->DragOver(at.x, at.y, {(keys & 1) != 0, (keys & 2) != 0, (keys & 4) != 0}, view), 0);
    EXPECT_EQ(Adapter()->GetDropHighlightItem(), Node("10")->m_hItem) << "highlighted all the same";

    blocks.SetBlock(CF_SENDER_PROCESS, Block([](CArchive& ar) { ar << int32_t(CurrentProcessId() + 1); }));
    EXPECT_EQ(target->DragOver(at.x, at.y, {true, true, true}, view), DROPEFFECT_COPY);
    EXPECT_EQ(target->Drop(at.x, at.y, view), DROPEFFECT_COPY);
    EXPECT_EQ(Outline(), "Katalog/0 1/1 10/2 K-1/3 K-2/3 30/3 L-1/4 L-2/4 20/2 S-1/3");
    EXPECT_EQ(Adapter()->GetDropHighlightItem(), nullptr);

    // a damaged block inserts nothing and says so
    doc->SetModifiedFlag(FALSE);
    std::vector<unsigned char> cut = RecordsBlock();
    cut.resize(cut.size() - 5);
    blocks.SetBlock(CF_ARTICLE_RECORDS, cut);
    const std::string before = Outline();
    ASSERT_EQ(target->DragOver(at.x, at.y, {}, view), DROPEFFECT_COPY);
    EXPECT_EQ(target->Drop(at.x, at.y, view), DROPEFFECT_NONE);
    EXPECT_EQ(Outline(), before);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text, kDroppedRecordsDamagedMessage);
}

// Records of an article and, one level deeper, a group with an article (a
// drag of an article and, Ctrl held, a deeper group): dropped on a group,
// the dropped group stands beside the article, and each new node names the
// group it hangs under here.
TEST_F(DragDropTree, DroppedGroupNeverHangsUnderAnArticle) {
    ScopedUi<ScriptedUi> ui;
    Start(*ui);
    CTreeDropTarget* target = Tree()->GetTreeDropTarget();
    wxPoint at = LabelPoint("20");
    std::unique_ptr<wxDataObjectComposite> data(CreateTransferDataObject());
    WxTransferSource blocks(data.get());
    blocks.SetBlock(CF_ARTICLE_RECORDS, Block([](CArchive& ar) {
                        ar << int32_t(2) << int32_t(3);
                        auto record = [&](int type, int level, const char* key) {
                            GdzRecord r;
                            r.m_nType = type;
                            r.m_nLevel = level;
                            r.m_nCheck = 1;
                            r.m_strNumber = key;
                            r.m_strParentId = "99";
                            r.Serialize(ar, 2);
                        };
                        record(NODE_ARTICLE, 3, "X-1");
                        record(NODE_GROUP, 4, "40");
                        record(NODE_ARTICLE, 5, "X-2");
                    }));
    blocks.SetBlock(CF_SENDER_PROCESS, Block([](CArchive& ar) { ar << int32_t(CurrentProcessId() + 1); }));
    WxTransferData view(data.get());
    ASSERT_EQ(target->DragOver(at.x, at.y, {}, view), DROPEFFECT_COPY);
    EXPECT_EQ(target->Drop(at.x, at.y, view), DROPEFFECT_COPY);
    EXPECT_EQ(Outline(), "Katalog/0 1/1 10/2 K-1/3 K-2/3 20/2 S-1/3 X-1/3 40/3 X-2/4");
    EXPECT_EQ(Tree()->GetItemParent(WxTreeCtrlAdapter::ToId(Node("40")->m_hItem)),
              WxTreeCtrlAdapter::ToId(Node("20")->m_hItem));
    EXPECT_EQ(Node("X-1")->GetParentId(), "20");
    EXPECT_EQ(Node("40")->GetParentId(), "20");
    EXPECT_EQ(Node("X-2")->GetParentId(), "40");
}
