// The message-list dialog: the text it shows, the protocol file's bytes, the
// remembered window rectangle, resizing and "Protokoll im Editor anzeigen".

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "base/CIniEx.h"
#include "dialogs/CDlgErrorWin.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxFramePlacement.h"
#include "platform/wx/WxText.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// The note appended to a message text once its length reaches kMessageTextLimit.
const char* kNote = "\r\n\r\n(weitere Fehlermeldungen wurden abgeschnitten)";

// Twenty rounds of pending events and yields, so the layout and show events queued by Show are
// handled before anything is measured; it is a fixed count, not a wait for a condition.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Zeroes the four stored values of the shared err_win.ini and writes the file, so the geometry
// test starts and ends with the same stored rectangle.
void ResetGeometry() {
    auto ini = CIniEx::SharedUserFile("err_win.ini");
    for (const char* key : {"x", "y", "cx", "cy"}) ini->SetValueInt("Anzeige", key, 0);
    ini->WriteFile();
}

// An opener for the protocol file that records what it was given.
struct RecordingOpener {
    explicit RecordingOpener(bool result) : result(result) {}
    // The returned function captures this, so the RecordingOpener must outlive the dialog holding
    // it; in the tests it is declared before the dialog and so is destroyed after it.
    CDlgErrorWin::Opener Fn() {
        return [this](const CString& path) {
            opened.push_back(path);
            return result;
        };
    }
    bool result;
    std::vector<CString> opened;
};

}  // namespace

// A text of exactly kMessageTextLimit characters keeps its content and gets the note appended; one
// character fewer comes back unchanged. Only a single leading LF is removed, a leading CRLF stays.
TEST(CDlgErrorWin, TextIsCutAtTheLimitAndLosesALeadingLineFeed) {
    const CString limit('x', kMessageTextLimit);
    const CString below('x', kMessageTextLimit - 1);
    EXPECT_EQ(PrepareMessageText(limit), limit + kNote);
    EXPECT_EQ(PrepareMessageText(below), below);
    EXPECT_EQ(PrepareMessageText("\nZeile 1\r\nZeile 2"), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(PrepareMessageText("\r\nZeile 1"), "\r\nZeile 1") << "only a line feed goes";
}

// Each file is the header line "Fehler-Protokoll:" with CRLF, then the text with every LF dropped
// and every CR kept, then CRLF. Trace: "a\nb\n\r" gives "ab\r" and then "\r\n"; an empty text
// gives an empty second line.
TEST(CDlgErrorWin, ProtocolFileBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", "Fehler-Protokoll:\r\n\r\n"},
        {"\r\nZeile 1: Größe\r\nZeile 2",
         "Fehler-Protokoll:\r\n\rZeile 1: Gr\xF6\xDF"
         "e\rZeile 2\r\n"},
        {"a\nb\n\r", "Fehler-Protokoll:\r\nab\r\r\n"},
    };
    const CString path = testenv::MakeTempDir("protocol").c_str() + CString("/protokoll.txt");
    for (const Case& c : cases) {
        // The text is converted to ANSI first, so the umlauts are expected as single bytes in the
        // file.
        CString text = cp::Utf8ToAnsi(c.text);
        ASSERT_TRUE(WriteProtocolFile(path, text));
        EXPECT_EQ(testenv::ReadFile(path.str()), c.bytes);
    }
    // A folder that does not exist makes the write fail, and the function returns false.
    EXPECT_FALSE(WriteProtocolFile("/nonexistent-folder/protokoll.txt", "x"));
}

TEST(CDlgErrorWin, DialogShowsTextWritesProtocolAndKeepsItsRectangle) {
    // Zeroed first, so the first dialog is not placed by a rectangle left behind by an earlier
    // run.
    ResetGeometry();
    {
        CDlgErrorWin dlg;
        dlg.m_strHeading = "Meldungen beim Laden:";
        dlg.m_strText = "\nZeile 1\r\nZeile 2: Größe"_ansi;
        ASSERT_TRUE(dlg.CreateDialog());
        dlg.Show();
        Settle();
        EXPECT_EQ(dlg.GetTitle(), "Meldungen");
        EXPECT_EQ(dlg.m_pHeading->GetLabel(), "Meldungen beim Laden:");
        // The edit shows the text without its leading LF, with each CRLF shown as LF.
        EXPECT_EQ(dlg.m_pEdit->GetValue(), wxString::FromUTF8("Zeile 1\nZeile 2: Größe"));
        // The protocol is protokoll.txt in the user folder and is already written once
        // CreateDialog has returned.
        EXPECT_EQ(dlg.m_strProtocolPath, paths::UserFolder(false) + "/protokoll.txt");
        EXPECT_EQ(testenv::ReadFile(dlg.m_strProtocolPath.str()),
                  "Fehler-Protokoll:\r\nZeile 1\rZeile 2: Gr\xF6\xDF"
                  "e\r\n");

        // enlarging moves the buttons with the edges and grows the edit
        // (with a window manager the new size comes back through it: waited for)
        wxSize edit = dlg.m_pEdit->GetSize();
        wxPoint ok = dlg.m_pOk->GetPosition(), show = dlg.m_pShowProtocol->GetPosition();
        // Growing by 100 by 50: the edit grows by both, the show-protocol button follows the right
        // and bottom edges, and OK keeps its x and follows only the bottom edge.
        dlg.SetClientSize(dlg.GetClientSize() + wxSize(100, 50));
        EXPECT_TRUE(WaitFor([&] { return dlg.m_pEdit->GetSize() == edit + wxSize(100, 50); }));
        EXPECT_EQ(dlg.m_pShowProtocol->GetPosition(), show + wxPoint(100, 50));
        EXPECT_EQ(dlg.m_pOk->GetPosition(), ok + wxPoint(0, 50));

        // its place: the outer corner and the size of its inside, whatever
        // the window manager's frame
        SetDialogPlace(&dlg, wxRect(100, 50, 800, 400));
        EXPECT_TRUE(WaitFor([&] { return DialogPlace(&dlg) == wxRect(100, 50, 800, 400); }));
        // Clicking OK ends the dialog; the rectangle reaches err_win.ini when the dialog object is
        // destroyed at the end of this block.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        dlg.ProcessWindowEvent(click);
    }
    // written when the dialog went
    CIniEx ini;
    ASSERT_TRUE(ini.Open(paths::UserFolder(false) + "/err_win.ini", FALSE, FALSE));
    ErrorWinGeometry stored = ReadErrorWinGeometry(ini);
    EXPECT_EQ(stored.x, 100);
    EXPECT_EQ(stored.y, 50);
    EXPECT_EQ(stored.cx, 800);
    EXPECT_EQ(stored.cy, 400);
    {
        CDlgErrorWin dlg;
        ASSERT_TRUE(dlg.CreateDialog());
        // The second dialog reads the stored rectangle in CreateDialog, before it is shown.
        EXPECT_EQ(DialogPlace(&dlg), wxRect(100, 50, 800, 400)) << "the next dialog opens there";
        // an empty text still gives the protocol's first line
        EXPECT_EQ(testenv::ReadFile(dlg.m_strProtocolPath.str()), "Fehler-Protokoll:\r\n\r\n");
    }
    {
        auto shared = CIniEx::SharedUserFile("err_win.ini");
        // The width is changed only in the shared object, not written to the file; the new dialog
        // still reads it, and a width of 150 is not taken as its size.
        shared->SetValueInt("Anzeige", "cx", 150);
        CDlgErrorWin dlg;
        ASSERT_TRUE(dlg.CreateDialog());
        EXPECT_NE(dlg.GetSize().x, 150) << "a width of 150 is ignored";
    }
    ResetGeometry();
}

// With an opener that succeeds, the protocol file itself is opened and the dialog hides without
// any UI call; with one that fails, a copy is saved through a save dialog that starts in the
// folder remembered under fehlerprotokolldatei.
TEST(CDlgErrorWin, ShowProtocolOpensOrSavesACopy) {
    const std::string target = testenv::MakeTempDir("saved");
    auto dateipfad = CIniEx::SharedUserFile("dateipfad.ini");
    dateipfad->SetValue("dateipfad", "fehlerprotokolldatei", "/start/folder");
    {
        // the desktop opens it: no save dialog
        ScopedUi<ScriptedUi> ui;
        RecordingOpener opener(true);
        CDlgErrorWin dlg;
        dlg.m_fnOpenProtocol = opener.Fn();
        dlg.m_strText = "Meldung";
        ASSERT_TRUE(dlg.CreateDialog());
        wxCommandEvent click(wxEVT_BUTTON, CDlgErrorWin::IDC_SHOW_PROTOCOL);
        dlg.ProcessWindowEvent(click);
        EXPECT_EQ(opener.opened, (std::vector<CString>{dlg.m_strProtocolPath}));
        EXPECT_TRUE(ui->Calls().empty());
        EXPECT_FALSE(dlg.IsShown());
    }
    {
        // nothing opens it: a copy is saved where the user chooses
        ScopedUi<ScriptedUi> ui;
        ui->ChoosePath(CString(target.c_str()) + "/kopie.txt");
        RecordingOpener opener(false);
        CDlgErrorWin dlg;
        dlg.m_fnOpenProtocol = opener.Fn();
        dlg.m_strText = "Meldung";
        ASSERT_TRUE(dlg.CreateDialog());
        wxCommandEvent click(wxEVT_BUTTON, CDlgErrorWin::IDC_SHOW_PROTOCOL);
        dlg.ProcessWindowEvent(click);
        auto saves = ui->CallsOf(ScriptedUi::Kind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].request.fileName, "protokoll.txt");
        EXPECT_EQ(saves[0].request.defaultExt, "txt");
        EXPECT_EQ(saves[0].request.filter, "Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*|");
        EXPECT_EQ(saves[0].request.folder, "/start/folder");
        EXPECT_TRUE(saves[0].request.overwritePrompt);
        // The copy has the protocol's bytes: header, text, CRLF.
        EXPECT_EQ(testenv::ReadFile(target + "/kopie.txt"), "Fehler-Protokoll:\r\nMeldung\r\n");
        CString folder;
        dateipfad->GetValue("dateipfad", "fehlerprotokolldatei", folder);
        // The folder of the chosen file replaces /start/folder as the remembered one.
        EXPECT_EQ(folder, target.c_str());
    }
    {
        // "dateipfad_alle_gleich" set: the remembered folder is not used
        dateipfad->SetValueInt("einstellungen", "dateipfad_alle_gleich", 1);
        ScopedUi<ScriptedUi> ui;
        // ShowProtocolFile is called without a dialog, and its opener fails, so the save dialog is
        // asked for straight away.
        ShowProtocolFile(ProtocolPath(), [](const CString&) { return false; });
        auto saves = ui->CallsOf(ScriptedUi::Kind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].request.folder, "");
        dateipfad->SetValueInt("einstellungen", "dateipfad_alle_gleich", 0);
    }
}
