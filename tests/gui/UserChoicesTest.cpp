// What the user chose is kept, as the user meets it in the main window: the
// place shown for a missing picture in its file dialog, and the work file a
// plain save wrote, in the recent files of the next start.
// Clicks and keys go through the display's input (the X test extension); the
// picture's file dialog is GTK's own, answered by typing the path into it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/CMainFrame.h"
#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/UserWindowFixture.h"
#include "views/CGridCellPicture.h"
#include "views/CViewArtikel.h"

namespace fs = std::filesystem;

namespace {

class UserChoices : public UserWindowFixture {
protected:
    // What the picture cell of an article shows, the article clicked in the
    // tree: 0 for the picture itself, else the placeholder's number.
    int PictureShown(const char* pid) {
        ClickTreeItem(pid);
        if (doc->Catalogue().Current() != Article(pid)) return -1;
        CViewArtikel* view = ArticleView();
        const std::vector<int>& rows = view->GetLogic().m_pictureRows;
        if (rows.size() != 1) return -2;
        int placeholder = -3;
        view->GetPictureCells().RenderThumbnail(*view->GetGridModel().GetCell(rows[0], COL_VALUE), wxSize(300, 200),
                                                &placeholder);
        return placeholder;
    }

    // Answers the next GTK file dialog as a user does: the pointer onto it (so
    // that its window takes the keys), the path typed ("/" opens its location
    // field), then Return, once more every half second while the dialog is
    // still there.
    class TypedAnswer {
    public:
        TypedAnswer(wxUIActionSimulator& sim, std::string path) : m_sim(sim), m_path(std::move(path)) {
            m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
            m_timer.Start(100);
        }
        ~TypedAnswer() {
            m_timer.Stop();
            Forget();
        }
        bool Done() const { return m_typed && !m_chooser; }

    private:
        void Poll() {
            if (!m_typed) {
                GtkWidget* w = ShownChooser();
                if (!w) return;
                gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
                const bool ready = folder != nullptr;  // it takes input once it shows a folder
                g_free(folder);
                if (!ready) return;
                g_object_set_data(G_OBJECT(w), "answered", GINT_TO_POINTER(1));
                m_chooser = w;
                g_object_add_weak_pointer(G_OBJECT(w), reinterpret_cast<gpointer*>(&m_chooser));
                gint x = 0, y = 0;
                gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
                m_sim.MouseMove(x + gtk_widget_get_allocated_width(w) / 2, y + 20);
                m_sim.Text(m_path.c_str());
                m_typed = true;
                return;
            }
            if (!m_chooser || !gtk_widget_get_mapped(m_chooser)) {
                Forget();
                m_timer.Stop();
                return;
            }
            if (++m_polls % 5 == 0) m_sim.Char(WXK_RETURN);
        }
        void Forget() {
            if (m_chooser) g_object_remove_weak_pointer(G_OBJECT(m_chooser), reinterpret_cast<gpointer*>(&m_chooser));
            m_chooser = nullptr;
        }
        wxUIActionSimulator& m_sim;
        std::string m_path;
        wxTimer m_timer;
        GtkWidget* m_chooser = nullptr;
        bool m_typed = false;
        int m_polls = 0;
    };

    // The program ends and starts again (its settings and recent files read anew).
    void Restart() {
        doc->SetModifiedFlag(FALSE);
        frame->Close(true);
        Pump();
        frame = nullptr;
        parts.docManager.reset();
        parts.doc.reset();
        Start();
    }
};

}  // namespace

// The bundled sample with its pictures below "bilder", but for the LED
// panel's, which the user has in "Downloads". The user double-clicks the
// panel's picture ("?"), shows the file in the dialog: the panel's picture
// shows, the pictures shown before still show, and after Ctrl+S the work file,
// opened again, shows them all.
TEST_F(UserChoices, PlaceShownForAMissingPictureShowsItAndKeepsTheOthers) {
    const std::string sample = work + "/Beispielkatalog";
    fs::create_directories(sample + "/bilder");
    fs::create_directories(work + "/Downloads");
    fs::copy_file(TEST_SOURCE_DIR "/../res/sample_catalog.xml", sample + "/sample_catalog.xml");
    for (const char* name : {"kabel.jpg", "schalter.jpg", "steckdose.jpg"})
        fs::copy_file(std::string(TEST_SOURCE_DIR "/../res/bilder/") + name, sample + "/bilder/" + name);
    const std::string shown = work + "/Downloads/leuchte.jpg";
    fs::copy_file(TEST_SOURCE_DIR "/../res/bilder/leuchte.jpg", shown);

    ScopedUi<RealDialogsUi> ui;
    Start();
    ASSERT_TRUE(parts.docManager->OpenDocumentFile((sample + "/sample_catalog.xml").c_str()));
    Pump();
    EXPECT_EQ(PictureShown("NYM-3X1.5"), 0);
    EXPECT_EQ(PictureShown("LED-PANEL-60"), CGridCellPicture::BITMAP_NOT_FOUND);

    // a file found is opened with its program instead: none may be here
    int opened = 0;
    picture::Launcher previous = ArticleView()->GetPictureCells().SetLauncher([&opened](const CString&, bool) {
        ++opened;
        return true;
    });
    TypedAnswer answer(sim, shown);
    const wxPoint cell = ValueCellOfRow(ArticleView()->GetLogic().m_pictureRows.at(0));
    ClickAt(cell);
    ClickAt(cell, wxMOUSE_BTN_LEFT, true);
    ASSERT_TRUE(WaitFor([&] { return answer.Done() && doc->IsModified(); }));
    Pump();
    EXPECT_TRUE(ui->questions.empty());
    EXPECT_EQ(opened, 0);
    ArticleView()->GetPictureCells().SetLauncher(previous);

    const char* const articles[] = {"LED-PANEL-60", "NYM-3X1.5", "NYM-5X2.5", "SCH-AUS-WS", "SD-SCHUKO-WS"};
    for (const char* pid : articles) EXPECT_EQ(PictureShown(pid), 0) << pid;

    Key('S', wxMOD_CONTROL);
    const std::string pmw = sample + "/sample_catalog.pmw";
    ASSERT_TRUE(WaitFor([&] { return paths::FileExists(pmw.c_str()) && !doc->IsModified(); }));
    Restart();
    ASSERT_TRUE(parts.docManager->OpenDocumentFile(pmw.c_str()));
    Pump();
    for (const char* pid : articles) EXPECT_EQ(PictureShown(pid), 0) << pid << " in the work file";
}

// The catalogue given on the command line by a relative name, then "BMEcat
// laden" of another, an edit typed into it and Ctrl+S: at the next start the
// recent files list the work file first, by its full path, and opening it
// shows the edit; the catalogue of the command line follows by its full path.
TEST_F(UserChoices, PlainSaveListsTheWorkFileForTheNextStart) {
    ScopedUi<ScriptedUi> ui;
    {
        struct InFolder {
            explicit InFolder(const std::string& dir) { fs::current_path(dir); }
            ~InFolder() { fs::current_path(before); }
            const fs::path before = fs::current_path();
        } started(work);
        MainWindowFixture::Start(wxRect(0, 0, 1100, 800), {"small.xml"});
        frame->OnTimerStartup(CMainFrame::TIMER_BATCH);  // the file waits as the first job
        ASSERT_NE(Article("K-1"), nullptr);
    }
    const CString small = (work + "/small.xml").c_str();
    EXPECT_EQ(frame->GetRecentFile(0), small);

    LoadCatalogue(*ui, "detail.xml");
    ClickTreeItem("K-1");
    OpenEditor("DESCRIPTION_SHORT");
    Key('A', wxMOD_CONTROL);
    Type("Kabel neu");
    Key(WXK_RETURN);
    ASSERT_EQ(ShortText("K-1"), "Kabel neu");
    Key('S', wxMOD_CONTROL);
    const std::string pmw = work + "/detail.pmw";
    const CString pmwPath = pmw.c_str();
    ASSERT_TRUE(WaitFor([&] { return paths::FileExists(pmw.c_str()) && !doc->IsModified(); }));

    Restart();
    ASSERT_EQ(frame->GetRecentFileCount(), 2);
    EXPECT_EQ(frame->GetRecentFile(0), pmwPath);
    EXPECT_EQ(frame->GetRecentFile(1), small);
    frame->DoMenuUpdates();
    wxMenuItem* first = frame->GetMenuBar()->FindItem(menus::ToToolkitId(ID_FILE_MRU_FILE1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PathFromWx(first->GetItemLabelText()), "1 " + pmwPath);
    Menu(ID_FILE_MRU_FILE1);
    EXPECT_EQ(doc->GetPathName(), pmwPath);
    EXPECT_EQ(ShortText("K-1"), "Kabel neu");
    EXPECT_TRUE(ui->CallsOf(ScriptedUi::Kind::Error).empty());
}
