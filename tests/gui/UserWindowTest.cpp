// The main window as a user meets it: text typed into a cell ends in the
// article it was typed in, whatever moves on; a load shows the new catalogue.
// Keys and clicks go through the display's input (the X test extension), menu
// entries are chosen from the menus as built.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "app/CQuirvelDoc.h"
#include "app/CommandIds.h"
#include "app/MenuTables.h"
#include "dialogs/CDlgSuche.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxTreeCtrlAdapter.h"
#include "support/TestEnv.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"

namespace {

using Kind = ScriptedUi::Kind;

void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

// Lets the program run until cond holds; false when it never did.
bool WaitFor(const std::function<bool()>& cond, int ms = 4000) {
    for (int waited = 0; waited < ms; waited += 20) {
        Pump(1);
        if (cond()) return true;
        wxMilliSleep(20);
    }
    Pump(1);
    return cond();
}

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/gui/fixtures/" + name; }

class UserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n[update]\r\naktiviert=0\r\n");
        work = testenv::MakeTempDir("work");
        for (const char* name : {"small.xml", "detail.xml"}) testenv::WriteFile(work + "/" + name, testenv::ReadFile(Fixture(name)));
    }
    void TearDown() override {
        if (frame) {
            doc->SetModifiedFlag(FALSE);
            frame->Close(true);
            Pump();
        }
        parts.docManager.reset();
        parts.doc.reset();
    }
    void Start() {
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        frame->SetSize(0, 0, 1100, 800);
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
        Pump();
    }
    // Chooses a menu entry as a click on it does; the entry must be there and enabled.
    void Menu(int id) {
        frame->DoMenuUpdates();
        wxMenu* menu = nullptr;
        wxMenuItem* item = frame->GetMenuBar()->FindItem(menus::ToToolkitId(id), &menu);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->IsEnabled()) << id;
        menu->SendEvent(item->GetId());
        Pump();
    }
    void LoadCatalogue(ScriptedUi& ui, const char* name) {
        ui.ChoosePath((work + "/" + name).c_str());
        Menu(ID_LOAD_BMECAT);
    }
    CSet* Article(const char* pid) { return doc->m_setCtrl.FindArticleByPid(pid); }
    CString ShortText(const char* pid) { return Article(pid)->m_product.m_details.m_strDescriptionShort; }
    wxTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    CViewArtikel* ArticleView() { return dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE)); }
    wxGrid* Grid() { return ArticleView()->GetAdapter()->GetGrid(); }
    int RowOf(const char* key) {
        CGridCtrl& m = ArticleView()->GetGridModel();
        for (int r = 1; r < m.GetRowCount(); ++r)
            if (m.GetItemText(r, COL_KEY) == key) return r;
        return -1;
    }
    CString CellText(const char* key) { return ArticleView()->GetGridModel().GetItemText(RowOf(key), COL_VALUE); }
    wxTreeItemId ItemOf(const char* pid) { return WxTreeCtrlAdapter::ToId(Article(pid)->m_hItem); }

    // -- input as a user gives it ---------------------------------------------------------------
    void ClickAt(wxPoint screen, int button = wxMOUSE_BTN_LEFT, bool twice = false) {
        sim.MouseMove(screen);
        Pump(2);
        if (twice)
            sim.MouseDblClick(button);
        else
            sim.MouseClick(button);
        Pump();
    }
    void ClickTreeItem(const char* pid) {
        wxTreeItemId id = WxTreeCtrlAdapter::ToId(Article(pid)->m_hItem);
        Tree()->EnsureVisible(id);
        Pump();
        wxRect rc;
        ASSERT_TRUE(Tree()->GetBoundingRect(id, rc, true));
        ClickAt(Tree()->ClientToScreen(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    }
    // The screen point inside the value cell of a row of the article grid.
    wxPoint ValueCell(const char* key) {
        int row = RowOf(key) - 1;
        Grid()->MakeCellVisible(row, 1);
        Pump();
        wxRect rc = Grid()->CellToRect(row, 1);
        wxPoint p = Grid()->CalcScrolledPosition(wxPoint(rc.x + 40, rc.y + rc.height / 2));
        return Grid()->GetGridWindow()->ClientToScreen(p);
    }
    // Double click on a value cell, as a user opens its editor.
    void OpenEditor(const char* key) {
        ClickAt(ValueCell(key));
        ClickAt(ValueCell(key), wxMOUSE_BTN_LEFT, true);
        ASSERT_TRUE(WaitFor([this] { return Grid()->IsCellEditControlShown(); })) << key;
    }
    void Type(const char* text) {
        sim.Text(text);
        Pump();
    }
    void Key(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        Pump();
    }

    wxUIActionSimulator sim;
    std::string user, work;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
};

}  // namespace

// PageDown and PageUp while a cell is being typed in: the text goes into the
// article it was typed in, then the next article is shown, and typing there
// replaces the same field of that article.
TEST_F(UserWindow, PageKeysStoreAnOpenEditInItsOwnArticle) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    ASSERT_EQ(doc->m_setCtrl.m_pCurrent, Article("K-1"));
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel neu");
    Key(WXK_PAGEDOWN);
    ASSERT_TRUE(WaitFor([this] { return doc->m_setCtrl.m_pCurrent == Article("K-2"); }));
    Pump();
    EXPECT_EQ(ShortText("K-1"), "Kabel neu");
    EXPECT_EQ(ShortText("K-2"), "Kabel schwarz");
    EXPECT_FALSE(Grid()->IsCellEditControlEnabled());
    EXPECT_EQ(CellText("DESCRIPTION_SHORT"), "Kabel schwarz");
    EXPECT_EQ(Tree()->GetSelection(), WxTreeCtrlAdapter::ToId(Article("K-2")->m_hItem));

    // the grid keeps the focus on the same field: typing replaces it in this article
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus == Grid() || (focus && focus->GetParent() == Grid() && focus->IsShown()));
    EXPECT_EQ(Grid()->GetGridCursorRow(), RowOf("DESCRIPTION_SHORT") - 1);
    Type("Z");
    ASSERT_TRUE(WaitFor([this] { return Grid()->IsCellEditControlShown(); }));
    Type("weite");
    Key(WXK_PAGEUP);
    ASSERT_TRUE(WaitFor([this] { return doc->m_setCtrl.m_pCurrent == Article("K-1"); }));
    EXPECT_EQ(ShortText("K-2"), "Zweite");
    EXPECT_EQ(ShortText("K-1"), "Kabel neu");
    EXPECT_EQ(CellText("DESCRIPTION_SHORT"), "Kabel neu");
    EXPECT_TRUE(doc->IsModified());
}

// Shift+F3 runs the search on while a cell is being typed in: the text goes
// into the article it was typed in before the search shows the next hit.
TEST_F(UserWindow, SearchKeyStoresAnOpenEditInItsOwnArticle) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    Key(WXK_F3);  // the search dialog
    CDlgSuche& dlg = *doc->m_pDlgSuche;
    ASSERT_TRUE(WaitFor([&] { return dlg.GetWindow() && dlg.GetWindow()->IsShownOnScreen(); }));
    dlg.m_comboSearch->SetValue("Kabel");
    frame->Raise();
    OpenEditor("KEYWORD");
    Type("Stichwort");
    Key(WXK_F3, wxMOD_SHIFT);  // the first hit: K-1 itself
    ASSERT_TRUE(WaitFor([&] { return dlg.m_nFound == 1; }));
    EXPECT_EQ(doc->m_setCtrl.m_pCurrent, Article("K-1"));
    EXPECT_EQ(Article("K-1")->m_product.m_details.m_strKeyword, "Stichwort");

    OpenEditor("REMARKS");
    Type("Bemerkt");
    Key(WXK_F3, wxMOD_SHIFT);  // the next hit: K-2
    ASSERT_TRUE(WaitFor([&] { return doc->m_setCtrl.m_pCurrent == Article("K-2"); }));
    Pump();
    EXPECT_EQ(Article("K-1")->m_product.m_details.m_strRemarks, "Bemerkt");
    EXPECT_EQ(Article("K-2")->m_product.m_details.m_strRemarks, "");
    EXPECT_EQ(Article("K-2")->m_product.m_details.m_strKeyword, "");
    EXPECT_EQ(CellText("REMARKS"), "");
    dlg.OnCancel();
    Pump();
}

// A click on another article, "BMEcat laden" and Ctrl+S while a cell is being
// typed in: the text is stored into its own article first (and counts as a
// change the user is asked about).
TEST_F(UserWindow, TreeClickLoadAndSaveStoreAnOpenEditFirst) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel neu");
    ClickTreeItem("K-2");
    ASSERT_EQ(doc->m_setCtrl.m_pCurrent, Article("K-2"));
    Pump();
    EXPECT_EQ(ShortText("K-1"), "Kabel neu");
    EXPECT_EQ(ShortText("K-2"), "Kabel schwarz");
    EXPECT_EQ(CellText("DESCRIPTION_SHORT"), "Kabel schwarz");

    // Ctrl+S with the editor open saves the text being typed
    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel dunkel");
    Key('S', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([this] { return paths::FileExists((work + "/small.pmw").c_str()); }));
    EXPECT_EQ(ShortText("K-2"), "Kabel dunkel");
    EXPECT_FALSE(doc->IsModified());

    // an edit still open when another catalogue is to be loaded is a change to ask about
    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel hell");
    ui->Clear();
    ui->Answer(IDNO);
    LoadCatalogue(*ui, "detail.xml");
    auto asked = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.Find("Sie haben die Datei ge"), -1);
    EXPECT_EQ(ShortText("K-2"), "Kabel hell");
    EXPECT_EQ(doc->m_setCtrl.m_nCount, 7);
}

// "BMEcat laden" of a second catalogue names the document after it: the
// title, the question at closing and Ctrl+S all name the new work file, and
// the first catalogue's work file stays as it was.
TEST_F(UserWindow, SecondCatalogueNamesTheWorkFileAfterItself) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    Key('S', wxMOD_CONTROL);
    const std::string first = work + "/small.pmw", second = work + "/detail.pmw";
    ASSERT_TRUE(WaitFor([&] { return paths::FileExists(first.c_str()); }));
    const std::string firstBytes = testenv::ReadFile(first);

    LoadCatalogue(*ui, "detail.xml");
    EXPECT_EQ(doc->GetPathName(), second.c_str());
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8((second + " - ").c_str()) + doc->m_strTitleText.c_str());
    EXPECT_EQ(doc->m_strFileBaseName, "detail");
    ui->Clear();
    ui->Answer(IDCANCEL);
    EXPECT_FALSE(frame->Close(false));
    auto asked = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, ("\xC4nderungen in " + second + " speichern?").c_str());

    frame->Raise();
    ClickTreeItem("K-1");
    Key('S', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return paths::FileExists(second.c_str()); }));
    EXPECT_EQ(testenv::ReadFile(first), firstBytes);
    EXPECT_FALSE(doc->IsModified());
}

// After "BMEcat laden" and "Neue Arbeitsdatei" no view shows a node of the
// catalogue before: the right pane shows the new catalogue's header, and the
// article grid holds nothing to type into.
TEST_F(UserWindow, LoadAndNewResetEveryView) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("S-1");
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    ASSERT_EQ(CellText("SUPPLIER_PID"), "S-1");

    auto expectReset = [&](const char* catalogueName) {
        EXPECT_EQ(frame->GetCurrentViewId(), VIEW_CATALOG);
        auto* header = dynamic_cast<CDetailGridView*>(frame->GetRightView(VIEW_CATALOG));
        ASSERT_NE(header, nullptr);
        CGridCtrl& h = header->GetGridModel();
        bool named = false;
        for (int r = 1; r < h.GetRowCount(); ++r)
            if (h.GetItemText(r, COL_CAPTION) == "Katalogname") named = h.GetItemText(r, COL_VALUE) == catalogueName;
        EXPECT_TRUE(named) << catalogueName;
        // the article grid keeps no value of the article shown before and takes no edit
        CGridCtrl& m = ArticleView()->GetGridModel();
        for (int r = 1; r < m.GetRowCount(); ++r) EXPECT_EQ(m.GetItemText(r, COL_VALUE), "") << r;
        Grid()->SetGridCursor(RowOf("SUPPLIER_PID") - 1, 1);
        Grid()->EnableCellEditControl();
        EXPECT_FALSE(Grid()->IsCellEditControlEnabled());
    };
    ui->Answer(IDYES);  // the loaded catalogue is a change: replace it
    LoadCatalogue(*ui, "detail.xml");
    ASSERT_NE(Article("K-1"), nullptr);
    expectReset("Detailkatalog");

    ClickTreeItem("K-1");
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    EXPECT_EQ(CellText("SUPPLIER_PID"), "K-1");

    ui->Answer(IDNO);  // not saved
    Key('N', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([this] { return doc->m_setCtrl.m_nCount == 1; }));
    expectReset("");
}
