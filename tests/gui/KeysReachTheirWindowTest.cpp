// Every key reaches the window it is meant for, pressed as a user presses it:
// the keys and clicks go through the X server (tests/support/XInput.h), with a
// window manager on the display and without one. After the message list the
// keys go where they went before it; Escape cancels a progress window wherever
// the key lands; Return closes the message list and Escape the autosave
// interval; F2 runs the command its menu entry shows in every view; help mode
// shows the page of the command clicked.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "base/CProgressWnd.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgAutosave.h"
#include "dialogs/CDlgErrorWin.h"
#include "dialogs/CDlgSuche.h"
#include "dialogs/DialogUiServices.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "platform/UiServices.h"
#include "platform/wx/WxUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WindowManager.h"
#include "support/XInput.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/CViewGruppe.h"
#include "views/CDetailGridView.h"
#include "views/CViewKatalog.h"
#include "views/WxGridAdapter.h"
#include "views/WxProgressBackend.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

using Kind = ScriptedUi::Kind;

// The scripted answers, but the real message list on the screen.
class RealListUi : public ScriptedUi {
public:
    void ShowMessageList(const CString& heading, const CString& text) override {
        ScriptedUi::ShowMessageList(heading, text);
        CDlgErrorWin dlg(pelmora::wx::WxUiServices::DialogParent());
        dlg.m_strText = text;
        dlg.DoModal();
    }
};

// The window stands on the screen: the X server shows it, and clicks reach it.
bool OnScreen(wxWindow* w) {
    GtkWidget* widget = w ? w->GetHandle() : nullptr;
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return w->IsShownOnScreen() && !w->IsBeingDeleted() && gdk && gtk_widget_get_mapped(widget) &&
           gdk_window_is_viewable(gdk);
}

// The top-level window of a kind on the screen, or null.
template <class T>
T* Shown() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<T*>(w); t && OnScreen(t)) return t;
    return nullptr;
}

wxPoint Middle(wxWindow* w) {
    wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// Where a GTK widget stands on the screen.
wxRect ScreenRectOf(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    if (!gtk_widget_get_has_window(widget) || GTK_IS_WINDOW(widget)) x += a.x, y += a.y;
    return wxRect(x, y, a.width, a.height);
}

wxPoint Middle(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

// The first GTK toolbar in a widget's tree.
GtkToolbar* FindGtkToolbar(GtkWidget* widget) {
    if (GTK_IS_TOOLBAR(widget)) return GTK_TOOLBAR(widget);
    GtkToolbar* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next) found = FindGtkToolbar(GTK_WIDGET(c->data));
        g_list_free(children);
    }
    return found;
}


// Runs steps one after the other from a timer, inside whatever loop the program
// runs meanwhile (a modal dialog's, a progress window's pump): each step runs
// once its condition holds, checked every 50 ms. A step still waiting after a
// minute ends the wait: giveUp runs (it closes what the test waits on).
class Steps {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(std::vector<Step> steps, std::function<void()> giveUp = nullptr)
        : m_steps(std::move(steps)), m_giveUp(std::move(giveUp)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            while (m_next < m_steps.size() && m_steps[m_next].ready()) m_steps[m_next++].act();
            if (m_next == m_steps.size() || ++m_polls > 1200) {
                m_timer.Stop();
                if (m_next < m_steps.size() && m_giveUp) m_giveUp();
            }
        });
        m_timer.Start(50);
    }
    bool Done() const { return m_next == m_steps.size(); }

private:
    std::vector<Step> m_steps;
    std::function<void()> m_giveUp;
    size_t m_next = 0;
    int m_polls = 0;
    wxTimer m_timer;
};

// Pumps a progress window until cond holds; false when it still does not
// after a minute.
template <class Cond>
bool PumpUntil(CProgressWnd& wnd, Cond cond) {
    for (int i = 0; i < 12000 && !cond(); ++i) {
        wnd.PumpMessages(TRUE);
        wxMilliSleep(5);
    }
    return cond();
}

// A catalogue of n articles in one group.
std::string LargeCatalogue(int n) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<BMECAT version=\"2005\" xmlns=\"http://www.bmecat.org/bmecat/2005\">\n"
        "<HEADER><CATALOG><LANGUAGE>deu</LANGUAGE><CATALOG_ID>GROSS</CATALOG_ID>"
        "<CATALOG_VERSION>1.0</CATALOG_VERSION></CATALOG></HEADER>\n<T_NEW_CATALOG>\n"
        "<CATALOG_GROUP_SYSTEM><CATALOG_STRUCTURE type=\"root\"><GROUP_ID>1</GROUP_ID>"
        "<GROUP_NAME>Alles</GROUP_NAME><PARENT_ID>0</PARENT_ID></CATALOG_STRUCTURE></CATALOG_GROUP_SYSTEM>\n";
    for (int i = 0; i < n; ++i) {
        const std::string pid = testenv::Numbered("A-", i);
        xml += "<PRODUCT mode=\"new\"><SUPPLIER_PID>" + pid +
               "</SUPPLIER_PID><PRODUCT_DETAILS><DESCRIPTION_SHORT>Artikel " + pid +
               "</DESCRIPTION_SHORT></PRODUCT_DETAILS></PRODUCT>\n";
    }
    return xml + "</T_NEW_CATALOG>\n</BMECAT>\n";
}

// Runs the body from inside a running event loop, as the program's code runs.
void InsideRunningLoop(const std::function<void()>& body) {
    wxGUIEventLoop loop;
    wxTheApp->CallAfter([&] {
        body();
        loop.Exit();
    });
    loop.Run();
}

// The progress windows of the program, the first pump of the one with the
// title given doing what a user does meanwhile (the work waits at that pump).
class UserAtTheFirstPump : public pelmora::wx::WxProgressBackend {
public:
    UserAtTheFirstPump(const char* title, std::function<void()> user) : m_title(title), m_user(std::move(user)) {}
    bool Create(const CString& caption, const CString& buttonText, std::function<void()> onCancel) override {
        m_mine = caption.Left(CString(m_title).GetLength()) == m_title;
        return WxProgressBackend::Create(caption, buttonText, std::move(onCancel));
    }
    bool Pump(bool cancelOnEscape) override {
        if (m_mine && m_user) std::exchange(m_user, nullptr)();
        return WxProgressBackend::Pump(cancelOnEscape);
    }

private:
    const char* m_title;
    std::function<void()> m_user;
    bool m_mine = false;
};

class Keys : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(input.Ok()) << "the display has no X test extension";
        if (GetParam()) {
            manager = std::make_unique<WindowManagerOnDisplay>();
            ASSERT_TRUE(manager->Running()) << manager->Why();
        }
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        manager.reset();
    }
    void Start() {
        MainWindowFixture::Start(wxRect(40, 40, 1000, 760));
        frame->m_fnHelpShown = [this](const CString& topic) { helpTopics.push_back(topic.str()); };
    }

    wxTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    CSet* Article(const char* pid) { return doc->EditCatalogue().FindArticleByPid(pid); }
    wxTreeItemId ItemOf(const char* pid) { return WxTreeCtrlAdapter::ToId(Article(pid)->m_hItem); }

    // The keys go to a window of the main window's: the server gives them to it.
    bool KeysGoToMainWindow() { return input.KeysGoTo(frame); }

    // A click on an article in the tree, which shows it.
    void ClickTreeItem(const char* pid) {
        wxTreeItemId id = ItemOf(pid);
        Tree()->EnsureVisible(id);
        Pump();
        wxRect rc;
        ASSERT_TRUE(Tree()->GetBoundingRect(id, rc, true));
        input.Click(Tree()->ClientToScreen(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2)));
        ASSERT_TRUE(WaitFor([&] { return doc->Catalogue().Current() == Article(pid); })) << pid;
    }

    // Loads a catalogue of the work folder as "BMEcat laden" does; the message
    // list that ends the load is closed with a click on its OK button.
    void LoadClosingTheListWithOk(RealListUi& ui, const char* name) {
        ui.ChoosePath((work + "/" + name).c_str());
        Steps ok({{[] { return Shown<CDlgErrorWin>() != nullptr; },
                   [this] { input.Click(Middle(Shown<CDlgErrorWin>()->m_pOk)); }}});
        Menu(ID_LOAD_BMECAT);
        ASSERT_TRUE(ok.Done());
        ASSERT_EQ(Shown<CDlgErrorWin>(), nullptr);
    }

    // The middle of a toolbar button on the screen.
    wxPoint ToolPoint(int id) {
        wxToolBar* bar = frame->GetToolBar();
        GtkToolbar* gtk = bar ? FindGtkToolbar(bar->GetHandle()) : nullptr;
        GtkToolItem* item = gtk ? gtk_toolbar_get_nth_item(gtk, bar->GetToolPos(menus::ToToolkitId(id))) : nullptr;
        EXPECT_NE(item, nullptr) << id;
        return item ? Middle(ScreenRectOf(GTK_WIDGET(item))) : wxPoint();
    }
    // The title of the menu bar's menu that holds a command, and the command's entry.
    GtkWidget* MenuTitle(int id) {
        wxMenu* menu = nullptr;
        frame->GetMenuBar()->FindItem(menus::ToToolkitId(id), &menu);
        while (menu && menu->GetParent()) menu = menu->GetParent();
        return menu ? menu->m_owner : nullptr;
    }
    GtkWidget* MenuEntry(int id) {
        wxMenuItem* item = frame->GetMenuBar()->FindItem(menus::ToToolkitId(id));
        return item ? item->GetMenuItem() : nullptr;
    }
    // A click on the menu's title and then on the command's entry, as a user
    // chooses it.
    void ChooseFromMenu(int id) {
        Steps steps({{[] { return true; }, [this, id] { input.Click(Middle(ScreenRectOf(MenuTitle(id)))); }},
                     {[this, id] { return MenuEntry(id) && gtk_widget_get_mapped(MenuEntry(id)); },
                      [this, id] { input.Click(Middle(ScreenRectOf(MenuEntry(id)))); }}},
                    [this] { input.Key(XK_Escape); });
        ASSERT_TRUE(WaitFor([&] { return steps.Done(); })) << id;
    }
    // Shift+F1 and then what the user does next; the help page that shows.
    std::string HelpAfterShiftF1(std::vector<Steps::Step> next) {
        const size_t before = helpTopics.size();
        next.insert(next.begin(), {[] { return true; }, [this] { input.Key(XK_F1, XInput::Shift); }});
        Steps steps(std::move(next));
        // a help mode that keeps waiting (in a loop of its own) is ended with
        // Escape after a minute
        Steps stuck({{[] { return false; }, [] {}}}, [this] { input.Key(XK_Escape); });
        if (!WaitFor([&] { return steps.Done() && helpTopics.size() > before; })) return "(no help)";
        return helpTopics.back();
    }

    XInput input;
    std::unique_ptr<WindowManagerOnDisplay> manager;
    std::vector<std::string> helpTopics;
};

std::string ManagerName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithWindowManager" : "AsTheDisplayIs";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(, Keys, ::testing::Bool(), ManagerName);

// The message list ends every load. Closed with OK, it leaves the keys where
// they were: Down moves on in the tree, Ctrl+Alt+1 closes the tree to its
// first level, F1 shows the tree's help page, PageDown steps to the next entry.
TEST_P(Keys, AfterTheMessageListTheKeysGoWhereTheyWentBefore) {
    ScopedUi<RealListUi> ui;
    Start();
    LoadClosingTheListWithOk(*ui, "small.xml");
    ClickTreeItem("K-1");
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == Tree(); }));

    ui->Answer(IDYES);  // the changed catalogue may go
    LoadClosingTheListWithOk(*ui, "small.xml");
    input.MoveTo(Middle(Tree()));
    ASSERT_TRUE(WaitFor([&] { return KeysGoToMainWindow(); }));

    const wxTreeItemId before = Tree()->GetFocusedItem();
    input.Key(XK_Down);
    EXPECT_TRUE(WaitFor([&] { return Tree()->GetFocusedItem() != before; })) << "Down moves on in the tree";
    CSet* shown = doc->Catalogue().Current();
    input.Key(XK_Next);
    EXPECT_TRUE(WaitFor([&] { return doc->Catalogue().Current() != shown; })) << "PageDown";
    input.Key(XK_1, XInput::Ctrl | XInput::Alt);
    EXPECT_TRUE(WaitFor([&] { return doc->Settings().treeLevel == 0; })) << "Ctrl+Alt+1";
    input.Key(XK_F1);
    EXPECT_TRUE(WaitFor([&] { return !helpTopics.empty(); })) << "F1";
    EXPECT_EQ(helpTopics, std::vector<std::string>{"baum.html"});
}

// "Meldungen": the messages can be read but not changed, and Return closes
// the list as its OK button does.
TEST_P(Keys, ReturnClosesTheMessageListAndTheTextStaysAsItWas) {
    Start();
    CDlgErrorWin dlg(frame);
    dlg.m_strText = "\r\nZeile 1\r\nZeile 2";
    ASSERT_TRUE(dlg.CreateDialog());
    const wxString shown = dlg.m_pEdit->GetValue();
    Steps keys({{[&] { return OnScreen(&dlg); }, [&] { input.Click(Middle(dlg.m_pEdit)); }},
                {[&] { return dlg.m_pEdit->HasFocus() && input.KeysGoTo(&dlg); },
                 [&] {
                     input.Key(XK_x);
                     input.Key(XK_Return);
                 }}},
               [&] { dlg.EndModal(wxID_CANCEL); });
    // a list that took the keys as text would stay open: it is closed here
    Steps changed({{[&] { return dlg.m_pEdit->GetValue() != shown; }, [&] { dlg.EndModal(wxID_CANCEL); }}});
    EXPECT_EQ(dlg.DoModal(), wxID_OK);
    EXPECT_TRUE(keys.Done());
    EXPECT_EQ(dlg.m_pEdit->GetValue(), shown);
}

// "Automatische Sicherung" has an OK button only; Escape closes it all the
// same, and the automatic backup is on again with the interval it had.
TEST_P(Keys, EscapeClosesTheAutosaveIntervalAndKeepsTheInterval) {
    ScopedUi<ScriptedUi> ui;
    Start();
    doc->Services().autosaveInterval = &AskAutosaveInterval;
    doc->Settings().autosave = 0;
    doc->Settings().autosaveInterval = 20;
    Steps keys({{[] { return Shown<CDlgAutosave>() != nullptr; },
                 [&] { input.Click(Middle(Shown<CDlgAutosave>()->m_pMinutes)); }},
                {[&] {
                     CDlgAutosave* dlg = Shown<CDlgAutosave>();
                     return dlg && dlg->m_pMinutes->HasFocus() && input.KeysGoTo(dlg);
                 },
                 [&] {
                     input.Key(XK_a, XInput::Ctrl);
                     input.Key(XK_4);
                     input.Key(XK_5);
                     input.Key(XK_Escape);
                     input.Key(XK_7);  // typed after Escape: it shows when Escape was ignored
                 }}},
               [] {
                   if (CDlgAutosave* dlg = Shown<CDlgAutosave>()) dlg->EndModal(wxID_CANCEL);
               });
    // a dialog that ignored Escape would stay open: it is closed here (once
    // the digit typed after Escape has reached it, or at the latest after a
    // minute)
    bool ignored = false;
    Steps stayed({{[] { return Shown<CDlgAutosave>() && Shown<CDlgAutosave>()->m_pMinutes->GetValue() == "457"; },
                   [&] {
                       ignored = true;
                       Shown<CDlgAutosave>()->EndModal(wxID_CANCEL);
                   }}},
                 [&] {
                     if (CDlgAutosave* dlg = Shown<CDlgAutosave>()) {
                         ignored = true;
                         dlg->EndModal(wxID_CANCEL);
                     }
                 });
    Menu(ID_AUTOSAVE);
    EXPECT_TRUE(keys.Done());
    EXPECT_FALSE(ignored) << "Escape was ignored";
    EXPECT_EQ(doc->Settings().autosave, 1);
    EXPECT_EQ(doc->Settings().autosaveInterval, 20);
}

// A progress window cancels on Escape wherever the key lands: here the user
// has clicked into the main window, which the progress window disabled, so
// the keys go there.
TEST_P(Keys, EscapeCancelsAProgressWindowAfterAClickIntoTheMainWindow) {
    Start();
    CProgressWnd wnd(nullptr, "Daten werden gelesen");
    wnd.SetProgressRange(0, 100, 1);
    wnd.SetWindowSize(1, 300);
    ASSERT_FALSE(frame->IsEnabled());
    input.Click(Middle(Tree()));
    ASSERT_TRUE(PumpUntil(wnd, [&] { return KeysGoToMainWindow(); }));
    input.Key(XK_Escape);
    EXPECT_TRUE(PumpUntil(wnd, [&] { return wnd.m_bCancelled != FALSE; }));
    EXPECT_FALSE(pelmora::wx::ProgressWindowShown());
    EXPECT_TRUE(frame->IsEnabled());
}

// The same while "BMEcat laden" reads a large catalogue: the load ends early.
TEST_P(Keys, EscapeEndsTheLoadOfACatalogue) {
    ScopedUi<ScriptedUi> ui;
    Start();
    const int articles = 20000;
    testenv::WriteFile(work + "/gross.xml", LargeCatalogue(articles));
    ui->ChoosePath((work + "/gross.xml").c_str());
    // while the catalogue is read: a click into the main window, and once the
    // keys go there, Escape
    bool pressed = false;
    auto progress = std::make_unique<CProgressWnd::Installation>([&]() -> std::unique_ptr<IProgressBackend> {
        return std::make_unique<UserAtTheFirstPump>("BMEcat Daten werden eingelesen", [&] {
            input.Click(Middle(Tree()));
            for (int i = 0; i < 6000 && !KeysGoToMainWindow(); ++i) wxMilliSleep(10);
            input.Key(XK_Escape);
            pressed = true;
        });
    });
    Menu(ID_LOAD_BMECAT);
    progress.reset();
    EXPECT_TRUE(pressed);
    bool told = false;
    for (const auto& box : ui->CallsOf(Kind::MessageBox)) told |= box.text == "Einlesevorgang wird abgebrochen!";
    EXPECT_TRUE(told);
    EXPECT_LT(doc->Catalogue().NodeCount(), articles);
}

// Help for a command: Shift+F1, then a toolbar button or a menu entry shows
// the page of that command (which does not run); a click into a view shows
// the view's page.
TEST_P(Keys, HelpModeShowsThePageOfTheCommandOrViewClicked) {
    // inside a running event loop, as the program runs (a help mode of the
    // toolkit's waits in a loop of its own that needs one)
    InsideRunningLoop([&] {
        ScopedUi<ScriptedUi> ui;
        Start();
        ui->ChoosePath((work + "/small.xml").c_str());
        Menu(ID_LOAD_BMECAT);
        ASSERT_TRUE(WaitFor([&] { return frame->GetToolBar() && frame->GetMenuBar(); }));
        ClickTreeItem("K-1");
        ASSERT_TRUE(WaitFor([&] { return KeysGoToMainWindow(); }));
        auto click = [&](std::function<wxPoint()> where) -> Steps::Step {
            return {[] { return true; }, [this, where] { input.Click(where()); }};
        };
        auto mapped = [](std::function<GtkWidget*()> widget) {
            return [widget] { return widget() && gtk_widget_get_mapped(widget()); };
        };

        EXPECT_EQ(HelpAfterShiftF1({click([&] { return ToolPoint(ID_SEARCH_REPLACE); })}), "suchen.html");
        EXPECT_EQ(HelpAfterShiftF1({click([&] { return ToolPoint(ID_EXPORT_ARTICLES); })}), "export.html");
        EXPECT_EQ(HelpAfterShiftF1({click([&] { return Middle(ScreenRectOf(MenuTitle(ID_SEARCH_REPLACE))); }),
                                    {mapped([&] { return MenuEntry(ID_SEARCH_REPLACE); }),
                                     [&] { input.Click(Middle(ScreenRectOf(MenuEntry(ID_SEARCH_REPLACE)))); }}}),
                  "suchen.html");
        EXPECT_EQ(HelpAfterShiftF1({click([&] { return Middle(ScreenRectOf(MenuTitle(ID_AUTOSAVE))); }),
                                    {mapped([&] { return MenuEntry(ID_AUTOSAVE); }),
                                     [&] { input.Click(Middle(ScreenRectOf(MenuEntry(ID_AUTOSAVE)))); }}}),
                  "extras.html");
        auto* grid = dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE))->GetAdapter()->GetGrid();
        EXPECT_EQ(HelpAfterShiftF1({click([&] { return Middle(grid->GetGridWindow()); })}), "ansicht.html");
        EXPECT_EQ(HelpAfterShiftF1({click([&] { return Middle(Tree()); })}), "baum.html");

        // the commands clicked did not run
        CDlgSuche* search = frame->GetTreeView()->GetSearchDialog();
        EXPECT_TRUE(!search->GetWindow() || !search->GetWindow()->IsShown());
        EXPECT_EQ(doc->Settings().autosave, 1);
        EXPECT_EQ(doc->Catalogue().Current(), Article("K-1"));
    });
}

// F2 is "Tabellenansicht", as its menu entry says, wherever the focus is: in
// the tree, in a cell of the article or the header grid (which would open the
// cell's editor), in the group's fields. Each press switches it once.
TEST_P(Keys, F2SwitchesTheTableViewWhicheverViewHasTheFocus) {
    ScopedUi<ScriptedUi> ui;
    Start();
    ui->ChoosePath((work + "/small.xml").c_str());
    Menu(ID_LOAD_BMECAT);
    auto grid = [&](int view) { return dynamic_cast<CDetailGridView*>(frame->GetRightView(view))->GetAdapter()->GetGrid(); };
    auto cell = [&](int view) {
        wxGrid* g = grid(view);
        wxRect rc = g->CellToRect(1, 1);
        return g->GetGridWindow()->ClientToScreen(g->CalcScrolledPosition(wxPoint(rc.x + 10, rc.y + rc.height / 2)));
    };
    // F2 twice: on and off again, with the check mark of the menu entry, and
    // nothing else (no cell editor opens)
    auto pressTwice = [&](const char* where) {
        ASSERT_TRUE(WaitFor([&] { return KeysGoToMainWindow(); })) << where;
        input.Key(XK_F2);
        EXPECT_TRUE(WaitFor([&] { return doc->IsTableView(); })) << where;
        EXPECT_EQ(frame->QueryCommand(ID_TABLE_VIEW).m_nCheck, 1) << where;
        for (int view : {VIEW_CATALOG, VIEW_ARTICLE}) EXPECT_FALSE(grid(view)->IsCellEditControlShown()) << where;
        input.Key(XK_F2);
        EXPECT_TRUE(WaitFor([&] { return !doc->IsTableView(); })) << where;
        for (int view : {VIEW_CATALOG, VIEW_ARTICLE}) EXPECT_FALSE(grid(view)->IsCellEditControlShown()) << where;
    };

    // a click that puts the focus into a control; the view may still be laid
    // out anew after the switch, so a click that came too early is repeated
    auto clickInto = [&](wxWindow* target, std::function<wxPoint()> where) {
        bool focused = false;
        for (int attempt = 0; attempt < 10 && !focused; ++attempt) {
            Pump();
            input.Click(where());
            focused = WaitFor([&] { return target->HasFocus(); }, 3000);
        }
        return focused;
    };

    ClickTreeItem("K-1");
    pressTwice("tree");
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    ASSERT_TRUE(clickInto(grid(VIEW_ARTICLE)->GetGridWindow(), [&] { return cell(VIEW_ARTICLE); }));
    pressTwice("article grid");
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    // the catalogue header: a click on the tree's root
    wxRect root;
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetRootItem(), root, true));
    input.Click(Tree()->ClientToScreen(wxPoint(root.x + root.width / 2, root.y + root.height / 2)));
    ASSERT_TRUE(WaitFor([&] { return frame->GetCurrentViewId() == VIEW_CATALOG; }));
    ASSERT_TRUE(clickInto(grid(VIEW_CATALOG)->GetGridWindow(), [&] { return cell(VIEW_CATALOG); }));
    pressTwice("header grid");

    // a group's name
    CSet* group = nullptr;
    for (CSet& node : doc->Catalogue().Nodes())
        if (!group && node.m_nType == NODE_GROUP && std::string(node.GetNodeText()).rfind("10 ", 0) == 0) group = &node;
    ASSERT_NE(group, nullptr);
    wxRect item;
    Tree()->EnsureVisible(WxTreeCtrlAdapter::ToId(group->m_hItem));
    Pump();
    ASSERT_TRUE(Tree()->GetBoundingRect(WxTreeCtrlAdapter::ToId(group->m_hItem), item, true));
    input.Click(Tree()->ClientToScreen(wxPoint(item.x + item.width / 2, item.y + item.height / 2)));
    ASSERT_TRUE(WaitFor([&] { return frame->GetCurrentViewId() == VIEW_GROUP; }));
    wxTextCtrl* name = dynamic_cast<CViewGruppe*>(frame->GetRightView(VIEW_GROUP))->GetNameEdit();
    ASSERT_TRUE(clickInto(name, [&] { return Middle(name); }));
    pressTwice("group name");
}

// "Ansicht > Symbolleiste" and "> Statusleiste" chosen with the mouse: the bar
// goes and comes back, and the entry's check mark follows it.
TEST_P(Keys, TheViewMenuHidesAndShowsTheBars) {
    ScopedUi<ScriptedUi> ui;
    Start();
    ASSERT_TRUE(WaitFor([&] { return frame->GetToolBar() && frame->GetStatusBar() && KeysGoToMainWindow(); }));
    const std::pair<int, wxWindow*> bars[] = {{ID_VIEW_TOOLBAR, frame->GetToolBar()},
                                              {ID_VIEW_STATUS_BAR, frame->GetStatusBar()}};
    for (const auto& entry : bars) {
        const int id = entry.first;
        wxWindow* bar = entry.second;
        for (bool shown : {false, true}) {
            SCOPED_TRACE(testing::Message() << id << (shown ? " shown again" : " hidden"));
            ChooseFromMenu(id);
            EXPECT_TRUE(WaitFor([&] { return bar->IsShown() == shown; }));
            EXPECT_EQ(frame->QueryCommand(id).m_nCheck, shown ? 1 : 0);
        }
    }
}
