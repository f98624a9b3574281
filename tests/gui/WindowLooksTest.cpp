// The main window as a user meets it: German texts wherever wx and GTK bring
// their own, help pages with their umlauts, texts that are never cut, and a
// window that stands where it stood, also under a window manager.

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <set>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/grid.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgWelcome.h"
#include "document/CQuirvelDoc.h"
#include "document/HelpMap.h"
#include "model/DetailGrids.h"
#include "model/catalogue.h"
#include "platform/UiServices.h"
#include "platform/wx/WxFramePlacement.h"
#include "platform/wx/WxServices.h"
#include "support/AllocatedBytes.h"
#include "support/GuiTestSupport.h"
#include "support/TestEnv.h"
#include "support/WindowManager.h"
#include "views/CDetailGridView.h"
#include "views/CViewBaum.h"
#include "views/WxGridAdapter.h"

namespace {

// The window manager has put its frame around the window.
bool Decorated(const wxTopLevelWindow* w) { return OuterFrameRect(w) != InnerFrameRect(w); }

template <class T>
T* FindTopLevel() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

template <class T>
T* FindChild(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(child)) return t;
        if (T* t = FindChild<T>(child)) return t;
    }
    return nullptr;
}

class WindowLooks : public ::testing::Test {
protected:
    void SetUp() override {
        user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n[update]\r\naktiviert=0\r\n");
    }
    void TearDown() override { Stop(); }
    void Start() {
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        frame->Show();
        Pump();
    }
    void Stop() {
        if (frame) {
            frame->Close(true);
            Pump();
            frame = nullptr;
        }
        parts.docManager.reset();
        parts.doc.reset();
        doc = nullptr;
    }
    void Load(const std::string& bytes) {
        std::string xml = testenv::MakeTempDir("work") + "/katalog.xml";
        testenv::WriteFile(xml, bytes);
        ScopedUi<ScriptedUi> ui;
        ui->ChoosePath(xml.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
    }

    std::string user;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
};

}  // namespace

TEST_F(WindowLooks, HelpWindowAndStockTextsAreGerman) {
    pelmora::wx::UseGermanTexts();
    // GTK's own texts (the file dialogs' buttons) come from its German catalogue
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_Abbrechen");
    // and numbers keep the C rules
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);

    setenv("PELMORA_DATA_DIR", PELMORA_SOURCE_DIR "/res", 1);
    Start();
    frame->OnHelpFinder();
    Pump();
    auto* help = FindTopLevel<wxHtmlHelpFrame>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetTitle(), wxString::FromUTF8("Hilfe: Pelmora – Hilfe"));
    auto* tabs = FindChild<wxNotebook>(help);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetPageText(0), "Inhalte");
    EXPECT_EQ(tabs->GetPageText(2), "Suchen");
    wxHtmlWindow* page = help->GetHelpWindow()->GetHtmlWindow();
    EXPECT_NE(page->ToText().Find(wxString::FromUTF8("Pelmora lädt Produktkataloge")), wxNOT_FOUND) << page->ToText();

    // every page of the book reads its umlauts as UTF-8
    wxArrayString files;
    wxDir::GetAllFiles(PELMORA_SOURCE_DIR "/res/help", &files, "*.html");
    ASSERT_GE(files.size(), 10u);
    for (const wxString& file : files) {
        ASSERT_TRUE(page->LoadPage(file));
        wxString text = page->ToText() + page->GetOpenedPageTitle();
        EXPECT_EQ(text.Find(wxString::FromUTF8("Ã")), wxNOT_FOUND) << file;
        EXPECT_EQ(text.Find(wxString::FromUTF8("â€")), wxNOT_FOUND) << file;
    }
    ASSERT_TRUE(page->LoadPage(PELMORA_SOURCE_DIR "/res/help/datei.html"));
    EXPECT_EQ(page->GetOpenedPageTitle(), wxString::FromUTF8("Menü Datei"));
    help->Close(true);
    Pump();
}

TEST_F(WindowLooks, MenuTextsOfTheCommandsStandBeforeAMenuOpens) {
    Start();
    frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
    Pump();
    wxMenuItem* item = frame->GetMenuBar()->FindItem(menus::ToToolkitId(ID_AUTOSAVE));
    ASSERT_NE(item, nullptr);
    // GTK sizes a menu as it opens: a text changed then would be cut
    EXPECT_EQ(item->GetItemLabelText(), "Automatische Sicherung (15 min)");
}

TEST_F(WindowLooks, StatusPaneGrowsWithTheSelectionCount) {
    Start();
    for (int i = 0; i < 20000; ++i) {
        CSet* p = doc->m_setCtrl.AppendNodeCopy(nullptr, nullptr);
        p->m_nType = NODE_ARTICLE;
        p->SetLevel(1);
        p->SetCheck(1);
    }
    frame->UpdateStatusPanes();
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_EQ(bar->GetStatusText(1), "20000 von 20000 selektiert");
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(1, field));
    EXPECT_GT(field.width, bar->GetTextExtent("20000 von 20000 selektiert").x);
}

TEST_F(WindowLooks, TreePaneFitsTheGroupNamesUntilTheUserChoosesAWidth) {
    const std::string catalogue =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
        "<CATALOG_VERSION>1</CATALOG_VERSION></CATALOG></HEADER><T_NEW_CATALOG><CATALOG_GROUP_SYSTEM>"
        "<CATALOG_STRUCTURE type=\"root\"><GROUP_ID>1</GROUP_ID><GROUP_NAME>Sortiment</GROUP_NAME>"
        "<PARENT_ID>0</PARENT_ID></CATALOG_STRUCTURE>"
        "<CATALOG_STRUCTURE type=\"leaf\"><GROUP_ID>10</GROUP_ID>"
        "<GROUP_NAME>Kabelkanäle, Installationsrohre und Zubehör</GROUP_NAME><PARENT_ID>1</PARENT_ID>"
        "</CATALOG_STRUCTURE></CATALOG_GROUP_SYSTEM>"
        "<PRODUCT mode=\"new\"><SUPPLIER_PID>K-1</SUPPLIER_PID></PRODUCT>"
        "<PRODUCT_TO_CATALOGGROUP_MAP><PROD_ID>K-1</PROD_ID><CATALOG_GROUP_ID>10</CATALOG_GROUP_ID>"
        "</PRODUCT_TO_CATALOGGROUP_MAP></T_NEW_CATALOG></BMECAT>\n";
    Start();
    frame->SetSize(1200, 700);
    Pump();
    Load(catalogue);
    wxTreeCtrl* tree = frame->GetTreeView()->GetTreeCtrl();
    // the right edge of the texts the tree shows
    int widest = 0;
    std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId parent) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(parent, cookie); i.IsOk(); i = tree->GetNextChild(parent, cookie)) {
            wxRect r;
            if (tree->GetBoundingRect(i, r, true)) widest = std::max(widest, r.GetRight());
            if (tree->IsExpanded(i)) walk(i);
        }
    };
    walk(tree->GetRootItem());
    ASSERT_GT(widest, 200);  // the default width would cut it
    EXPECT_GT(tree->GetClientSize().x, widest);
    EXPECT_LE(frame->GetSplitter()->GetSashPosition(), frame->GetClientSize().x * 2 / 5);

    // a width from an earlier run stays as it was
    Stop();
    Start();
    frame->GetSplitter()->SetSashPosition(210);
    Load(catalogue);
    EXPECT_EQ(frame->GetSplitter()->GetSashPosition(), 210);
}

TEST_F(WindowLooks, WelcomeTextsKeepTheirRoomUnderAWindowManager) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    CDlgWelcome dlg(nullptr);
    ASSERT_TRUE(dlg.CreateDialog());
    dlg.Show();
    ASSERT_TRUE(WaitFor([&] { return Decorated(&dlg); }));
    // the title bar and borders come around the texts, not out of them
    wxSize best = dlg.GetSizer()->GetMinSize();
    EXPECT_GE(dlg.GetClientSize().x, best.x);
    EXPECT_GE(dlg.GetClientSize().y, best.y);
    for (wxWindow* child : dlg.GetChildren()) {
        if (!dynamic_cast<wxStaticTextBase*>(child)) continue;
        EXPECT_LE(child->GetRect().GetBottom(), dlg.GetClientSize().y) << child->GetLabel();
        EXPECT_GE(child->GetSize().y, child->GetBestSize().y) << child->GetLabel();
    }
    dlg.Hide();
}

TEST_F(WindowLooks, PlacementIsTheOuterFrameAndComesBackTheSame) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    Start();
    ASSERT_TRUE(WaitFor([&] { return Decorated(frame); }));
    WindowPlacement wanted = frame->GetPlacement();
    wanted.normLeft = 120;
    wanted.normTop = 90;
    wanted.normRight = 120 + 900;
    wanted.normBottom = 90 + 620;
    ASSERT_TRUE(frame->ApplyPlacement(wanted));
    ASSERT_TRUE(WaitFor([&] { return OuterFrameRect(frame) == wxRect(120, 90, 900, 620); }))
        << "outer " << OuterFrameRect(frame).y << " inner " << InnerFrameRect(frame).y;
    // the stored placement is where the frame stands, title bar included
    WindowPlacement stored = frame->GetPlacement();
    EXPECT_EQ(stored.normLeft, 120);
    EXPECT_EQ(stored.normTop, 90);
    EXPECT_EQ(stored.normRight, 1020);
    EXPECT_EQ(stored.normBottom, 710);
    EXPECT_GT(InnerFrameRect(frame).y, stored.normTop);  // the client area lies below the title bar

    // the next start puts it there again, and stores the same again: no creeping
    for (int run = 0; run < 2; ++run) {
        Stop();
        Start();
        ASSERT_TRUE(WaitFor([&] { return Decorated(frame); }));
        ASSERT_TRUE(frame->ApplyPlacement(stored));
        ASSERT_TRUE(WaitFor([&] { return OuterFrameRect(frame) == wxRect(120, 90, 900, 620); })) << run;
        WindowPlacement again = frame->GetPlacement();
        EXPECT_EQ(again.normTop, stored.normTop) << run;
        EXPECT_EQ(again.normLeft, stored.normLeft) << run;
        EXPECT_EQ(again.normBottom, stored.normBottom) << run;
    }
}

TEST_F(WindowLooks, ArticleRowsAreAsHighAsTheirTexts) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "Zeile " + std::to_string(i) + "\n";
    const std::string catalogue =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
        "<CATALOG_VERSION>1</CATALOG_VERSION></CATALOG></HEADER><T_NEW_CATALOG>"
        "<PRODUCT mode=\"new\"><SUPPLIER_PID>A-1</SUPPLIER_PID><PRODUCT_DETAILS>"
        "<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT>"
        "<DESCRIPTION_LONG>Erste Zeile\nzweite Zeile\ndritte Zeile</DESCRIPTION_LONG>"
        "<KEYWORD>" +
        lines +
        "</KEYWORD>"
        "<REMARKS>Ring zu 50 m, Lieferung auf Trommel nach Absprache mit dem Lager</REMARKS>"
        "</PRODUCT_DETAILS></PRODUCT></T_NEW_CATALOG></BMECAT>\n";
    Start();
    frame->SetSize(1200, 800);
    Pump();
    Load(catalogue);
    CSet* a = doc->m_setCtrl.FindArticleByPid("A-1");
    ASSERT_NE(a, nullptr);
    frame->GetTreeView()->SelectNodeItem(a->m_hItem);
    Pump();
    auto* view = dynamic_cast<CDetailGridView*>(frame->GetRightView(VIEW_ARTICLE));
    ASSERT_NE(view, nullptr);
    CGridCtrl& model = view->GetGridModel();
    wxGrid* grid = view->GetAdapter()->GetGrid();
    auto heightOf = [&](const char* key) {
        for (int r = model.GetFixedRowCount(); r < model.GetRowCount(); ++r)
            if (model.GetItemText(r, COL_KEY) == key) return grid->GetRowSize(r - model.GetFixedRowCount());
        return -1;
    };
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    const int line = dc.GetCharHeight();
    const int normal = grid->GetDefaultRowSize();

    EXPECT_EQ(heightOf("DESCRIPTION_SHORT"), normal);
    EXPECT_GE(heightOf("DESCRIPTION_LONG"), 3 * line);  // three lines, all of them shown
    EXPECT_LT(heightOf("DESCRIPTION_LONG"), 5 * line);
    // thirty lines: as high as the limit, the editor shows the rest
    EXPECT_EQ(heightOf("KEYWORD"), WxGridAdapter::kMaxFittedLines * line + line / 2);
    // a long line wraps at its column's width, and follows the column when it changes
    ASSERT_GE(model.GetColumnWidth(COL_VALUE), 600);
    EXPECT_EQ(heightOf("REMARKS"), normal);
    model.SetColumnWidth(COL_VALUE, 200);
    view->GetAdapter()->ApplyColumnWidths();
    EXPECT_GE(heightOf("REMARKS"), 2 * line);
    model.SetColumnWidth(COL_VALUE, 900);
    view->GetAdapter()->ApplyColumnWidths();
    EXPECT_EQ(heightOf("REMARKS"), normal);
}

// A value of tens of thousands of letters without a blank (a catalogue name,
// an article's long text) shows as many lines as its row takes, and fitting
// the rows measures only what can stand on them: the allocations of showing
// it stay near those of ordinary text of the same length (wrapping the whole
// word once cost a copy of its rest for every line, over a hundred megabytes
// here, and minutes).
TEST_F(WindowLooks, AnUnbrokenValueIsMeasuredOnlyAsFarAsItsRowShowsIt) {
    const size_t length = 30000;
    const std::string unbroken(length, 'x');
    std::string prose;
    while (prose.size() < length) prose += "Leitung grau ";
    prose.resize(length);
    auto catalogue = [](const std::string& text) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
               "<CATALOG_VERSION>1</CATALOG_VERSION><CATALOG_NAME>" +
               text +
               "</CATALOG_NAME></CATALOG></HEADER><T_NEW_CATALOG>"
               "<PRODUCT mode=\"new\"><SUPPLIER_PID>A-1</SUPPLIER_PID><PRODUCT_DETAILS>"
               "<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT><DESCRIPTION_LONG>" +
               text + "</DESCRIPTION_LONG></PRODUCT_DETAILS></PRODUCT></T_NEW_CATALOG></BMECAT>\n";
    };
    // in a window of its own: the catalogue's header, the article, the article at another width
    auto show = [&](const std::string& text, std::set<int>* header, std::set<int>* article) {
        Stop();
        Start();
        frame->SetSize(1200, 800);
        Pump();
        const size_t before = testenv::AllocatedBytes();
        Load(catalogue(text));
        // the rows that show the text (the header shows the name twice)
        auto heights = [&](int viewId) {
            auto* view = dynamic_cast<CDetailGridView*>(frame->GetRightView(viewId));
            CGridCtrl& model = view->GetGridModel();
            std::set<int> found;
            for (int r = model.GetFixedRowCount(); r < model.GetRowCount(); ++r)
                if (model.GetItemText(r, COL_VALUE).view() == text)
                    found.insert(view->GetAdapter()->GetGrid()->GetRowSize(r - model.GetFixedRowCount()));
            return found;
        };
        *header = heights(VIEW_CATALOG);
        frame->GetTreeView()->SelectNodeItem(doc->m_setCtrl.FindArticleByPid("A-1")->m_hItem);
        Pump();
        *article = heights(VIEW_ARTICLE);
        frame->SetSize(1100, 800);
        Pump();
        frame->SetSize(1200, 800);
        Pump();
        return testenv::AllocatedBytes() - before;
    };
    std::set<int> proseHeader, proseArticle, header, article;
    const size_t ordinary = show(prose, &proseHeader, &proseArticle);
    const size_t allocated = show(unbroken, &header, &article);

    wxGrid* grid = dynamic_cast<CDetailGridView*>(frame->GetRightView(VIEW_ARTICLE))->GetAdapter()->GetGrid();
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    const int limit = WxGridAdapter::kMaxFittedLines * dc.GetCharHeight() + dc.GetCharHeight() / 2;
    // every row that shows the text as high as the limit, in both views and for both texts
    for (const std::set<int>* rows : {&header, &article, &proseHeader, &proseArticle})
        EXPECT_EQ(*rows, std::set<int>{limit});
    EXPECT_LT(allocated, ordinary + 30 * length) << "ordinary text of the same length: " << ordinary;
}

// A frame the window manager has not mapped yet has its own size as its outer
// size: wx shows it only once the manager has told the decorations, and the
// toolkit's placeholder of a pixel or two on the server, taken for the frame,
// made a frame centred at the start of a run that small (with a critical
// warning of the toolkit for a menu bar two pixels wide in unattended jobs).
TEST_F(WindowLooks, AFrameNotYetMappedMeasuresAsItsOwnSize) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    ASSERT_TRUE(CreateMainWindow({}, parts));
    frame = parts.frame;
    doc = parts.doc.get();
    frame->Show();
    EXPECT_EQ(OuterFrameRect(frame), frame->GetRect());
    EXPECT_EQ(InnerFrameRect(frame), frame->GetRect());
}
