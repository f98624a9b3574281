// The update offer dialog and the update command as the program runs it,
// against the tests' own server on 127.0.0.1.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <stdexcept>

#include "app/UpdateCheck.h"
#include "base/CAutoUpdater.h"
#include "base/CIniEx.h"
#include "dialogs/CDlgUpdater.h"
#include "dialogs/CLabel.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

// Takes note of the offer as shown, then presses a button.
class ExpectOffer : public wxExpectModalBase<CDlgUpdater, ExpectOffer> {
public:
    // Keeps the button to press and two pointers to fill with what the dialog showed; both strings
    // must outlive the wxTEST_DIALOG call that runs this expectation.
    ExpectOffer(int button, wxString* headline, wxString* changes)
        : m_button(button), m_headline(headline), m_changes(changes) {}

protected:
    // Runs while the dialog is modal: it copies the headline label and the changes text from the
    // live controls, and the returned id becomes the dialog's modal result.
    int OnInvoked(CDlgUpdater* dlg) const override {
        *m_headline = dlg->m_headline->GetLabel();
        *m_changes = dlg->m_pChanges->GetValue();
        return m_button;
    }

private:
    int m_button;
    wxString* m_headline;
    wxString* m_changes;
};

}  // namespace

// Builds the dialog without showing it: the ANSI headline and the CRLF changes text come out as
// UTF-8 and LF-only text, so "V1.7:\r\n" reads back as "V1.7:\n".
TEST(CDlgUpdater, ShowsTheOffer) {
    CDlgUpdater dlg;
    dlg.m_strHeadline = "Für Pelmora ist ein neues Update (V1.7) verfügbar!"_ansi;
    dlg.m_strChanges = "-------- Pelmora V1.7:\r\n- schneller\r\n";
    ASSERT_TRUE(dlg.CreateDialog());
    EXPECT_EQ(dlg.GetTitle(), "Programmupdate:");
    EXPECT_EQ(dlg.m_headline->GetLabel(), wxString::FromUTF8("Für Pelmora ist ein neues Update (V1.7) verfügbar!"));
    EXPECT_TRUE(dlg.m_headline->IsBold());
    EXPECT_EQ(dlg.m_headline->GetFontSize(), 14);
    EXPECT_EQ(dlg.m_pChanges->GetValue(), "-------- Pelmora V1.7:\n- schneller\n");
    EXPECT_TRUE(dlg.m_pChanges->IsMultiLine());
    auto* ok = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_OK));
    auto* cancel = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_CANCEL));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(cancel->GetLabel(), "Abbrechen");
    // The expected size is given in dialog units and converted with the dialog's own font, so the
    // check does not hang on the display's font size.
    EXPECT_EQ(dlg.GetClientSize(), dlg.ConvertDialogToPixels(wxSize(369, 254)));
    EXPECT_TRUE(dlg.FindWindowByLabel(
        wxString::FromUTF8("Folgende Änderungen sind gegenüber der bestehenden Version erfolgt:")));

    // A dialog whose headline is never set keeps its default one.
    CDlgUpdater plain;
    EXPECT_EQ(plain.m_strHeadline, "Neue Programmversion erhältlich."_ansi);
}

// The running version is reported as V1.6, so only the history's V1.7 section is offered and the
// V1.6 section stays out of the changes text.
TEST(OnCheckForUpdates, OfferedDownloadedAndShownInItsFolder) {
    TestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Route("/updates/Pelmora/ReadMe.txt",
                 {200, "Programmhistory\n-------- Pelmora V1.7:\n- schneller\n-------- Pelmora V1.6:\n- alt\n"});
    server.Route("/setup_pelmora64.exe", {200, std::string(9000, 'x')});
    CIniEx ini;
    ASSERT_TRUE(ini.Open(CString(testenv::MakeTempDir("ini") + "/Pelmora.ini")));
    // the address as a user writes it, without the closing '/'
    std::string url = server.Url();
    // Drops the last character of the server's URL; the check must still reach
    // /updates/Pelmora/ReadMe.txt.
    ini.SetValue("update", "server", CString(url.substr(0, url.size() - 1)));
    const std::string root = testenv::MakeTempDir("dl");
    std::vector<CString> opened;
    // Replaces the updater's version, network test, download root and folder opener, so the
    // download lands in a temporary directory and each folder to open is only recorded.
    auto prepare = [&](CAutoUpdater& u) {
        u.m_fnRunningVersion = [] { return CString("V1.6"); };
        u.m_fnNetworkAvailable = [] { return true; };
        u.m_strDownloadRoot = CString(root);
        u.m_fnOpenFolder = [&](const CString& folder) {
            opened.push_back(folder);
            return true;
        };
    };
    ScopedUi<ScriptedUi> ui;
    ScopedRecordingProgress progress;
    wxString headline, changes;

    // declined: nothing fetched but the history
    wxTEST_DIALOG(OnCheckForUpdates(ini, FALSE, nullptr, prepare), ExpectOffer(wxID_CANCEL, &headline, &changes));
    EXPECT_EQ(headline, wxString::FromUTF8("Für Pelmora ist ein neues Update (V1.7) verfügbar!"));
    EXPECT_EQ(changes, "-------- Pelmora V1.7:\n- schneller\n");
    // Declining leaves only the history request; the 9000-byte setup is never fetched.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(ui->Calls().empty());

    // accepted, from the start-up check: downloaded, shown, not started
    wxTEST_DIALOG(OnCheckForUpdates(ini, TRUE, nullptr, prepare), ExpectOffer(wxID_OK, &headline, &changes));
    // Accepting downloads the setup into a folder below the root and opens that folder once; the
    // file there holds all 9000 bytes.
    ASSERT_EQ(opened.size(), 1u);
    const fs::path file = fs::path(opened[0].str()) / "setup_pelmora64.exe";
    EXPECT_EQ(fs::file_size(file), 9000u);
    ASSERT_EQ(ui->Calls().size(), 1u);
    EXPECT_EQ(ui->Calls()[0].text.Find("Das Update wurde heruntergeladen:"), 0);
}

// The version getter throws, so every call ends in the exception path; the command reports it
// once, the start-up check not at all.
TEST(OnCheckForUpdates, ExceptionsEndInOneMessage) {
    CIniEx ini;
    ASSERT_TRUE(ini.Open(CString(testenv::MakeTempDir("ini") + "/Pelmora.ini")));
    auto throwing = [](CAutoUpdater& u) { u.m_fnRunningVersion = []() -> CString { throw std::bad_alloc(); }; };
    {
        ScopedUi<ScriptedUi> ui;
        OnCheckForUpdates(ini, FALSE, nullptr, throwing);
        ASSERT_EQ(ui->Calls().size(), 1u);
        EXPECT_EQ(ui->Calls()[0].text, "Bei der Online-Suche nach Updates ist ein Ausnahmefehler aufgetreten.");
    }
    {
        ScopedUi<ScriptedUi> ui;
        OnCheckForUpdates(ini, TRUE, nullptr, throwing);
        EXPECT_TRUE(ui->Calls().empty()) << "the start-up check stays silent";
    }
    {
        // no server set: the command says so; the start-up check says nothing
        ScopedUi<ScriptedUi> ui;
        // With the network said to be available and no server in this fresh ini, the message is
        // the server one ending in [3], not the network one ending in [0].
        auto online = [](CAutoUpdater& u) { u.m_fnNetworkAvailable = [] { return true; }; };
        OnCheckForUpdates(ini, FALSE, nullptr, online);
        ASSERT_EQ(ui->Calls().size(), 1u);
        EXPECT_EQ(ui->Calls()[0].text, "Es konnte keine Verbindung zum Update-Server hergestellt werden.[3]");
        ui->Clear();
        OnCheckForUpdates(ini, TRUE, nullptr, online);
        EXPECT_TRUE(ui->Calls().empty());
    }
}
