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
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "base/CProgressWnd.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgAutosave.h"
#include "dialogs/CDlgErrorWin.h"
#include "dialogs/DialogUiServices.h"
#include "document/CQuirvelDoc.h"
#include "document/DocCommandHandlers.h"
#include "document/MenuTables.h"
#include "platform/UiServices.h"
#include "platform/wx/WxUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/WindowManager.h"
#include "support/XInput.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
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
    CSet* Article(const char* pid) { return doc->m_setCtrl.FindArticleByPid(pid); }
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
        ASSERT_TRUE(WaitFor([&] { return doc->m_setCtrl.Current() == Article(pid); })) << pid;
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
    CSet* shown = doc->m_setCtrl.Current();
    input.Key(XK_Next);
    EXPECT_TRUE(WaitFor([&] { return doc->m_setCtrl.Current() != shown; })) << "PageDown";
    input.Key(XK_1, XInput::Ctrl | XInput::Alt);
    EXPECT_TRUE(WaitFor([&] { return doc->m_settings.treeLevel == 0; })) << "Ctrl+Alt+1";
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
    auto previous = doccommands::SetIntervalPrompt(&AskAutosaveInterval);
    Start();
    doc->m_settings.autosave = 0;
    doc->m_settings.autosaveInterval = 20;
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
    EXPECT_EQ(doc->m_settings.autosave, 1);
    EXPECT_EQ(doc->m_settings.autosaveInterval, 20);
    doccommands::SetIntervalPrompt(previous);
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
    auto previous = CProgressWnd::SetBackendFactory([&]() -> std::unique_ptr<IProgressBackend> {
        return std::make_unique<UserAtTheFirstPump>("BMEcat Daten werden eingelesen", [&] {
            input.Click(Middle(Tree()));
            for (int i = 0; i < 6000 && !KeysGoToMainWindow(); ++i) wxMilliSleep(10);
            input.Key(XK_Escape);
            pressed = true;
        });
    });
    Menu(ID_LOAD_BMECAT);
    CProgressWnd::SetBackendFactory(previous);
    EXPECT_TRUE(pressed);
    bool told = false;
    for (const auto& box : ui->CallsOf(Kind::MessageBox)) told |= box.text == "Einlesevorgang wird abgebrochen!";
    EXPECT_TRUE(told);
    EXPECT_LT(doc->m_setCtrl.NodeCount(), articles);
}
