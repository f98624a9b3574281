// The update check against the tests' own server on 127.0.0.1, without a
// display: notices through a scripted UI, the download's progress window
// through the recording backend, the offer and the folder opener replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/CAutoUpdater.h"
#include "base/CIniEx.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

// Routed on the test server with a leading slash by History() and passed to RunUpdateCheck as it
// stands; the offer test expects the request for it to arrive as "/updates/Pelmora/ReadMe.txt".
const char* const kHistoryPath = "updates/Pelmora/ReadMe.txt";
// The file fetched after an accepted offer; the download tests route it at "/" plus this name and
// expect the saved file to keep exactly this name.
const char* const kSetupName = "setup_pelmora64.exe";

// A history in the server's form: each entry after a prefix of 9 characters.
const std::string kHistory =
    "Pelmora Versionshinweise\n"
    "Programmhistory\n"
    "\n"
    "-------- Pelmora V1.6.1:\n"
    "- Export korrigiert\n"
    "\n"
    "-------- Pelmora V1.6:\n"
    "- erste Version\n";

// Of these notices only this one holds a non-ASCII letter, so only it goes through _ansi to get
// the bytes the updater shows.
const char* const kUpToDate = "Das Programm ist auf dem neuesten Stand.\nEs sind keine neuen Updates verfügbar."_ansi;
const char* const kWrongInfo = "Es konnten keine korrekten Update-Informationen gefunden werden.";
// The failure tests append a bracketed code to this text, e.g. "[404]" when the setup is not on
// the server.
const char* const kDownloadFailed = "Fehler beim Herunterladen des Updates. Vorgang wurde abgebrochen.";
const char* const kSizeZero = "Update konnte nicht heruntergeladen werden (size=0)! Bitte versuchen Sie es erneut.";

// Byte i is i*31 mod 251 (0, 31, 62, … and byte 9 is 279-251 = 28), so the body holds zero bytes
// and any lost or shifted byte changes what follows it.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char(i * 31 % 251);
    return s;
}

// One check with everything around it replaced.
struct CheckRun {
    // Declared before updater, so the server, the scripted UI and the recording progress are built
    // before it and destroyed after it.
    TestHttpServer server;
    ScopedUi<ScriptedUi> ui;
    ScopedRecordingProgress progress;
    CAutoUpdater updater;
    // Read by the hook at call time, so a test may change it after construction as long as it does
    // so before Run.
    CString running = "V1.6";
    bool online = true;
    bool acceptOffer = false;
    std::vector<std::pair<CString, CString>> offers;  // headline, changes
    std::vector<CString> openedFolders;
    // A fresh folder for each run, so Downloads() and the emptiness check see only this run's
    // files.
    std::string downloadRoot = testenv::MakeTempDir("download");

    // Every hook captures this, so a CheckRun must stay where it was built; a copy would still
    // report into the original's fields.
    CheckRun() {
        updater.m_fnRunningVersion = [this] { return running; };
        updater.m_fnNetworkAvailable = [this] { return online; };
        updater.m_fnOffer = [this](const CString& headline, const CString& changes) {
            offers.emplace_back(headline, changes);
            // The returned answer decides whether the download follows; false ends the check right
            // after the offer.
            return acceptOffer;
        };
        updater.m_fnOpenFolder = [this](const CString& folder) {
            openedFolders.push_back(folder);
            return true;
        };
        updater.m_strDownloadRoot = CString(downloadRoot);
    }

    void History(const std::string& text, int status = 200) {
        server.Route(std::string("/") + kHistoryPath, {status, text});
    }
    // withServer false passes an empty address, which the "no server address" case expects to end
    // with the notice coded [3].
    void Run(BOOL automatic = FALSE, bool withServer = true) {
        updater.RunUpdateCheck("Pelmora", withServer ? CString(server.Url()) : CString(), kHistoryPath, kSetupName,
                               automatic);
    }
    // Collects every message box and checks that each was a plain OK box with the information
    // icon, so a question box would fail the test.
    std::vector<CString> Notices() const {
        std::vector<CString> texts;
        for (const auto& call : ui->CallsOf(ScriptedUi::Kind::MessageBox)) {
            EXPECT_EQ(call.style, MB_OK | MB_ICONINFORMATION);
            texts.push_back(call.text);
        }
        return texts;
    }
    // Files below the download root (the private folders and what they hold).
    std::vector<fs::path> Downloads() const {
        // Walks the whole tree, because the download lands in a private subfolder; folders
        // themselves are not counted.
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(downloadRoot))
            if (e.is_regular_file()) files.push_back(e.path());
        return files;
    }
};

}  // namespace

// The cases give major*10000 + minor*100 + patch after leading V's: "1.6.2" is 10000+600+2 =
// 10602, a fourth part is dropped, a part without leading digits counts 0 ("1.x.3" is 10003), and
// "2a.1" keeps its leading 2.
TEST(UpdateVersion, ValueOfAVersionText) {
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"V1.6", 10600},    {"1.6", 10600},
        {"1.6.2", 10602},   {"VV2.10.3", 21003},
        {"1.6.2.7", 10602}, {"", 0},
        {"V", 0},           {"1.x.3", 10003},
        {"2a.1", 20100},    {"99999999999999.1", 999999999LL * 10000 + 100},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionValue(c.text), c.value) << c.text;
}

// The changes run from the newest entry's 9-character prefix up to the running version's prefix,
// with LF turned into CR LF.
TEST(UpdateHistory, NewestVersionAndChanges) {
    UpdateHistory h;
    ASSERT_TRUE(ParseUpdateHistory(CString(kHistory), "Pelmora", "V1.6", h));
    EXPECT_EQ(h.newest, "V1.6.1");
    // from the newest entry's prefix up to the running version's prefix
    EXPECT_EQ(h.changes, "-------- Pelmora V1.6.1:\r\n- Export korrigiert\r\n\r\n");

    // without the running version's entry: to the end of the text
    ASSERT_TRUE(ParseUpdateHistory(CString(kHistory), "Pelmora", "V1.2", h));
    EXPECT_EQ(h.changes,
              "-------- Pelmora V1.6.1:\r\n- Export korrigiert\r\n\r\n-------- Pelmora V1.6:\r\n"
              "- erste Version\r\n");

    // line ends that are CR LF already stay single
    ASSERT_TRUE(ParseUpdateHistory("Programmhistory\r\n12345678 Pelmora 2.0 :\r\nneu\r\n", "Pelmora", "1.0", h));
    EXPECT_EQ(h.newest, "2.0");
    EXPECT_EQ(h.changes, "12345678 Pelmora 2.0 :\r\nneu\r\n");

    // a name found too close to the start for its prefix: the changes begin with the text
    ASSERT_TRUE(ParseUpdateHistory("Programmhistory 2.0: neu", "history", "1.0", h));
    EXPECT_EQ(h.newest, "2.0");
    EXPECT_EQ(h.changes, "Programmhistory 2.0: neu");

    // No "Programmhistory" keyword, no colon after the version, no entry for the program, and
    // empty text: each fails.
    for (const char* bad : {"Pelmora V1.6.1: kein Stichwort", "Programmhistory\nPelmora V1.6.1 ohne Doppelpunkt",
                            "Programmhistory\nandere Programme: V2", ""})
        EXPECT_FALSE(ParseUpdateHistory(bad, "Pelmora", "V1.6", h)) << bad;
}

TEST(UpdateHistory, ArgumentsFromTheSettings) {
    CIniEx ini;
    ASSERT_TRUE(ini.Open(CString(testenv::MakeTempDir("ini") + "/Pelmora.ini")));
    UpdateCheckArguments a = MakeUpdateCheckArguments("Pelmora", ini);
    EXPECT_EQ(a.serverUrl, "") << "no address unless the user sets one";
    EXPECT_EQ(a.historyPath, "updates/Pelmora/ReadMe.txt");
    EXPECT_EQ(a.setupName, "setup_pelmora64.exe");
    ini.SetValue("update", "server", "https://dl.example.org/pelmora");
    // A missing trailing slash is added to the configured address; one already present is not
    // doubled.
    EXPECT_EQ(MakeUpdateCheckArguments("Pelmora", ini).serverUrl, "https://dl.example.org/pelmora/");
    ini.SetValue("update", "server", "https://dl.example.org/");
    EXPECT_EQ(MakeUpdateCheckArguments("Pelmora", ini).serverUrl, "https://dl.example.org/");
}

// Each failure ends before any offer and download; a manual check shows exactly one notice, an
// automatic check shows none.
TEST(UpdateCheck, EndsBeforeTheOfferWithItsNoticeOnlyWhenManual) {
    struct Case {
        const char* what;
        CString running;
        std::string history;  // "" with status 200: the route is not set (404)
        int status;
        bool online;
        bool emptyServer;
        CString notice;
    } cases[] = {
        {"up to date", "V1.6.1", kHistory, 200, true, false, kUpToDate},
        {"older version on the server", "V1.7", kHistory, 200, true, false,
         "Das Programm ist auf dem neuesten Stand.\nAuf dem Update-Server befindet sich noch die Version: V1.6.1"},
        {"same value, other text", "V1.6", "Programmhistory\n-------- Pelmora 1.6:\nx\n", 200, true, false, kUpToDate},
        {"no Programmhistory", "V1.6", "-------- Pelmora V1.6.1:\nx\n", 200, true, false, kWrongInfo},
        {"no colon", "V1.6", "Programmhistory\n-------- Pelmora V1.6.1\nx\n", 200, true, false, kWrongInfo},
        {"history missing", "V1.6", "", 404, true, false,
         "Es konnten keine Update-Informationen gefunden werden.[404]"},
        {"server error", "V1.6", "Programmhistory\n-------- Pelmora V9:\n", 500, true, false,
         "Es konnten keine Update-Informationen gefunden werden.[500]"},
        {"offline", "V1.6", kHistory, 200, false, false,
         "Es konnte keine Verbindung ins Internet hergestellt werden.[0]"},
        {"no server address", "V1.6", kHistory, 200, true, true,
         "Es konnte keine Verbindung zum Update-Server hergestellt werden.[3]"},
        {"no running version", "", kHistory, 200, true, false,
         "Die aktuelle Programmversion konnte nicht ermittelt werden."},
    };
    for (BOOL automatic : {FALSE, TRUE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (automatic ? ", automatic" : ", manual"));
            CheckRun run;
            run.running = c.running;
            run.online = c.online;
            // An empty history leaves the route unset, so the server answers 404 whatever the
            // status field says.
            if (!c.history.empty()) run.History(c.history, c.status);
            run.Run(automatic, !c.emptyServer);
            EXPECT_TRUE(run.offers.empty());
            std::vector<CString> expected;
            if (!automatic) expected.push_back(c.notice);
            EXPECT_EQ(run.Notices(), expected);
            EXPECT_TRUE(run.Downloads().empty());
            // Offline or without a running version the check stops before it sends any request.
            if (!c.online || c.running.IsEmpty()) {
                EXPECT_TRUE(run.server.Requests().empty());
            }
        }
    }
}

TEST(UpdateCheck, OffersTheChangesAndStopsWhenDeclined) {
    CheckRun run;
    // a history saved as UTF-8 reaches the dialog as Windows-1252
    run.History("Programmhistory\n-------- Pelmora V1.6.1:\n- Übersicht schneller\n-------- Pelmora V1.6:\n");
    run.Run();
    ASSERT_EQ(run.offers.size(), 1u);
    EXPECT_EQ(run.offers[0].first, "Für Pelmora ist ein neues Update (V1.6.1) verfügbar!"_ansi);
    EXPECT_EQ(run.offers[0].second, "-------- Pelmora V1.6.1:\r\n- Übersicht schneller\r\n"_ansi);
    EXPECT_TRUE(run.Notices().empty());
    // Declined: the only request is the one for the history.
    ASSERT_EQ(run.server.Requests().size(), 1u) << "declined: nothing downloaded";
    EXPECT_EQ(run.server.Requests()[0].path, "/updates/Pelmora/ReadMe.txt");
    EXPECT_EQ(run.server.Requests()[0].agent, "Update_Suche");

    // Windows-1252 bytes stay as they are
    CheckRun ansi;
    // 0xDC on its own is not valid UTF-8, so the text is passed on unchanged; an automatic check
    // still makes the offer.
    ansi.History(
        "Programmhistory\n-------- Pelmora V1.6.1:\n- \xDC"
        "bersicht\n");
    ansi.Run(TRUE);
    ASSERT_EQ(ansi.offers.size(), 1u);
    EXPECT_EQ(ansi.offers[0].second,
              "-------- Pelmora V1.6.1:\r\n- \xDC"
              "bersicht\r\n");
}

TEST(UpdateCheck, DownloadGoesIntoAPrivateFolderAndIsNotStarted) {
    CheckRun run;
    run.acceptOffer = true;
    run.History(kHistory);
    // 50*1000+123 = 50123 bytes; the last progress text "50 kByte" matches this size counted in
    // thousands.
    const std::string setup = Pattern(50 * 1000 + 123);
    run.server.Route(std::string("/") + kSetupName, {200, setup});
    run.Run();

    ASSERT_EQ(run.Downloads().size(), 1u);
    const fs::path file = run.Downloads()[0];
    EXPECT_EQ(file.filename(), kSetupName);
    EXPECT_TRUE(testenv::ReadFile(file.string()) == setup);
    EXPECT_EQ(run.updater.m_strDownloadedFile, CString(file.string()));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the owner may read and write the setup, and nobody may run it.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "not executable, nobody else's";
    ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The private folder lies directly below the download root, one level above the file.
    EXPECT_EQ(file.parent_path().parent_path(), fs::path(run.downloadRoot));

    // the user learns where it is, and its folder opens; no question to close the program
    std::vector<CString> notices = run.Notices();
    ASSERT_EQ(notices.size(), 1u);
    // Find() returning 0 means the notice begins with this text; whatever follows it is not
    // checked.
    EXPECT_EQ(notices[0].Find(("Das Update wurde heruntergeladen:\n" + file.string() + "\n").c_str()), 0) << notices[0];
    EXPECT_EQ(run.openedFolders, std::vector<CString>{CString(file.parent_path().string())});

    // progress: its title, kilobytes, percent up to 100
    ASSERT_EQ(run.progress->titles.size(), 1u);
    EXPECT_EQ(run.progress->titles[0].Find("Update wird heruntergeladen "), 0);
    ASSERT_FALSE(run.progress->texts.empty());
    EXPECT_EQ(run.progress->texts.back(), "50 kByte");
    ASSERT_FALSE(run.progress->positions.empty());
    EXPECT_EQ(run.progress->positions.back(), 100);
    // Every progress window that was created was destroyed again.
    EXPECT_EQ(run.progress->destroyed, run.progress->created);
}

TEST(UpdateCheck, FailedDownloadsAreReported) {
    // Sent without a length, this body leads to the size=0 notice even though it holds 20000
    // bytes.
    TestHttpServer::Reply noLength{200, Pattern(20000)};
    noLength.announceLength = false;
    TestHttpServer::Reply cut{200, Pattern(60000)};
    // The reply announces 60000 bytes but delivers only 20000.
    cut.sendBytes = 20000;
    struct Case {
        const char* what;
        bool routed;
        TestHttpServer::Reply reply;
        int cancelAtPump;
        BOOL automatic;
        std::vector<CString> notices;
        bool fileStays;
    };
    // a vector: an array of these makes GCC 12 warn wrongly at -O3 (-Wmaybe-uninitialized)
    const std::vector<Case> cases = {
        {"no length", true, noLength, 0, FALSE, {kSizeZero, CString(kDownloadFailed) + "[0]"}, true},
        {"length 0", true, {200, ""}, 0, FALSE, {kSizeZero, CString(kDownloadFailed) + "[0]"}, true},
        {"length 0, automatic", true, {200, ""}, 0, TRUE, {kSizeZero, CString(kDownloadFailed) + "[0]"}, true},
        {"cut short", true, cut, 0, FALSE, {CString(kDownloadFailed) + "[18]"}, true},
        {"cancelled", true, {200, Pattern(400000)}, 3, FALSE, {CString(kDownloadFailed) + "[42]"}, true},
        {"not on the server", false, {}, 0, FALSE, {CString(kDownloadFailed) + "[404]"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckRun run;
        run.acceptOffer = true;
        run.History(kHistory);
        if (c.routed) run.server.Route(std::string("/") + kSetupName, c.reply);
        // The recording backend cancels at this pump; 0 never cancels.
        run.progress->cancelAtPump = c.cancelAtPump;
        run.Run(c.automatic);
        EXPECT_EQ(run.Notices(), c.notices);
        EXPECT_TRUE(run.openedFolders.empty());
        // A failed download never sets the downloaded file, and no folder is opened.
        EXPECT_TRUE(run.updater.m_strDownloadedFile.IsEmpty());
        std::vector<fs::path> files = run.Downloads();
        ASSERT_EQ(files.size(), c.fileStays ? 1u : 0u);
        // When no file stays, its private folder goes too, leaving the root empty.
        EXPECT_EQ(fs::is_empty(run.downloadRoot), !c.fileStays) << "no empty download folder is left";
        if (c.fileStays) {
            // The partial file stays shorter than the body; max(…, 1) lets an empty body demand a
            // file of length 0.
            EXPECT_LT(fs::file_size(files[0]), std::max<size_t>(c.reply.body.size(), 1));
        }
        if (c.cancelAtPump) {
            // After a cancel the progress window is no longer visible.
            EXPECT_FALSE(run.progress->visible);
        }
    }
}
