// What a user's stray key or a slow desktop must not do: Return on a question
// that throws data away keeps the data; a program the desktop fails to start,
// however late, is told with the file or folder to open by hand, and the
// program goes on meanwhile; a long load shows its progress window drawn, with
// the file dialog gone from the screen.
// Keys and clicks go through the display's input (the X test extension); the
// questions are the toolkit's real message boxes, the file dialog GTK's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CProgressWnd.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgAbout.h"
#include "document/Autosave.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WindowManager.h"
#include "views/CViewBaum.h"
#include "views/WxProgressBackend.h"

namespace fs = std::filesystem;

namespace {

// The program's real message boxes (or, with realBoxes off, the texts only);
// file dialogs answered from a queue unless realFileDialogs is set.
class UserUi : public pelmora::wx::WxUiServices {
public:
    int MessageBox(const CString& text, const CString& caption, UINT style) override {
        told.push_back(text);
        if (realBoxes) return WxUiServices::MessageBox(text, caption, style);
        return IDOK;
    }
    FileDialogResult FileDialog(const FileDialogRequest& request) override {
        if (realFileDialogs) return WxUiServices::FileDialog(request);
        FileDialogResult r;
        if (!paths.empty()) {
            r.ok = true;
            r.path = paths.front();
            paths.pop_front();
        }
        return r;
    }
    void ShowMessageList(const CString&, const CString&) override {}
    void ShowError(int code, const CString&) override { ADD_FAILURE() << "error dialog " << code; }

    bool realBoxes = false;
    bool realFileDialogs = false;
    std::vector<CString> told;
    std::deque<CString> paths;
};

// A top-level GTK window of the given type that is on the screen, or null.
GtkWidget* MappedWindowOf(GType type) {
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* n = tops; n; n = n->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(n->data, type) && gtk_widget_get_mapped(GTK_WIDGET(n->data)))
            found = GTK_WIDGET(n->data);
    g_list_free(tops);
    return found;
}

// While it lives, every message box that appears gets a Return from the
// keyboard, as a user's hand gives it.
class ReturnOnEveryQuestion {
public:
    ReturnOnEveryQuestion() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            GtkWidget* box = MappedWindowOf(GTK_TYPE_MESSAGE_DIALOG);
            if (!box || box == m_last) return;
            m_last = box;
            gtk_window_present(GTK_WINDOW(box));
            wxMilliSleep(100);
            wxUIActionSimulator().Char(WXK_RETURN);
            ++pressed;
        });
        m_timer.Start(100);
    }
    ~ReturnOnEveryQuestion() { m_timer.Stop(); }
    int pressed = 0;

private:
    wxTimer m_timer;
    GtkWidget* m_last = nullptr;
};

class UserSafety : public MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(wm.Running()) << wm.Why();
        MainWindowFixture::SetUp();
    }
    void Start() { MainWindowFixture::Start(wxRect(50, 50, 1000, 700)); }
    void Load(UserUi& ui, const char* name) {
        ui.paths.push_back((work + "/" + name).c_str());
        Menu(ID_LOAD_BMECAT);
    }
    int Articles() { return doc->EditCatalogue().GetArticleCount(); }

    WindowManagerOnDisplay wm;
};

// An opener that starts, says it has, and fails only when the test lets it
// (long after any wait the program might have had).
class FailingOpener {
public:
    FailingOpener() : m_dir(testenv::MakeTempDir("opener")) {
        testenv::WriteFile(m_dir + "/xdg-open",
                           "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\n"
                           "while [ ! -e \"$0.go\" ]; do sleep 0.05; done\nrm -f \"$0.go\"\nexit 3\n");
        fs::permissions(m_dir + "/xdg-open", fs::perms::owner_all);
        const char* old = std::getenv("PATH");
        m_oldPath = old ? old : "";
        setenv("PATH", (m_dir + ":/usr/bin:/bin").c_str(), 1);
    }
    ~FailingOpener() { setenv("PATH", m_oldPath.c_str(), 1); }
    bool Started() const { return fs::exists(m_dir + "/xdg-open.arg"); }
    std::string Target() {
        std::string arg = testenv::ReadFile(m_dir + "/xdg-open.arg");
        fs::remove(m_dir + "/xdg-open.arg");
        return arg;
    }
    void Fail() { testenv::WriteFile(m_dir + "/xdg-open.go", ""); }

private:
    std::string m_dir, m_oldPath;
};

}  // namespace

// Return on "Wollen Sie wirklich ... löschen?" and on the question before a
// new catalogue replaces changed data: "Nein" is the default, nothing is lost.
TEST_F(UserSafety, ReturnOnAQuestionThatThrowsDataAwayKeepsTheData) {
    ScopedUi<UserUi> ui;
    Start();
    Load(*ui, "small.xml");
    int articles = Articles();
    ASSERT_GT(articles, 0);

    ui->realBoxes = true;
    ReturnOnEveryQuestion returns;
    Menu(ID_SELECT_ALL);
    Menu(ID_DELETE_SELECTED);
    ASSERT_EQ(returns.pressed, 1);
    ASSERT_EQ(ui->told.size(), 1u);
    EXPECT_EQ(ui->told[0].Find("löschen?"_ansi) > 0, true) << ui->told[0].c_str();
    EXPECT_EQ(Articles(), articles);

    doc->SetModifiedFlag(TRUE);
    Load(*ui, "detail.xml");
    ASSERT_EQ(returns.pressed, 2);
    ASSERT_EQ(ui->told.size(), 2u);
    EXPECT_GE(ui->told[1].Find("alten Daten"), 0) << ui->told[1].c_str();
    EXPECT_EQ(Articles(), articles);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->EditCatalogue().FindArticleByPid("K-1"), nullptr);
}

// "Sicherungen anzeigen", the INI button of the about box and the export's
// offer to open the written file: the program does not wait for the desktop's
// opener, and when it fails, however late, the user is told which folder or
// file to open by hand.
TEST_F(UserSafety, AnOpenerThatFailsLateIsToldWithWhatToOpenByHand) {
    ScopedUi<UserUi> ui;
    FailingOpener opener;
    Start();
    auto failsAndIsTold = [&](const std::string& target) {
        ASSERT_TRUE(WaitFor([&] { return opener.Started(); }));
        EXPECT_EQ(opener.Target(), target);
        Pump();
        EXPECT_TRUE(ui->told.empty());  // the opener is still at it, and the program goes on
        opener.Fail();
        ASSERT_TRUE(WaitFor([&] { return !ui->told.empty(); })) << target;
        EXPECT_GE(ui->told[0].Find(target.c_str()), 0) << ui->told[0].c_str();
        EXPECT_GE(ui->told[0].Find("Es ist kein Programm zum Anzeigen eingerichtet"), 0) << ui->told[0].c_str();
        EXPECT_GE(ui->told[0].Find("von Hand"), 0) << ui->told[0].c_str();
        ui->told.clear();
    };

    paths::CreateDirectory(autosave::BackupFolder());
    Menu(ID_SHOW_BACKUPS);
    failsAndIsTold(autosave::BackupFolder().str());

    {
        CDlgAbout about(frame);
        about.m_strText = "Pelmora";
        ASSERT_TRUE(about.CreateDialog());
        about.Show();
        ASSERT_TRUE(WaitFor([&] { return about.IsShownOnScreen(); }));
        wxWindow* ini = about.FindWindow(CDlgAbout::IDC_INI);
        ASSERT_NE(ini, nullptr);
        wxUIActionSimulator sim;
        sim.MouseMove(ini->GetScreenRect().GetLeftTop() + wxPoint(ini->GetSize().x / 2, ini->GetSize().y / 2));
        Pump(2);
        sim.MouseClick();
        Pump();
        failsAndIsTold(paths::UserFolder(false).str());
        about.Destroy();
    }

    std::string written = work + "/artikel.csv";
    testenv::WriteFile(written, "a;b\r\n");
    EXPECT_GT(doc->OpenExportedFile(written.c_str()), 32);
    failsAndIsTold(written);
}

namespace {

// The real progress window, noting how it stood when it appeared.
class WatchedBackend : public pelmora::wx::WxProgressBackend {
public:
    struct Seen {
        int paintsAtShow = -1;
        bool fileDialogShown = false;
    };
    explicit WatchedBackend(std::vector<Seen>& seen) : m_seen(seen) {}
    void Show() override {
        WxProgressBackend::Show();
        m_seen.push_back({PaintCount(), MappedWindowOf(GTK_TYPE_FILE_CHOOSER_DIALOG) != nullptr});
    }

private:
    std::vector<Seen>& m_seen;
};

}  // namespace

// A work file opened from the file dialog: the dialog is gone from the
// screen, and the progress window drawn, before the reading begins.
TEST_F(UserSafety, AWorkFileLoadShowsItsProgressDrawnAndTheDialogGone) {
    ScopedUi<UserUi> ui;
    Start();
    Load(*ui, "small.xml");
    std::string saved = work + "/arbeit.pmw";
    ASSERT_TRUE(doc->DoSave(saved.c_str()));
    Menu(ID_FILE_NEW);

    std::vector<WatchedBackend::Seen> seen;
    auto progress = std::make_unique<CProgressWnd::Installation>([&] { return std::make_unique<WatchedBackend>(seen); });
    ui->realFileDialogs = true;
    bool answered = false, chosen = false;
    wxTimer chooser;
    chooser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* w = MappedWindowOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
        if (!w || answered) return;
        auto* c = GTK_FILE_CHOOSER(w);
        // the dialog reads its folder after it is shown and selects a file
        // once the folder is read: the answer waits for both
        gchar* folder = gtk_file_chooser_get_current_folder(c);
        g_free(folder);
        if (!folder) return;
        if (!chosen) {
            chosen = true;
            gtk_file_chooser_select_filename(c, saved.c_str());
            return;
        }
        gchar* file = gtk_file_chooser_get_filename(c);
        bool ready = file && saved == file;
        g_free(file);
        if (!ready) {
            gtk_file_chooser_select_filename(c, saved.c_str());
            return;
        }
        answered = true;
        gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
    });
    chooser.Start(100);
    Menu(ID_FILE_OPEN);
    chooser.Stop();
    progress.reset();

    ASSERT_TRUE(answered);
    EXPECT_EQ(doc->GetPathName(), saved.c_str());
    ASSERT_FALSE(seen.empty());
    for (const WatchedBackend::Seen& s : seen) {
        EXPECT_GT(s.paintsAtShow, 0);
        EXPECT_FALSE(s.fileDialogShown);
    }
}

// F2, the table-view switch, as a key: the first press sets the check mark of
// "Ansicht > Tabellenansicht" and leaves the right pane as it is (there is no
// table view to show), the second takes the mark away and shows the article
// view again.
TEST_F(UserSafety, F2SetsTheTableViewMarkAndTheSecondPressTakesItAway) {
    ScopedUi<UserUi> ui;
    Start();
    Load(*ui, "small.xml");
    CSet* article = doc->EditCatalogue().FindArticleByPid("K-1");
    ASSERT_NE(article, nullptr);
    frame->GetTreeView()->SelectNodeItem(article->m_hItem);
    Pump();
    ASSERT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    auto checked = [this] {
        frame->DoMenuUpdates();
        wxMenuItem* item = frame->GetMenuBar()->FindItem(menus::ToToolkitId(ID_TABLE_VIEW));
        return item && item->IsChecked();
    };
    ASSERT_FALSE(checked());

    frame->GetTreeView()->GetTreeCtrl()->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char(WXK_F2);
    Pump();
    EXPECT_TRUE(doc->IsTableView());
    EXPECT_TRUE(checked());
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    EXPECT_EQ(doc->Catalogue().Current(), article);

    sim.Char(WXK_F2);
    Pump();
    EXPECT_FALSE(doc->IsTableView());
    EXPECT_FALSE(checked());
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    // the same from the menu: a click on the entry
    Menu(ID_TABLE_VIEW);
    EXPECT_TRUE(doc->IsTableView());
    EXPECT_TRUE(checked());
    Menu(ID_TABLE_VIEW);
    EXPECT_FALSE(doc->IsTableView());
    EXPECT_FALSE(checked());
}
