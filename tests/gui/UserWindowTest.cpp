// The main window as a user meets it: text typed into a cell ends in the
// article it was typed in, whatever moves on, line breaks and all; a load
// shows the new catalogue; every menu entry can be reached; the file dialogs
// show the user's files and ask before a file is replaced; the tree marks the
// article shown, Tab and Escape go where a user expects.
// Keys and clicks go through the display's input (the X test extension), menu
// entries are chosen from the menus as built, file dialogs are GTK's own.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgModulCsvExport.h"
#include "dialogs/CDlgSuche.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnChooser.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/UserWindowFixture.h"
#include "support/WindowManager.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

using Kind = ScriptedUi::Kind;

class UserWindow : public UserWindowFixture {};

}  // namespace

// PageDown and PageUp while a cell is being typed in: the text goes into the
// article it was typed in, then the next article is shown, and typing there
// replaces the same field of that article.
TEST_F(UserWindow, PageKeysStoreAnOpenEditInItsOwnArticle) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    ASSERT_EQ(doc->Catalogue().Current(), Article("K-1"));
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel neu");
    Key(WXK_PAGEDOWN);
    ASSERT_TRUE(WaitFor([this] { return doc->Catalogue().Current() == Article("K-2"); }));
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
    ASSERT_TRUE(WaitFor([this] { return doc->Catalogue().Current() == Article("K-1"); }));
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
    CDlgSuche& dlg = *frame->GetTreeView()->GetSearchDialog();
    ASSERT_TRUE(WaitFor([&] { return dlg.GetWindow() && dlg.GetWindow()->IsShownOnScreen(); }));
    dlg.m_comboSearch->SetValue("Kabel");
    // the search window stays above the main window under a window manager:
    // out of the way of the cells clicked
    wxWindow* search = dlg.GetWindow();
    const wxRect area = wxDisplay(0u).GetClientArea();
    search->Move(area.GetRight() - search->GetSize().x, area.GetBottom() - search->GetSize().y);
    frame->Raise();
    ASSERT_TRUE(WaitFor([&] {
        const wxRect at = search->GetScreenRect();
        return !at.Contains(ValueCell("KEYWORD")) && !at.Contains(ValueCell("REMARKS"));
    }));
    OpenEditor("KEYWORD");
    Type("Stichwort");
    Key(WXK_F3, wxMOD_SHIFT);  // the first hit: K-1 itself
    ASSERT_TRUE(WaitFor([&] { return dlg.m_nFound == 1; }));
    EXPECT_EQ(doc->Catalogue().Current(), Article("K-1"));
    EXPECT_EQ(Article("K-1")->m_product.m_details.m_strKeyword, "Stichwort");

    OpenEditor("REMARKS");
    Type("Bemerkt");
    Key(WXK_F3, wxMOD_SHIFT);  // the next hit: K-2
    ASSERT_TRUE(WaitFor([&] { return doc->Catalogue().Current() == Article("K-2"); }));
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
    ASSERT_EQ(doc->Catalogue().Current(), Article("K-2"));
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
    EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
}

// "Speichern unter" asks before it replaces a file, also when the name was
// typed without its extension; No returns to the dialog.
TEST_F(UserWindow, SaveAsAsksBeforeReplacingAFileWhateverWasTyped) {
    {
        ScopedUi<ScriptedUi> ui;
        Start();
        LoadCatalogue(*ui, "small.xml");
    }
    const std::string target = work + "/arbeit.pmw";
    testenv::WriteFile(target, "alt");
    ScopedUi<RealDialogsUi> ui;
    ChooserAnswers chooser;
    std::string shownAgain;
    for (const char* typed : {"arbeit", "arbeit.pmw"}) {
        SCOPED_TRACE(typed);
        ui->questions.clear();
        ui->answers = {IDNO};
        chooser.Add([&](GtkFileChooser* c) { ChooserAnswers::Accept(c, work, typed); });
        chooser.Add([&](GtkFileChooser* c) {
            gchar* name = gtk_file_chooser_get_current_name(c);
            shownAgain = name ? name : "";
            g_free(name);
            ChooserAnswers::Cancel(c);
        });
        Menu(ID_FILE_SAVE_AS);
        ASSERT_TRUE(WaitFor([&] { return chooser.Pending() == 0; }));
        Pump();
        ASSERT_EQ(ui->questions.size(), 1u);
        EXPECT_EQ(ui->questions[0],
                  "arbeit.pmw ist bereits vorhanden.\nM\xF6"
                  "chten Sie sie ersetzen?");
        EXPECT_EQ(shownAgain, "arbeit.pmw");  // No: the dialog again, on the name chosen
        EXPECT_EQ(testenv::ReadFile(target), "alt");
        EXPECT_EQ(doc->GetPathName(), (work + "/small.pmw").c_str());
        EXPECT_EQ(chooser.toolkitQuestions, 0);
    }
    // Yes replaces it
    ui->questions.clear();
    ui->answers = {IDYES};
    chooser.Add([&](GtkFileChooser* c) { ChooserAnswers::Accept(c, work, "arbeit"); });
    Menu(ID_FILE_SAVE_AS);
    ASSERT_TRUE(WaitFor([&] { return doc->GetPathName() == target.c_str(); }));
    EXPECT_EQ(ui->questions.size(), 1u);
    EXPECT_NE(testenv::ReadFile(target), "alt");
    EXPECT_FALSE(doc->IsModified());
    // a new name asks nothing
    ui->questions.clear();
    chooser.Add([&](GtkFileChooser* c) { ChooserAnswers::Accept(c, work, "neu"); });
    Menu(ID_FILE_SAVE_AS);
    ASSERT_TRUE(WaitFor([&] { return doc->GetPathName() == (work + "/neu.pmw").c_str(); }));
    EXPECT_TRUE(ui->questions.empty());
}

// The catalogue's work file is there from an earlier session, holding the
// user's edits, and the catalogue is loaded again: the document is named after
// it without the user choosing that name. Ctrl+S, the menu's save and Yes to
// the question at closing each ask before they replace the work file; No
// offers "Speichern unter" on that name and leaves the file as it was.
TEST_F(UserWindow, FirstSaveAfterALoadAsksBeforeReplacingTheWorkFileOfThatName) {
    const std::string pmw = work + "/small.pmw", edits = "the user's edits";
    testenv::WriteFile(pmw, edits);
    {
        ScopedUi<ScriptedUi> ui;
        Start();
        LoadCatalogue(*ui, "small.xml");
    }
    ASSERT_EQ(doc->GetPathName(), pmw.c_str());
    ScopedUi<RealDialogsUi> ui;
    ChooserAnswers chooser;
    const CString replace =
        "small.pmw ist bereits vorhanden.\nM\xF6"
        "chten Sie sie ersetzen?";
    const CString saveChanges = ("\xC4nderungen in " + pmw + " speichern?").c_str();
    struct Way {
        const char* name;
        std::function<void()> save;
        std::vector<CString> asked;
    } ways[] = {
        {"Ctrl+S", [&] { Key('S', wxMOD_CONTROL); }, {replace}},
        {"menu", [&] { Menu(ID_FILE_SAVE); }, {replace}},
        {"closing", [&] { EXPECT_FALSE(frame->Close(false)); }, {saveChanges, replace}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ui->questions.clear();
        ui->answers = {IDYES, IDNO};  // closing: save the changes; then: do not replace
        if (way.asked.size() == 1) ui->answers.pop_front();
        std::string proposed;
        chooser.Add([&](GtkFileChooser* c) {
            gchar* name = gtk_file_chooser_get_current_name(c);
            proposed = name ? name : "";
            g_free(name);
            ChooserAnswers::Cancel(c);
        });
        frame->Raise();
        Pump();
        way.save();
        ASSERT_TRUE(WaitFor([&] { return chooser.Pending() == 0; }));
        Pump();
        EXPECT_EQ(ui->questions, way.asked);
        EXPECT_EQ(proposed, "small.pmw");  // No: "Speichern unter" on the name
        EXPECT_EQ(testenv::ReadFile(pmw), edits);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(frame->IsShown());
    }

    // Yes replaces it; the name is the user's from then on
    ui->questions.clear();
    ui->answers = {IDYES};
    frame->Raise();
    Key('S', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return !doc->IsModified(); }));
    EXPECT_EQ(ui->questions, std::vector<CString>{replace});
    EXPECT_NE(testenv::ReadFile(pmw), edits);
    doc->SetModifiedFlag();
    ui->questions.clear();
    Key('S', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return !doc->IsModified(); }));
    EXPECT_TRUE(ui->questions.empty());
    EXPECT_EQ(chooser.toolkitQuestions, 0);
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
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8((second + " - ").c_str()) + doc->GetTitleText().c_str());
    EXPECT_EQ(doc->GetFileBaseName(), "detail");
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
    ASSERT_TRUE(WaitFor([this] { return doc->Catalogue().NodeCount() == 1; }));
    expectReset("");
}

// With a catalogue loaded every entry of the menu bar is enabled, the items
// that open a submenu among them, except the few commands that have nothing to
// do; the tree's context menu opens on an item and below the last one, with
// its submenu enabled.
TEST_F(UserWindow, EveryMenuEntryCanBeReached) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);  // the menu as the user gets it
    Pump();
    frame->DoMenuUpdates();  // what opening each menu does to it

    std::vector<std::string> disabled;
    int submenus = 0, entries = 0;
    std::function<void(wxMenu*, const std::string&)> walk = [&](wxMenu* menu, const std::string& path) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            std::string name = path + "/" + item->GetItemLabelText().utf8_string();
            ++entries;
            if (!item->IsEnabled()) disabled.push_back(name);
            if (item->IsSubMenu()) {
                ++submenus;
                walk(item->GetSubMenu(), name);
            }
        }
    };
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        EXPECT_TRUE(bar->IsEnabledTop(i)) << i;
        walk(bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string());
    }
    EXPECT_EQ(submenus, 1);
    EXPECT_GT(entries, 25);
    // no file opened yet, nothing to undo or redo
    EXPECT_EQ(disabled, (std::vector<std::string>{"Datei/Zuletzt geöffnete Datei", "Bearbeiten/Rückgängig",
                                                  "Bearbeiten/Wiederherstellen"}));

    // the context menu, on an item and below the last item
    std::vector<std::string> shown;
    auto onOpen = [&](wxMenuEvent& e) {
        e.Skip();
        wxMenu* menu = e.GetMenu();
        if (!menu || e.GetMenuId() == 0) return;  // the menu bar's own menus
        // looked at once the toolkit has shown it, with the states the update gave it
        wxTheApp->CallAfter([&shown, menu] {
            for (wxMenuItem* item : menu->GetMenuItems()) {
                std::string text = item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " (grau)");
                if (item->IsSubMenu())
                    for (wxMenuItem* sub : item->GetSubMenu()->GetMenuItems()) {
                        text += '|';
                        text += sub->GetItemLabelText().utf8_string() + (sub->IsEnabled() ? "" : " (grau)") +
                                (sub->IsChecked() ? " *" : "");
                    }
                shown.push_back(text);
            }
            gtk_menu_popdown(GTK_MENU(menu->m_menu));
        });
    };
    frame->Bind(wxEVT_MENU_OPEN, onOpen);
    // the entry of the tree's depth carries the check mark
    std::string expected = "Aufklappen bis";
    const char* levels[] = {"Ebene 1", "Ebene 2", "Ebene 3", "Ebene 4", "Ebene 5", "alle Ebenen"};
    for (int i = 0; i < 6; ++i)
        expected += std::string("|") + levels[i] +
                    ((i < 5 ? doc->Settings().treeLevel == i : doc->Settings().treeLevel > 4) ? " *" : "");
    wxRect rc;
    ASSERT_TRUE(Tree()->GetBoundingRect(ItemOf("S-1"), rc, true));
    for (wxPoint at : {wxPoint(rc.x + 5, rc.y + rc.height / 2), wxPoint(20, Tree()->GetClientSize().y - 20)}) {
        SCOPED_TRACE(at.y);
        shown.clear();
        ClickAt(Tree()->ClientToScreen(at), wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
        Pump();
        EXPECT_EQ(shown, std::vector<std::string>{expected});
    }
    frame->Unbind(wxEVT_MENU_OPEN, onOpen);
    ASSERT_TRUE(Tree()->GetBoundingRect(ItemOf("S-1"), rc, true));
    ASSERT_LT(rc.GetBottom() + 40, Tree()->GetClientSize().y);  // the second click was below every item
}

// Every file dialog of the program lists the files of its type whatever the
// letter case of their extension ("*.xml" shows LIEFERANT.XML).
TEST_F(UserWindow, FileDialogsMatchExtensionsInAnyCase) {
    {
        ScopedUi<ScriptedUi> ui;
        Start();
        LoadCatalogue(*ui, "small.xml");
    }
    ScopedUi<RealDialogsUi> ui;
    ChooserAnswers chooser;
    std::vector<std::string> seen, failed;
    // Each pattern "*.ext" of each filter must take the extension in lower,
    // upper and mixed case; then the dialog is cancelled.
    auto check = [&](GtkFileChooser* c) {
        GSList* filters = gtk_file_chooser_list_filters(c);
        std::string dialog;
        for (GSList* n = filters; n; n = n->next) {
            GtkFileFilter* f = GTK_FILE_FILTER(n->data);
            GVariant* v = gtk_file_filter_to_gvariant(f);
            GVariantIter* rules = nullptr;
            const gchar* name = nullptr;
            g_variant_get(v, "(&sa(us))", &name, &rules);
            guint32 kind = 0;
            const gchar* pattern = nullptr;
            while (g_variant_iter_next(rules, "(u&s)", &kind, &pattern)) {
                std::string p = pattern;
                if (kind != 0 || p.rfind("*.", 0) != 0 || p.find_first_of("*?[", 2) != std::string::npos) continue;
                std::string ext = p.substr(2), lower = ext, upper = ext, mixed = ext;
                for (char& ch : lower) ch = char(tolower(ch));
                for (char& ch : upper) ch = char(toupper(ch));
                mixed[0] = char(toupper(mixed[0]));
                for (const std::string& e : {lower, upper, mixed}) {
                    std::string file = "Datei." + e;
                    GtkFileFilterInfo info{};
                    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                    info.display_name = file.c_str();
                    if (!gtk_file_filter_filter(f, &info)) failed.push_back(std::string(name) + ": " + file);
                }
                dialog += p + " ";
            }
            g_variant_iter_free(rules);
            g_variant_unref(v);
        }
        g_slist_free(filters);
        seen.push_back(dialog);
        ChooserAnswers::Cancel(c);
    };
    auto run = [&](const std::function<void()>& open) {
        chooser.Add(check);
        open();
        ASSERT_TRUE(WaitFor([&] { return chooser.Pending() == 0; }));
        Pump();
    };
    run([&] { Menu(ID_FILE_OPEN); });
    run([&] { Menu(ID_FILE_SAVE_AS); });
    run([&] { Menu(ID_LOAD_BMECAT); });
    // the export: its column dialog, whose profile buttons open dialogs too, then the target
    doc->Services().csvColumns = [&](CsvColumnChooser& columns) {
        CDlgModulCsvExport dlg(frame, columns);
        for (int button : {1259, 1258}) {  // "laden", "speichern"
            chooser.Add(check);
            wxCommandEvent e(wxEVT_BUTTON, button);
            e.SetEventObject(&dlg);
            dlg.GetEventHandler()->ProcessEvent(e);
        }
        return true;
    };
    run([&] { Menu(ID_EXPORT_ARTICLES); });

    // open, save as, BMEcat, the two profile dialogs, the export target
    EXPECT_EQ(seen, (std::vector<std::string>{"*.pMW ", "*.pMW ", "*.xml ", "*.prf ", "*.prf ",
                                              "*.csv *.txt *.xlsx *.xls "}));
    EXPECT_EQ(failed, std::vector<std::string>{});
}

// Shift+Return and Alt+Return break the line in a cell editor, as in a
// spreadsheet; Return stores the lines into the article they were typed in,
// no other field takes any of them, and the row grows with them. Escape drops
// what was typed.
TEST_F(UserWindow, ShiftOrAltReturnBreaksTheLineInACell) {
    WindowManagerOnDisplay wm;  // focus moves as on a user's desktop
    ASSERT_TRUE(wm.Running()) << wm.Why();
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    const C_BME_Product_Details& k1 = Article("K-1")->m_product.m_details;
    const int row = RowOf("DESCRIPTION_LONG");

    OpenEditor("DESCRIPTION_LONG");
    Type("Erste");
    Key(WXK_RETURN, wxMOD_SHIFT);
    Type("Zweite");
    Key(WXK_RETURN, wxMOD_ALT);
    Type("Dritte");
    EXPECT_TRUE(Grid()->IsCellEditControlShown());
    EXPECT_EQ(Grid()->GetGridCursorRow(), row - 1);
    Key(WXK_RETURN);
    ASSERT_TRUE(WaitFor([this] { return !Grid()->IsCellEditControlShown(); }));
    Pump();
    EXPECT_EQ(k1.m_strDescriptionLong, "Erste\r\nZweite\r\nDritte");
    EXPECT_EQ(k1.m_strDescriptionShort, "Kabel grau");
    EXPECT_EQ(k1.m_strEan, "");
    EXPECT_EQ(Article("K-2")->m_product.m_details.m_strDescriptionLong, "");
    EXPECT_EQ(CellText("DESCRIPTION_LONG"), "Erste\r\nZweite\r\nDritte");
    EXPECT_TRUE(doc->IsModified());
    wxClientDC dc(Grid()->GetGridWindow());
    dc.SetFont(Grid()->GetDefaultCellFont());
    EXPECT_GE(Grid()->GetRowSize(row - 1), 3 * dc.GetCharHeight());
    // the keys go on in the grid: Return went one row down, Down goes on
    EXPECT_EQ(Grid()->GetGridCursorRow(), row);
    Key(WXK_DOWN);
    EXPECT_EQ(Grid()->GetGridCursorRow(), row + 1);
    EXPECT_EQ(doc->Catalogue().Current(), Article("K-1"));

    // a line break and a line more, then Escape: the stored text stays
    OpenEditor("DESCRIPTION_LONG");
    Key(WXK_END, wxMOD_CONTROL);
    Key(WXK_RETURN, wxMOD_SHIFT);
    Type("Vierte");
    Key(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([this] { return !Grid()->IsCellEditControlShown(); }));
    Pump();
    EXPECT_EQ(k1.m_strDescriptionLong, "Erste\r\nZweite\r\nDritte");
    EXPECT_EQ(CellText("DESCRIPTION_LONG"), "Erste\r\nZweite\r\nDritte");
    EXPECT_EQ(k1.m_strEan, "");
}

// PageDown and a jump of the search move the tree's mark along: only the
// article shown is marked, the one clicked before loses its mark. Ctrl+click
// still adds to the marks.
TEST_F(UserWindow, OnlyTheArticleShownIsMarkedInTheTree) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    WxTreeCtrlAdapter* adapter = frame->GetTreeView()->GetAdapter();
    // the articles the tree shows marked: in the selection of the drag tree,
    // or the control's own selected item
    auto marked = [&] {
        std::vector<std::string> out;
        for (const char* pid : {"K-1", "K-2", "S-1"})
            if (adapter->GetItemSelected(Article(pid)->m_hItem) || Tree()->IsSelected(ItemOf(pid))) out.push_back(pid);
        return out;
    };
    using Marks = std::vector<std::string>;
    ClickTreeItem("K-1");
    ASSERT_EQ(marked(), Marks{"K-1"});
    Key(WXK_PAGEDOWN);
    ASSERT_TRUE(WaitFor([this] { return doc->Catalogue().Current() == Article("K-2"); }));
    EXPECT_EQ(marked(), Marks{"K-2"});
    EXPECT_FALSE(Tree()->GetItemBackgroundColour(ItemOf("K-1")).IsOk()) << "K-1 is drawn as unmarked";

    // a search hit in another group
    Key(WXK_F3);
    CDlgSuche& dlg = *frame->GetTreeView()->GetSearchDialog();
    ASSERT_TRUE(WaitFor([&] { return dlg.GetWindow() && dlg.GetWindow()->IsShownOnScreen(); }));
    dlg.m_comboSearch->SetValue("Schalter");
    Key(WXK_F3, wxMOD_SHIFT);
    ASSERT_TRUE(WaitFor([&] { return doc->Catalogue().Current() == Article("S-1"); }));
    Pump();
    EXPECT_EQ(marked(), Marks{"S-1"});
    dlg.OnCancel();
    Pump();

    // Ctrl+click adds an article to the marks
    frame->Raise();
    Pump();
    sim.KeyDown(WXK_CONTROL);
    ClickTreeItem("K-1");
    sim.KeyUp(WXK_CONTROL);
    Pump();
    EXPECT_EQ(marked(), (Marks{"K-1", "S-1"}));
}

// A click on the catalogue marks the whole tree and shows the header; a click
// on an article then marks that article only. K-1 has a reference: showing it
// opens a progress window while the button is down, and the window keeps the
// tree from hearing the button go up.
TEST_F(UserWindow, AClickOnAnArticleAfterTheCatalogueMarksOnlyTheArticle) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "detail.xml");
    Tree()->ExpandAll();
    Pump();
    WxTreeCtrlAdapter* adapter = frame->GetTreeView()->GetAdapter();
    const wxTreeItemId root = Tree()->GetFirstVisibleItem();
    auto marked = [&] {
        std::vector<std::string> out;
        for (wxTreeItemId id = root; id.IsOk(); id = Tree()->GetNextVisible(id))
            if (adapter->GetItemSelected(WxTreeCtrlAdapter::ToHandle(id)) || Tree()->IsSelected(id))
                out.push_back(Tree()->GetItemText(id).utf8_string());
        return out;
    };
    using Marks = std::vector<std::string>;
    for (const char* pid : {"K-1", "K-2"}) {
        SCOPED_TRACE(pid);
        ClickTreeItem(pid == std::string("K-1") ? "K-2" : "K-1");
        ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
        wxRect rc;
        ASSERT_TRUE(Tree()->GetBoundingRect(root, rc, true));
        ClickAt(Tree()->ClientToScreen(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
        ASSERT_NE(frame->GetCurrentViewId(), VIEW_ARTICLE);
        ASSERT_GT(marked().size(), 2u);  // the catalogue with all below it

        ClickTreeItem(pid);
        EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
        EXPECT_EQ(doc->Catalogue().Current(), Article(pid));
        EXPECT_EQ(marked(), Marks{Tree()->GetItemText(ItemOf(pid)).utf8_string()});
    }
}

// "Suchen und Ersetzen" closes on Escape and on its "Schließen" button.
TEST_F(UserWindow, EscapeOrItsButtonClosesTheSearch) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    CDlgSuche& dlg = *frame->GetTreeView()->GetSearchDialog();
    auto open = [&] {
        frame->Raise();
        Pump();
        Key(WXK_F3);
        return WaitFor([&] { return dlg.GetWindow() && dlg.GetWindow()->IsShownOnScreen(); });
    };
    ASSERT_TRUE(open());
    dlg.m_comboSearch->SetFocus();
    Pump();
    Key(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !dlg.GetWindow(); }));

    ASSERT_TRUE(open());
    wxWindow* close = dlg.GetWindow()->FindWindow(wxID_CANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), wxString::FromUTF8("Schließen"));
    ClickAt(close->ClientToScreen(wxPoint(close->GetSize().x / 2, close->GetSize().y / 2)));
    EXPECT_TRUE(WaitFor([&] { return !dlg.GetWindow(); }));
}

// Tab from the tree goes on into the article grid, whose cell cursor stands
// on a value in sight.
TEST_F(UserWindow, TabFromTheTreeShowsTheCellCursor) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-2");
    ASSERT_TRUE(WaitFor([this] { return Tree()->HasFocus(); }));
    Key(WXK_TAB);
    ASSERT_TRUE(WaitFor([this] { return Grid()->GetGridWindow()->HasFocus(); }));
    Pump();
    const int row = Grid()->GetGridCursorRow(), col = Grid()->GetGridCursorCol();
    ASSERT_GE(row, 0);
    EXPECT_EQ(col, COL_VALUE - 1);
    EXPECT_GT(Grid()->GetRowSize(row), 0);
    EXPECT_TRUE(Grid()->IsVisible(row, col, false));
}

// In a window of a usual width the article grid keeps every column in its
// pane: a click on a value and a committed edit leave the field names in
// view, a long value wraps within its column, and the element names beside
// the values keep to one line, however narrow their column.
TEST_F(UserWindow, ArticleGridKeepsTheFieldNamesInView) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    auto scrolledSideways = [this] {
        int x = 0, y = 0;
        Grid()->GetViewStart(&x, &y);
        return x;
    };
    int width = Grid()->GetRowLabelSize();
    for (int c = 0; c < Grid()->GetNumberCols(); ++c) width += Grid()->GetColSize(c);
    EXPECT_LE(width, Grid()->GetClientSize().x);

    OpenEditor("REMARKS");
    EXPECT_EQ(scrolledSideways(), 0);
    std::string text;
    for (int i = 0; i < 4; ++i) text += "Lieferung nur auf Trommel nach Absprache ";
    Type(text.c_str());
    Key(WXK_RETURN);
    ASSERT_TRUE(WaitFor([this] { return !Grid()->IsCellEditControlShown(); }));
    Pump();
    EXPECT_EQ(Article("K-1")->m_product.m_details.m_strRemarks, CString(text.c_str()));
    EXPECT_EQ(scrolledSideways(), 0);
    EXPECT_GT(Grid()->GetRowSize(RowOf("REMARKS") - 1), Grid()->GetDefaultRowSize()) << "wrapped";

    // an element name takes one line in its column of a few pixels
    const int row = RowOf("KEYWORD") - 1, col = COL_KEY - 1;
    ASSERT_LT(Grid()->GetColSize(col), 40);
    wxGridCellAttrPtr attr(new wxGridCellAttr);
    attr->SetFont(Grid()->GetDefaultCellFont());
    wxGridCellRendererPtr renderer(Grid()->GetCellRenderer(row, col));
    wxClientDC dc(Grid()->GetGridWindow());
    dc.SetFont(Grid()->GetDefaultCellFont());
    EXPECT_LT(renderer->GetBestHeight(*Grid(), *attr, dc, row, col, Grid()->GetColSize(col)), 2 * dc.GetCharHeight());
    EXPECT_EQ(Grid()->GetRowSize(row), Grid()->GetDefaultRowSize());
}

// The keypad's "*", "+" and "-" open and close the item shown in the tree. A
// click into the empty space below the items changes nothing about that (the
// control used to act on its hidden root then, a failed assertion).
TEST_F(UserWindow, KeypadKeysOpenAndCloseTheItemShown) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    // a click into the empty space below the last item, then the keys
    int x = 0, y = 0;
    Tree()->GetClientSize(&x, &y);
    ClickAt(Tree()->ClientToScreen(wxPoint(10, y - 5)));
    for (int key : {int(WXK_NUMPAD_MULTIPLY), int(WXK_NUMPAD_SUBTRACT), int('*'), int('-')}) Key(key);
    const wxTreeItemId group = Tree()->GetItemParent(ItemOf("K-1"));
    ASSERT_TRUE(group.IsOk());
    Tree()->EnsureVisible(group);
    Pump();
    wxRect rc;
    ASSERT_TRUE(Tree()->GetBoundingRect(group, rc, true));
    ClickAt(Tree()->ClientToScreen(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
    ASSERT_EQ(Tree()->GetSelection(), group);
    Tree()->Collapse(group);
    Pump();

    Key(WXK_NUMPAD_ADD);
    EXPECT_TRUE(Tree()->IsExpanded(group));
    Key(WXK_NUMPAD_SUBTRACT);
    EXPECT_FALSE(Tree()->IsExpanded(group));
    Key(WXK_NUMPAD_MULTIPLY);
    EXPECT_TRUE(Tree()->IsExpanded(group));
    Key(WXK_NUMPAD_MULTIPLY);  // on an open item "*" closes it, as "-" does
    EXPECT_FALSE(Tree()->IsExpanded(group));
}

// A click on the check box of an article that is not the one shown toggles its
// mark. K-1 has a reference: showing it opens a progress window while the
// button is down, and the release never reaches the tree.
TEST_F(UserWindow, ACheckBoxClickTogglesAnArticleWhoseShowingOpensAProgressWindow) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "detail.xml");
    Tree()->ExpandAll();
    Pump();
    CSet* k1 = Article("K-1");
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        ClickTreeItem("K-2");
        ASSERT_EQ(doc->Catalogue().Current(), Article("K-2"));
        const int before = k1->GetCheck();
        ClickCheckBox("K-1");
        EXPECT_EQ(doc->Catalogue().Current(), k1);
        EXPECT_EQ(k1->GetCheck(), before ? 0 : 1);
        EXPECT_EQ(Tree()->GetItemState(ItemOf("K-1")), k1->GetCheck() + 1) << "the box shows the mark";
    }
    // on the article shown, the box toggles as well (after a click elsewhere:
    // two clicks on one spot make a double click)
    int x = 0, y = 0;
    Tree()->GetClientSize(&x, &y);
    ClickAt(Tree()->ClientToScreen(wxPoint(10, y - 5)));
    const int before = k1->GetCheck();
    ClickCheckBox("K-1");
    EXPECT_EQ(k1->GetCheck(), before ? 0 : 1);
}

// The first key after a click on an article goes where the click put the
// focus, also when showing the article opened a progress window (K-1's
// reference), which takes the focus from the tree while it is up.
TEST_F(UserWindow, TheFirstKeyAfterAClickOnATreeItemCounts) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "detail.xml");
    Tree()->ExpandAll();
    Pump();
    ClickTreeItem("K-1");
    ASSERT_EQ(doc->Catalogue().Current(), Article("K-1"));
    Key(WXK_DOWN);
    EXPECT_TRUE(WaitFor([this] { return doc->Catalogue().Current() == Article("K-2"); }));

    ClickTreeItem("K-1");
    Key(WXK_TAB);
    EXPECT_TRUE(WaitFor([this] { return Grid()->GetGridWindow()->HasFocus(); }));
}

// Ctrl+C on a cell and "Kopieren" put the cell's text on the clipboard as it
// stands: its own line breaks, none after it (pasted into a one-line field,
// one after it shows as a character of its own).
TEST_F(UserWindow, CopyingACellCopiesItsTextAndNoLineBreakAfterIt) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    Article("K-1")->m_product.m_details.m_strDescriptionLong = "Erste Zeile\r\nzweite Zeile";
    ClickTreeItem("K-1");
    auto clipboard = [] {
        wxString text;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = data.GetText();
            wxTheClipboard->Close();
        }
        return text;
    };
    ClickAt(ValueCell("DESCRIPTION_SHORT"));
    Key('C', wxMOD_CONTROL);
    EXPECT_EQ(clipboard(), "Kabel grau");
    ClickAt(ValueCell("DESCRIPTION_LONG"));
    Menu(ID_EDIT_COPY);
    EXPECT_EQ(clipboard(), "Erste Zeile\nzweite Zeile");
}

// Typing a text longer than its cell and ending the edit, then scrolling the
// grid, gives no warning of the toolkit: the one-line editor had a scroll bar
// too high for it, and the hidden editor was moved along with every scroll.
TEST_F(UserWindow, EditingAndScrollingTheGridWarnsOfNothing) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadCatalogue(*ui, "small.xml");
    ClickTreeItem("K-1");
    ToolkitCriticals criticals;
    OpenEditor("REMARKS");
    std::string text;
    for (int i = 0; i < 3; ++i) text += "Lieferung nur auf Trommel nach Absprache ";
    Type(text.c_str());
    Key(WXK_RETURN);
    ASSERT_TRUE(WaitFor([this] { return !Grid()->IsCellEditControlShown(); }));
    Key(WXK_END, wxMOD_CONTROL);
    Key(WXK_HOME, wxMOD_CONTROL);
    Pump();
    EXPECT_EQ(Article("K-1")->m_product.m_details.m_strRemarks, CString(text.c_str()));
    EXPECT_EQ(criticals.Count(), 0);
}
