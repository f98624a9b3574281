// The mailed error report: number line, version, the mail the report hands to
// xdg-email and its failures. A fake xdg-email on PATH records the arguments
// it is started with.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Version.h"
#include "base/CIniEx.h"
#include "base/CMailMessage.h"
#include "base/ErrorReport.h"
#include "base/VersionInfo.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/FakeMailer.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using mailtest::FakeMailer;
using mailtest::Utf8;
using mailtest::WriteCrashFiles;

// The number line joins both numbers with a colon. /bin/sh carries no version block, so the text
// falls back to V?. The running test binary, found through /proc/self/exe, gives the build's
// version with ", 64Bit" appended.
TEST(ErrorReport, NumberLineAndVersion) {
    EXPECT_EQ(ErrorNumberLine(202, 2015), "Fehlernummer: 202:2015");
    EXPECT_EQ(ProgramVersionText("/bin/sh"), "V?") << "a program file without a version block";
    char exe[4096];
    // readlink writes no terminating zero, so its returned length bounds the CString; one byte of
    // the buffer is held back.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(ProgramVersionText(CString(exe, int(n))), CString(PELMORA_VERSION_TEXT) + ", 64Bit");
    EXPECT_EQ(ErrorReportSubject("Pelmora", "V?"), "Fehler-Report: Pelmora V?");
}

TEST(ErrorReport, MailCarriesSubjectBodyAndCopiesOfTheCrashFiles) {
    struct Case {
        const char* what;
        bool log, dump;
        std::vector<std::string> attached;
    } cases[] = {
        {"no crash files", false, false, {}},
        {"log only", true, false, {"FEHLER_LOG.TXT"}},
        {"both, log first", true, true, {"FEHLER_LOG.TXT", "FEHLER.DMP"}},
    };
    const CString title = PELMORA_PRODUCT_NAME;
    const CString version = CString(PELMORA_VERSION_TEXT) + ", 64Bit";
    const CString numberLine = "Fehlernummer: 205:4711";
    const CString text =
        "Es ist ein Ausnahmefehler beim Einlesen der BMEcat-Datei aufgetreten.\n"
        "Bitte melden Sie den Fehler per EMail (siehe Button).";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes or removes the crash files in the user folder before FindCrashFiles looks, so
        // each case sees only its own files.
        WriteCrashFiles(c.log, c.dump);
        FakeMailer mailer;
        ScopedUi<ScriptedUi> ui;
        CrashFiles files = FindCrashFiles();
        // A successful send returns true and shows the user nothing.
        EXPECT_TRUE(SendErrorReport(numberLine, text, files));
        EXPECT_TRUE(ui->Calls().empty()) << "no message";

        // The body ends with one blank per attachment: two blanks when both files are attached,
        // none without crash files.
        const std::string body =
            "FEHLER-REPORT:\n\n"
            "Programm:          " +
            Utf8(title) + " " + Utf8(version) +
            "\n"
            "System:            " +
            Utf8(CVersionInfo::GetSystemName()) +
            "\n"
            "\nFehlernummer: 205:4711\n\n"
            "Fehlertext:\n" +
            Utf8(text) +
            "\n\n"
            "zusätzliche Fehlerbeschreibung:\n...\n(wie läßt sich der Fehler reproduzieren?)\n\n"
            "Dringlichkeit der Fehlerbehebung:\n   [] nur zur Info\n   [] man kann weiterarbeiten\n"
            "   [] weiterarbeiten unmöglich\n\n"
            ">>> Bitte möglichst benutzte Datei mitsenden! <<<" +
            std::string(c.attached.size(), ' ');
        std::vector<std::string> expected = {"--utf8", "--subject",
                                             "Fehler-Report: " + Utf8(title) + " " + Utf8(version), "--body", body};
        std::vector<std::string> args = mailer.Args();
        // Five fixed arguments, one --attach pair per file, and the recipient last: 5 + 2 * 2 + 1
        // = 10 with both files.
        ASSERT_EQ(args.size(), expected.size() + 2 * c.attached.size() + 1);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(args[i], expected[i]) << i;
        for (size_t i = 0; i < c.attached.size(); ++i) {
            EXPECT_EQ(args[5 + 2 * i], "--attach");
            // For file i the pair sits at 5 + 2i and 6 + 2i, so the dump's copy is argument 8.
            const std::string copy = args[6 + 2 * i];
            const std::string original = paths::UserFolder(false).str() + "/" + c.attached[i];
            EXPECT_EQ(fs::path(copy).filename(), c.attached[i]);
            EXPECT_NE(copy, original) << "a copy, not the file the dialog deletes";
            EXPECT_EQ(testenv::ReadFile(copy), testenv::ReadFile(original));
            struct stat st {};
            ASSERT_EQ(stat(fs::path(copy).parent_path().c_str(), &st), 0);
            // The folder holding the copies must be open to its owner only.
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        EXPECT_EQ(args.back(), kReportAddressDefault);
    }
    // Removes the crash files so later tests start without them.
    WriteCrashFiles(false, false);
}

TEST(ErrorReport, FailuresAreReportedAndRecipientIsNoMailtoUrl) {
    {
        FakeMailer mailer(0, false);
        ScopedUi<ScriptedUi> ui;
        // A failing send returns false and shows exactly one message.
        EXPECT_FALSE(SendErrorReport("Fehlernummer: 1:2", "x", CrashFiles{}));
        ASSERT_EQ(ui->Calls().size(), 1u);
        EXPECT_STREQ(ui->Calls()[0].text, "Die Unterstützung für das Mailsystem kann nicht geladen werden."_ansi);
    }
    {
        FakeMailer mailer(4);  // the mail program could not be started
        ScopedUi<ScriptedUi> ui;
        EXPECT_FALSE(SendErrorReport("Fehlernummer: 1:2", "x", CrashFiles{}));
        ASSERT_EQ(ui->Calls().size(), 1u);
        EXPECT_EQ(ui->Calls()[0].text, "Fehler bei \"Nachricht senden\".");
    }
    {
        // the recipient comes from the main settings file; a mailto URL or an
        // option there is refused (it would add attachments of its own)
        auto ini = CIniEx::SharedUserFile(CString(PELMORA_PRODUCT_NAME) + ".ini");
        // The address is read from the shared settings at send time, so setting it here changes
        // the last argument.
        ini->SetValue("einstellungen", "fehlerreport_adresse", "support@example.org");
        {
            FakeMailer mailer;
            ScopedUi<ScriptedUi> ui;
            EXPECT_TRUE(SendErrorReport("Fehlernummer: 1:2", "x", CrashFiles{}));
            EXPECT_EQ(mailer.Args().back(), "support@example.org");
        }
        // AddRecipient also turns down a blank inside the address and a second @.
        for (const char* bad : {"mailto:a@b?attach=/etc/passwd", "--attach=/etc/passwd", "a b@c", "a@b@c"}) {
            FakeMailer mailer;
            ScopedUi<ScriptedUi> ui;
            CMailMessage message;
            EXPECT_FALSE(message.AddRecipient(bad)) << bad;
        }
        ini->SetValue("einstellungen", "fehlerreport_adresse", "mailto:a@b?attach=/etc/passwd");
        FakeMailer mailer;
        ScopedUi<ScriptedUi> ui;
        // A refused stored address does not fail the send; the refused value just never reaches
        // the argument list.
        EXPECT_TRUE(SendErrorReport("Fehlernummer: 1:2", "x", CrashFiles{}));
        for (const std::string& arg : mailer.Args()) EXPECT_EQ(arg.find("mailto:"), std::string::npos);
        // Restores the default so later tests send to it.
        ini->SetValue("einstellungen", "fehlerreport_adresse", kReportAddressDefault);
    }
}
