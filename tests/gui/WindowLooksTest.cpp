// The main window as a user meets it: German texts wherever wx and GTK bring
// their own, help pages with their umlauts, texts that are never cut, and a
// window that stands where it stood, also under a window manager.

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgErrorWin.h"
#include "dialogs/CDlgModulCsvExport.h"
#include "dialogs/CDlgWelcome.h"
#include "document/CQuirvelDoc.h"
#include "document/HelpMap.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnChooser.h"
#include "model/DetailGrids.h"
#include "model/catalogue.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "platform/wx/WxFramePlacement.h"
#include "platform/wx/WxServices.h"
#include "support/AllocatedBytes.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WindowManager.h"
#include "views/CDetailGridView.h"
#include "views/CViewBaum.h"
#include "views/WxGridAdapter.h"
#include "views/WxTreeCtrlAdapter.h"

// last: Xlib's macros would clash with names in the headers above
#include <gdk/gdkx.h>
#include <X11/Xatom.h>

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
    // The main window made, not yet shown (making it takes a while on a busy
    // machine: a window manager stopped for a test stays stopped no longer
    // than its showing needs).
    void Make() {
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
    }
    void Start() {
        Make();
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

    // A catalogue of the one article "A-1" with these PRODUCT_DETAILS.
    static std::string OneArticle(const std::string& details) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<BMECAT version=\"2005\"><HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>B</CATALOG_ID>"
               "<CATALOG_VERSION>1</CATALOG_VERSION></CATALOG></HEADER><T_NEW_CATALOG>"
               "<PRODUCT mode=\"new\"><SUPPLIER_PID>A-1</SUPPLIER_PID><PRODUCT_DETAILS>" +
               details + "</PRODUCT_DETAILS></PRODUCT></T_NEW_CATALOG></BMECAT>\n";
    }
    // That catalogue loaded in a window of 1200 x 800 with the article shown; its view.
    CDetailGridView* ShowArticle(const std::string& details) {
        Start();
        frame->SetSize(1200, 800);
        Pump();
        Load(OneArticle(details));
        CSet* a = doc->EditCatalogue().FindArticleByPid("A-1");
        if (!a) return nullptr;
        frame->GetTreeView()->SelectNodeItem(a->m_hItem);
        Pump();
        return dynamic_cast<CDetailGridView*>(frame->GetRightView(VIEW_ARTICLE));
    }
    // The grid row of an element in a view (-1: none).
    static int GridRowOf(CDetailGridView* view, const char* key) {
        CGridCtrl& model = view->GetGridModel();
        for (int r = model.GetFixedRowCount(); r < model.GetRowCount(); ++r)
            if (model.GetItemText(r, COL_KEY) == key) return r - model.GetFixedRowCount();
        return -1;
    }

    std::string user;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
};


// The pixels of a rectangle of a window once the toolkit has painted it: on a
// busy display a capture can come before the window's first paint and read
// as all black.
wxImage PaintedPixels(wxWindow* window, const wxRect& rect) {
    wxImage image;
    auto painted = [&] {
        image = WindowPixels(window, rect);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200) return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(painted)) << "the window was never painted";
    return image;
}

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
    ToolkitCriticals criticals;
    frame->ExecuteCommand(ID_HELP_FINDER);
    Pump();
    EXPECT_EQ(criticals.Count(), 0) << "the help window opens without a warning of the toolkit: " << criticals.First();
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
        CSet* p = doc->EditCatalogue().AppendNodeCopy(nullptr, nullptr);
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
    CDetailGridView* view =
        ShowArticle("<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT>"
                    "<DESCRIPTION_LONG>Erste Zeile\nzweite Zeile\ndritte Zeile</DESCRIPTION_LONG>"
                    "<KEYWORD>" +
                    lines +
                    "</KEYWORD>"
                    "<REMARKS>Ring zu 50 m, Lieferung auf Trommel nach Absprache mit dem Lager</REMARKS>");
    ASSERT_NE(view, nullptr);
    CGridCtrl& model = view->GetGridModel();
    wxGrid* grid = view->GetAdapter()->GetGrid();
    auto heightOf = [&](const char* key) {
        const int r = GridRowOf(view, key);
        return r < 0 ? -1 : grid->GetRowSize(r);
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

// A value longer than the lines its row may take: the cell shows its first
// ten lines whole and nothing of the next (half of an eleventh line stood at
// the cell's bottom edge). Read from the pixels the grid painted.
TEST_F(WindowLooks, ACappedValueShowsNoPartOfTheNextLine) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "Zeile " + std::to_string(i) + "\n";
    CDetailGridView* view = ShowArticle("<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT><KEYWORD>" + lines + "</KEYWORD>");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->GetAdapter()->GetGrid();
    const int row = GridRowOf(view, "KEYWORD");
    ASSERT_GE(row, 0);
    const int col = COL_VALUE - view->GetGridModel().GetFixedColumnCount();
    wxClientDC measure(grid->GetGridWindow());
    measure.SetFont(grid->GetCellFont(row, col));
    const int line = measure.GetCharHeight();
    grid->MakeCellVisible(row, col);
    grid->Refresh();
    grid->Update();
    Pump();
    wxRect cell = grid->CellToRect(row, col);
    ASSERT_GE(cell.height, WxGridAdapter::kMaxFittedLines * line + line / 3);  // room for part of a line more
    cell.SetPosition(grid->CalcScrolledPosition(cell.GetPosition()));
    const wxImage image = PaintedPixels(grid->GetGridWindow(), cell);
    // the rows of pixels that hold ink, by the line of text they belong to
    std::set<int> inkedLines;
    for (int y = 0; y < image.GetHeight() - 1; ++y)
        for (int x = 2; x < image.GetWidth() - 2; ++x)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128) inkedLines.insert((y - 1) / line);
    ASSERT_TRUE(inkedLines.count(0) && inkedLines.count(9)) << "the first and the tenth line are shown";
    EXPECT_EQ(inkedLines.count(10), 0u) << "ink below the tenth line";
}

// A value about as wide as its column: whether the grid draws it on one line
// or on two, the row shows all of it. Read from the pixels the grid painted:
// a row left one line high must carry the whole text on that line, so the ink
// reaches about as far right as the text is wide (a text wrapped into a row
// one line high showed only its first word, "Elektro-Installationsmaterial").
TEST_F(WindowLooks, AValueAsWideAsItsColumnIsShownWhole) {
    const std::string value = "Elektro-Installationsmaterial Beispielkatalog";
    CDetailGridView* view = ShowArticle("<DESCRIPTION_SHORT>kurz</DESCRIPTION_SHORT><REMARKS>" + value + "</REMARKS>");
    ASSERT_NE(view, nullptr);
    CGridCtrl& model = view->GetGridModel();
    wxGrid* grid = view->GetAdapter()->GetGrid();
    const int row = GridRowOf(view, "REMARKS");
    ASSERT_GE(row, 0);
    const int col = COL_VALUE - model.GetFixedColumnCount();
    wxClientDC measure(grid->GetGridWindow());
    measure.SetFont(grid->GetCellFont(row, col));
    const int textWidth = measure.GetTextExtent(wxString::FromUTF8(value.c_str())).x;
    const int line = measure.GetCharHeight();

    for (int extra = 0; extra <= 10; ++extra) {
        model.SetColumnWidth(COL_VALUE, textWidth + extra);
        view->GetAdapter()->ApplyColumnWidths();
        grid->MakeCellVisible(row, col);
        grid->Refresh();
        grid->Update();
        Pump();
        wxRect cell = grid->CellToRect(row, col);
        cell.SetPosition(grid->CalcScrolledPosition(cell.GetPosition()));
        const wxImage image = PaintedPixels(grid->GetGridWindow(), cell);
        int inkRight = -1;
        for (int x = 0; x < image.GetWidth() - 1; ++x)
            for (int y = 0; y < image.GetHeight() - 1; ++y)
                if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128) inkRight = x;
        ASSERT_GE(inkRight, 0) << extra;
        if (grid->GetRowSize(row) < 2 * line) {
            EXPECT_GE(inkRight, textWidth - 4) << "column " << textWidth + extra << " for a text " << textWidth
                                              << " wide: the row is one line high, the line ends at " << inkRight;
        }
    }
    // wide enough, the row keeps one line
    EXPECT_LT(grid->GetRowSize(row), 2 * line);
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
        frame->GetTreeView()->SelectNodeItem(doc->EditCatalogue().FindArticleByPid("A-1")->m_hItem);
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
    // a margin of some megabytes: the toolkit's own allocations vary from run
    // to run by about one, and wrapping the whole word cost hundreds
    EXPECT_LT(allocated, ordinary + 300 * length) << "ordinary text of the same length: " << ordinary;
}

// A frame the window manager has not mapped yet has its own size as its outer
// size: wx shows it only once the manager has told the decorations, and the
// toolkit's placeholder of a pixel or two on the server, taken for the frame,
// made a frame centred at the start of a run that small (with a critical
// warning of the toolkit for a menu bar two pixels wide in unattended jobs).
TEST_F(WindowLooks, AFrameNotYetMappedMeasuresAsItsOwnSize) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    parts.realTimers = false;  // the test fires the timers itself
    ASSERT_TRUE(CreateMainWindow({}, parts));
    frame = parts.frame;
    doc = parts.doc.get();
    frame->Show();
    EXPECT_EQ(OuterFrameRect(frame), frame->GetRect());
    EXPECT_EQ(InnerFrameRect(frame), frame->GetRect());
}

namespace {

// The layout step of the start as its timer runs it: once, and again as long
// as it asks for another round.
void RunLayoutSteps(CMainFrame* frame) {
    for (int round = 0; round < 2000; ++round) {
        int waits = frame->m_nLayoutWaits;
        frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
        Pump();
        if (frame->m_nLayoutWaits == waits) return;
        wxMilliSleep(50);
    }
}

wxRect StoredPlacement(const std::string& user) {
    CIniEx ini;
    if (!ini.Open((user + "/Pelmora.ini").c_str(), FALSE, FALSE)) return wxRect();
    int left = 0, top = 0, right = 0, bottom = 0;
    ini.GetValueInt("window", "NormPosLeft", left);
    ini.GetValueInt("window", "NormPosTop", top);
    ini.GetValueInt("window", "NormPosRight", right);
    ini.GetValueInt("window", "NormPosBottom", bottom);
    return wxRect(left, top, right - left, bottom - top);
}

}  // namespace

namespace {

// Whether the window manager stacks upper above lower (its list of windows
// from the bottom up).
bool StackedAbove(const wxTopLevelWindow* upper, const wxTopLevelWindow* lower) {
    GdkWindow* u = gtk_widget_get_window(upper->GetHandle());
    GdkWindow* l = gtk_widget_get_window(lower->GetHandle());
    if (!u || !l || !GDK_IS_X11_WINDOW(u)) return false;
    Display* display = GDK_WINDOW_XDISPLAY(u);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) != Success ||
        !data)
        return false;
    const Window* list = reinterpret_cast<const Window*>(data);
    long up = -1, low = -1;
    for (unsigned long i = 0; i < count; ++i) {
        if (list[i] == GDK_WINDOW_XID(u)) up = long(i);
        if (list[i] == GDK_WINDOW_XID(l)) low = long(i);
    }
    XFree(data);
    return low >= 0 && up > low;
}

// Watches the welcome dialog as it opens: whether the main window stood on
// the screen then, and whether the dialog came above it; then closes it.
class WelcomeWatch : public wxModalDialogHook {
public:
    explicit WelcomeWatch(CMainFrame* frame) : m_frame(frame) { Register(); }
    ~WelcomeWatch() override { Unregister(); }
    int shown = 0;
    bool frameOnScreen = false, above = false;

protected:
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<CDlgWelcome*>(dialog)) return wxID_NONE;
        ++shown;
        frameOnScreen = IsOnScreen(m_frame);
        dialog->CallAfter([this, dialog] {
            if (frameOnScreen) {
                WaitFor([&] { return IsOnScreen(dialog) && Decorated(dialog); });
                Pump();
                above = StackedAbove(dialog, m_frame);
            }
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    CMainFrame* m_frame;
};

}  // namespace

// At a first start the welcome comes above the main window, also when the
// window manager is slow to take the main window on: shown before that, the
// manager put the main window over it, and the welcome waited unseen behind
// the window it had disabled, so that the program could not be used or closed.
TEST_F(WindowLooks, TheWelcomeComesAboveTheMainWindowHoweverSlowTheManager) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    Make();
    if (!wm.Pause()) GTEST_SKIP() << "the window manager was not started by the test";
    frame->Show();
    WelcomeWatch watch(frame);
    frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
    frame->OnTimerStartup(CMainFrame::TIMER_WELCOME);
    Pump();
    EXPECT_EQ(watch.shown, 0) << "shown before the main window was on the screen";
    wm.Resume();
    RunLayoutSteps(frame);
    ASSERT_TRUE(WaitFor([&] { return IsOnScreen(frame) && Decorated(frame); }));
    for (int round = 0; round < 100 && !watch.shown; ++round) {
        frame->OnTimerStartup(CMainFrame::TIMER_WELCOME);
        Pump();
    }
    ASSERT_GE(watch.shown, 1);
    EXPECT_TRUE(watch.frameOnScreen);
    EXPECT_TRUE(watch.above);
}

// A first start puts the frame at its usual size in the middle of the screen
// and keeps that, however slow the window manager (here stopped while the frame
// appears); a strip of a frame stored by an earlier run is not brought back.
TEST_F(WindowLooks, FirstStartSizeDoesNotDependOnTheWindowManager) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    struct Case {
        const char* name;
        bool managerStopped;
        const char* stored;
    } cases[] = {
        {"first start, manager stopped", true, ""},
        {"first start", false, ""},
        {"a strip stored", false,
         "[window]\r\nlen=44\r\nshowCmd=1\r\nNormPosLeft=639\r\nNormPosTop=511\r\nNormPosRight=999\r\n"
         "NormPosBottom=578\r\n"},
    };
    for (const Case& c : cases) {
        testenv::WriteFile(user + "/Pelmora.ini",
                           std::string("[einstellungen]\r\nerster_start=0\r\n[update]\r\naktiviert=0\r\n") + c.stored);
        Make();
        if (c.managerStopped && !wm.Pause()) GTEST_SKIP() << "the window manager was not started by the test";
        frame->Show();
        Pump();
        frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
        Pump();
        wm.Resume();
        RunLayoutSteps(frame);
        wxRect area = ScreenAreaOf(frame);
        wxRect wanted(area.x + (area.width - 1000) / 2, area.y + (area.height - 700) / 2, 1000, 700);
        EXPECT_TRUE(WaitFor([&] { return Decorated(frame) && OuterFrameRect(frame) == wanted; }))
            << c.name << ": " << OuterFrameRect(frame).width << "x" << OuterFrameRect(frame).height;
        Stop();
        EXPECT_EQ(StoredPlacement(user), wanted) << c.name;
    }
}

// Windows that appear while the toolkit does not know the window manager's
// frame yet (the first of their kind; the toolkit then holds them back, a
// pixel or two in size on the server): one centred as it appears keeps its
// size, and the help window comes up at its size in the middle of the screen.
TEST_F(WindowLooks, WindowsPlacedAsTheyAppearKeepTheirSize) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    auto* window = new wxFrame(nullptr, wxID_ANY, "Fenster", wxDefaultPosition, wxSize(700, 480));
    window->Show();
    CentreOnScreenOf(window, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsOnScreen(window) && OuterFrameRect(window).GetSize() == wxSize(700, 480); }))
        << OuterFrameRect(window).width << "x" << OuterFrameRect(window).height;
    window->Destroy();
    Pump();

    setenv("PELMORA_DATA_DIR", PELMORA_SOURCE_DIR "/res", 1);
    Start();
    frame->ExecuteCommand(ID_HELP_FINDER);
    auto* help = FindTopLevel<wxHtmlHelpFrame>();
    ASSERT_NE(help, nullptr);
    const wxRect area = ScreenAreaOf(frame);
    auto centred = [&] {
        wxRect outer = OuterFrameRect(help), inner = InnerFrameRect(help);
        return IsOnScreen(help) && outer != inner && inner.width >= 400 && inner.height >= 300 &&
               std::abs(outer.x + outer.width / 2 - (area.x + area.width / 2)) <= 16 &&
               std::abs(outer.y + outer.height / 2 - (area.y + area.height / 2)) <= 16;
    };
    EXPECT_TRUE(WaitFor(centred)) << OuterFrameRect(help).x << "," << OuterFrameRect(help).y << " "
                                  << OuterFrameRect(help).width << "x" << OuterFrameRect(help).height;
    help->Close(true);
    Pump();
}

// The tree pane keeps its width when the frame is squeezed below it for a
// moment, as the toolkit lays a frame out at its least size while a window
// manager takes it on: the splitter gave the width up for good (399 became
// 335), and the narrower width was stored at the end.
TEST_F(WindowLooks, TheTreePaneKeepsItsWidthThroughAFrameSqueezedForAMoment) {
    testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n[update]\r\naktiviert=0\r\n"
                                              "[window]\r\nSplitterPos=399\r\n");
    Start();
    frame->SetSize(1000, 700);
    Pump();
    ASSERT_EQ(frame->GetSplitter()->GetSashPosition(), 399);
    frame->SetSize(362, 92);
    Pump();
    frame->SetSize(1000, 700);
    EXPECT_TRUE(WaitFor([&] { return frame->GetSplitter()->GetSashPosition() == 399; }))
        << frame->GetSplitter()->GetSashPosition();
    Stop();
    CIniEx ini;
    ASSERT_TRUE(ini.Open((user + "/Pelmora.ini").c_str(), FALSE, FALSE));
    int stored = 0;
    EXPECT_TRUE(ini.GetValueInt("window", "SplitterPos", stored));
    EXPECT_EQ(stored, 399);
}

// A window whose frame the window manager tells only after wx has stopped
// waiting for it (a busy machine: wx waits a second, then shows the window
// as if it had no frame) still comes up at the size it was placed at; it came
// up larger by its title bar and borders, 702 x 505 for 700 x 480.
TEST_F(WindowLooks, AWindowTheManagerAnswersLateForKeepsItsSize) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    auto* window = new wxFrame(nullptr, wxID_ANY, "Fenster", wxDefaultPosition, wxSize(700, 480));
    window->Show();
    const wxRect area = ScreenAreaOf(nullptr);
    CentreOnScreenOf(window, nullptr);
    if (!IsHeldBack(window)) {  // wx holds only the first window of a kind back
        window->Destroy();
        GTEST_SKIP() << "a window of its kind came before in this process";
    }
    // what wx does when its second is up before the manager's answer came
    if (window->m_netFrameExtentsTimerId) g_source_remove(window->m_netFrameExtentsTimerId);
    window->m_netFrameExtentsTimerId = 0;
    window->GTKUpdateDecorSize(window->m_decorSize);
    EXPECT_TRUE(WaitFor([&] {
        const wxRect outer = OuterFrameRect(window);
        return IsOnScreen(window) && Decorated(window) && outer.GetSize() == wxSize(700, 480) &&
               outer.x == area.x + (area.width - 700) / 2;
    })) << OuterFrameRect(window).x << "," << OuterFrameRect(window).y << " " << OuterFrameRect(window).width << "x"
        << OuterFrameRect(window).height;
    window->Destroy();
    Pump();
}

// The export's column dialog opens centred on the main window, also as the
// first window of its kind (which the toolkit would hold back until it knows
// the window manager's frame, and the manager would then put anywhere).
TEST_F(WindowLooks, ExportDialogOpensCentredOnTheMainWindow) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    Start();
    RunLayoutSteps(frame);  // the start's layout step places the frame
    ASSERT_TRUE(WaitFor([&] { return IsOnScreen(frame) && Decorated(frame); }));
    Pump();
    {
        // a progress window comes and goes before, as at a load: the toolkit
        // forgets the frame's size when the window manager lets go of it
        wxDialog progress(frame, wxID_ANY, "Fortschritt", wxDefaultPosition, wxSize(300, 120));
        progress.Show();
        ASSERT_TRUE(WaitFor([&] { return Decorated(&progress); }));
        progress.Hide();
        Pump();
    }
    CModulCSV csv;
    csv.Reset();
    // names wider than the tree's first width, as an export's are: the dialog grows to them
    for (const char* name : {"Artikelnummer", "Artikelnummer des einkaufenden Unternehmens",
                             "ERP-Warengruppe des einkaufenden Unternehmens", "Internationale Lieferbeschränkungen"})
        csv.AddColumn(cp::Utf8ToAnsi(name), "", 1);
    CsvColumnChooser chooser(csv);
    CDlgModulCsvExport dlg(frame, chooser);
    dlg.Show();
    // (GTK settles the dialog's height as it shows it, after the centring:
    // its middle may stand a little off the window's)
    auto middle = [](const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); };
    EXPECT_TRUE(WaitFor([&] {
        wxPoint d = middle(OuterFrameRect(&dlg)), f = middle(OuterFrameRect(frame));
        return IsOnScreen(&dlg) && Decorated(&dlg) && std::abs(d.x - f.x) <= 16 && std::abs(d.y - f.y) <= 64;
    })) << "dialog at " << OuterFrameRect(&dlg).x << "," << OuterFrameRect(&dlg).y << ", main window at "
        << OuterFrameRect(frame).x << "," << OuterFrameRect(frame).y;
    dlg.Hide();
}

// "Meldungen" opens as large as it was closed, however often. In between a
// window with another frame appears, as the progress window of a load does
// (the toolkit's guess of the title bar and borders comes from it).
TEST_F(WindowLooks, MessageListKeepsItsSizeEveryTimeItOpens) {
    WindowManagerOnDisplay wm;
    ASSERT_TRUE(wm.Running()) << wm.Why();
    std::vector<wxRect> stored;
    for (int round = 0; round < 3; ++round) {
        {
            wxDialog progress(nullptr, wxID_ANY, "Fortschritt", wxDefaultPosition, wxSize(300, 120));
            progress.Show();
            ASSERT_TRUE(WaitFor([&] { return Decorated(&progress); }));
            progress.Hide();
        }
        {
            CDlgErrorWin dlg;
            dlg.m_strText = "Zeile 1\r\nZeile 2";
            ASSERT_TRUE(dlg.CreateDialog());
            dlg.Show();
            ASSERT_TRUE(WaitFor([&] { return IsOnScreen(&dlg) && Decorated(&dlg); }));
            Pump();
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dlg.ProcessWindowEvent(ok);
        }
        CIniEx ini;
        ASSERT_TRUE(ini.Open((user + "/err_win.ini").c_str(), FALSE, FALSE));
        ErrorWinGeometry g = ReadErrorWinGeometry(ini);
        stored.emplace_back(g.x, g.y, g.cx, g.cy);
    }
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(stored[2], stored[0]) << stored[0].height << " then " << stored[2].height;
}

// A label of two lines stands on one line in the tree: every row keeps the
// height of one line, while that catalogue is shown and after the next one.
TEST_F(WindowLooks, TreeRowsStayOneLineHigh) {
    Start();
    wxTreeCtrl* tree = frame->GetTreeView()->GetTreeCtrl();
    wxTreeItemId item;
    // loads a catalogue of one article A-1 over the one before
    auto load = [&](const std::string& shortText) {
        std::string xml = testenv::MakeTempDir("work") + "/katalog.xml";
        testenv::WriteFile(xml, OneArticle("<DESCRIPTION_SHORT>" + shortText + "</DESCRIPTION_SHORT>"));
        ScopedUi<ScriptedUi> ui;
        ui->ChoosePath(xml.c_str()).Answer(IDYES);  // the catalogue before goes
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
        CSet* a = doc->EditCatalogue().FindArticleByPid("A-1");
        ASSERT_NE(a, nullptr);
        CString loaded = a->m_product.m_details.m_strDescriptionShort;
        loaded.Replace("\r", "");  // kept with CR LF
        ASSERT_EQ(loaded, shortText.c_str());
        item = WxTreeCtrlAdapter::ToId(a->m_hItem);
    };
    auto rowHeight = [&] {
        wxRect r;
        if (!item.IsOk() || !tree->GetBoundingRect(item, r, true)) return -1;  // the label as shown
        Pump();
        tree->GetBoundingRect(item, r);
        return r.height;
    };
    load("Kabel");
    const int one = rowHeight();
    ASSERT_GT(one, 0);
    load("Kabel\nzweite Zeile");
    EXPECT_EQ(rowHeight(), one);
    EXPECT_EQ(tree->GetItemText(item), "A-1 Kabel zweite Zeile");
    load("Dose");
    EXPECT_EQ(rowHeight(), one);
}

namespace {

bool TooltipOnScreen() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
        if (gtk_window_get_type_hint(GTK_WINDOW(l->data)) == GDK_WINDOW_TYPE_HINT_TOOLTIP &&
            gtk_widget_get_visible(GTK_WIDGET(l->data)))
            shown = true;
    g_list_free(windows);
    return shown;
}

}  // namespace

// A tooltip on the screen goes when a modal window opens, and the windows
// behind it show none while it is open (one stayed above a question and
// covered its "Nein"); afterwards they show theirs again.
TEST_F(WindowLooks, NoTooltipAboveAModalWindow) {
    Start();
    wxToolBar* bar = frame->GetToolBar();
    ASSERT_NE(bar, nullptr);
    const int h = bar->GetSize().y;
    wxUIActionSimulator sim;
    auto hover = [&](int x) {
        sim.MouseMove(bar->ClientToScreen(wxPoint(x, h / 2)));
        Pump();
        sim.MouseMove(bar->ClientToScreen(wxPoint(x + 2, h / 2)));
        Pump();
    };
    hover(h / 2);  // the first tool
    ASSERT_TRUE(WaitFor(TooltipOnScreen));

    bool shownAtOpen = true, shownOnHover = true;
    wxDialog box(frame, wxID_ANY, "Frage", wxDefaultPosition, wxSize(240, 100));
    box.CallAfter([&] {
        shownAtOpen = TooltipOnScreen();
        hover(h / 2 + h);  // the second tool
        shownOnHover = WaitFor(TooltipOnScreen, 1500);
        box.EndModal(wxID_OK);
    });
    box.ShowModal();
    EXPECT_FALSE(shownAtOpen);
    EXPECT_FALSE(shownOnHover);

    hover(h / 2);
    EXPECT_TRUE(WaitFor(TooltipOnScreen)) << "tooltips come back after the modal window";
}

// The question before a modified catalogue is closed carries the program's
// name as its caption, as the program's other boxes do (it had none).
TEST_F(WindowLooks, TheQuitQuestionSaysWhoseItIs) {
    Start();
    doc->SetModifiedFlag(TRUE);
    std::string title;
    bool asked = false;
    // the box as GTK shows it; answered with "Abbrechen" once it stands
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next)
            if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
                const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
                title = t ? t : "";
                asked = true;
                gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
                watch.Stop();
                break;
            }
        g_list_free(windows);
    });
    watch.Start(50);
    frame->Close();
    watch.Stop();
    ASSERT_TRUE(asked);
    EXPECT_EQ(title, "Pelmora");
    EXPECT_TRUE(frame->IsShown()) << "Abbrechen keeps the window";
    doc->SetModifiedFlag(FALSE);
}
