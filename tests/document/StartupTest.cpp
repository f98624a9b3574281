// Backup names and the ring, the backup itself, the restore offer, the day
// count of the update check and the start-up checks of the half-second timer.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "document/Autosave.h"
#include "document/StartupTimers.h"
#include "model/catalogue.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WorkFileLoad.h"

namespace {

namespace fs = std::filesystem;

// Backup numbers are padded to two digits but never cut, so 123 keeps all three.
TEST(Autosave, NamesAndRing) {
    CString user = paths::UserFolder();
    EXPECT_EQ(autosave::BackupPath(0), user + "/save/autosave00.pmw");
    EXPECT_EQ(autosave::BackupPath(7), user + "/save/autosave07.pmw");
    EXPECT_EQ(autosave::BackupPath(123), user + "/save/autosave123.pmw");
    EXPECT_EQ(autosave::RestorePath(), user + "/restore.pmw");

    struct Case {
        int count, max, next;
    };
    // NextCount steps through a ring of max files: 98 of 100 gives 99, and 99 wraps to 0. A ring
    // of one always gives 0. A max below 1 is treated as 100, so 5 of 0 gives 6 and 99 of -4 gives
    // 0. A count beyond the ring continues past it, 150 of 100 giving 51. Negative counts come
    // back into range: -1 of 100 gives 0, and -7 of 5 gives 4.
    for (Case c : {Case{0, 100, 1}, Case{98, 100, 99}, Case{99, 100, 0}, Case{0, 1, 0}, Case{2, 3, 0},
                   Case{5, 0, 6},                        // below 1: the preset ring of 100
                   Case{99, -4, 0}, Case{150, 100, 51},  // a count beyond the ring (the setting was lowered)
                   Case{-1, 100, 0}, Case{-7, 5, 4}})
        EXPECT_EQ(autosave::NextCount(c.count, c.max), c.next) << c.count << " in " << c.max;
    // Minutes become milliseconds, 15 giving 900000. A zero setting is not passed through: it
    // gives the same 900000.
    EXPECT_EQ(autosave::IntervalMs(15), 900000);
    EXPECT_EQ(autosave::IntervalMs(0), 900000);
}

// Holds a two-node catalogue (root and one article) and builds backup requests aimed at its own
// counter and settings file. The constructor empties the backup folder, so no file from an earlier
// test is counted.
struct BackupFixture {
    CSetCtrl catalog;
    int count = 0;
    // Uses a separate settings file, so the tests do not write the main settings.
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile("backup_test.ini");
    std::vector<CString> failures;

    BackupFixture() {
        CSet* root = catalog.AppendNodeCopy(nullptr, nullptr);
        root->m_nType = NODE_ROOT;
        root->m_strName = "Katalog";
        CSet* a = catalog.AppendNodeCopy(nullptr, nullptr);
        a->m_nType = NODE_ARTICLE;
        a->SetLevel(1);
        a->m_product.m_strSupplierPid = "A-1";
        fs::remove_all(autosave::BackupFolder().c_str());
    }
    autosave::BackupRequest Request(bool enabled = true, bool modified = true, bool second = false) {
        autosave::BackupRequest r;
        r.catalog = &catalog;
        r.enabled = enabled;
        r.modified = modified;
        r.secondInstance = second;
        // The request gets the address of count, so the counter advanced by WriteBackup is visible
        // in the fixture.
        r.count = &count;
        r.ringSize = 100;
        r.settings = ini.get();
        // Each reported failure only stores its path. Tests can then check which file failed
        // without any dialog.
        r.reportFailure = [this](const CString& path, const std::exception&) { failures.push_back(path); };
        return r;
    }
};

TEST(Autosave, BackupWritesTheNextFileOfTheRingAndRecordsIt) {
    BackupFixture f;
    // Setting the flag to 1 first lets the check below see the backup write 0.
    f.ini->SetValueInt("einstellungen", "normal_beendet", 1);
    EXPECT_EQ(autosave::WriteBackup(f.Request()), autosave::BackupResult::Written);
    // count starts at 0 and NextCount(0, 100) gives 1, so the file written is number 01.
    EXPECT_EQ(f.count, 1);  // the first backup is number 01
    CString path = autosave::BackupPath(1);
    CSetCtrl back;
    // The backup is read back with the work file loader, which shows it is a complete work file
    // holding both nodes.
    ASSERT_EQ(LoadWorkFileFrom(path, back), WorkFileResult::ok);
    ASSERT_EQ(back.NodeCount(), 2);
    EXPECT_EQ(back.Tail()->m_product.m_strSupplierPid, "A-1");
    // recorded on disk at once
    CIniEx disk;
    // A fresh CIniEx reads the file itself, not the values held in f.ini's memory.
    ASSERT_TRUE(disk.Open(f.ini->GetPath(), FALSE, FALSE));
    EXPECT_EQ(disk.GetRawValue("einstellungen", "autosave_cnt"), "1");
    EXPECT_EQ(disk.GetRawValue("einstellungen", "normal_beendet"), "0");
    EXPECT_TRUE(f.failures.empty());

    // nothing to do: switched off, nothing changed, or another instance keeps the backups
    for (auto r : {f.Request(false, true), f.Request(true, false), f.Request(true, true, true)})
        EXPECT_EQ(autosave::WriteBackup(r), autosave::BackupResult::Skipped);
    // Skipped requests neither advance the counter nor create the next file of the ring.
    EXPECT_EQ(f.count, 1);
    EXPECT_FALSE(paths::FileExists(autosave::BackupPath(2)));
}

// The per-user folder holds copies of the user's catalogues: the folders are
// the user's alone (0700) and so are the files (0600), also where an earlier
// version left them open to everyone.
TEST(Autosave, BackupsAndSettingsArePrivate) {
    // Under umask 022, new folders would get 0755 and files 0644. The checks below therefore show
    // that the modes are set by the backup code, not taken from the mask.
    const mode_t oldMask = umask(022);
    BackupFixture f;
    auto mode = [](const CString& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    const CString user = paths::UserFolder();
    fs::create_directories(autosave::BackupFolder().c_str());
    // The user folder, the backup folder and an existing backup 01 are first opened to everyone.
    // The write must then tighten entries that already exist, not only new ones.
    chmod(user.c_str(), 0755);
    chmod(autosave::BackupFolder().c_str(), 0755);
    testenv::WriteFile(autosave::BackupPath(1).str(), "alt");
    chmod(autosave::BackupPath(1).c_str(), 0644);

    // count is 0 here, so this write goes to backup 01 and replaces the prepared file.
    ASSERT_EQ(autosave::WriteBackup(f.Request()), autosave::BackupResult::Written);
    EXPECT_EQ(mode(user), 0700u);
    EXPECT_EQ(mode(autosave::BackupFolder()), 0700u);
    EXPECT_EQ(mode(autosave::BackupPath(1)), 0600u);
    // The settings file also ends at 0600, since the backup records its counter there.
    EXPECT_EQ(mode(f.ini->GetPath()), 0600u);

    // a new backup folder is made private from the start
    fs::remove_all(autosave::BackupFolder().c_str());
    // With the folder removed, this second write (count 1, so file 02) has to create the folder
    // again.
    ASSERT_EQ(autosave::WriteBackup(f.Request()), autosave::BackupResult::Written);
    EXPECT_EQ(mode(autosave::BackupFolder()), 0700u);
    EXPECT_EQ(mode(autosave::BackupPath(2)), 0600u);
    umask(oldMask);
}

TEST(Autosave, FailedBackupKeepsCountAndSettings) {
    BackupFixture f;
    // Counter and stored key both start at 4, so the write aims at backup 05, as the reported path
    // shows.
    f.count = 4;
    f.ini->SetValueInt("einstellungen", "autosave_cnt", 4);
    f.ini->WriteFile();
    // a file where the backup folder belongs
    paths::UserFolder(true);
    // A regular file at the backup folder's path makes the write fail.
    testenv::WriteFile(autosave::BackupFolder().str(), "x");
    EXPECT_EQ(autosave::WriteBackup(f.Request()), autosave::BackupResult::Failed);
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_EQ(f.failures[0], autosave::BackupPath(5));
    // Neither the counter in memory nor the stored key moves on failure, so the next attempt
    // reuses number 5.
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(f.ini->GetRawValue("einstellungen", "autosave_cnt"), "4");
    // The plain file is removed so later tests can create the folder.
    fs::remove(autosave::BackupFolder().c_str());
}

// RestoreCandidate returns the backup named by the stored counter only in one case: the last run
// did not end normally, no other instance runs, and that file exists. In every other case it
// returns an empty string.
TEST(Autosave, RestoreCandidate) {
    fs::remove_all(autosave::BackupFolder().c_str());
    paths::UserFolder(true);
    paths::CreateDirectory(autosave::BackupFolder());
    testenv::WriteFile(autosave::BackupPath(3).str(), "x");
    EXPECT_EQ(autosave::RestoreCandidate(false, false, 3), autosave::BackupPath(3));
    EXPECT_EQ(autosave::RestoreCandidate(true, false, 3), "");   // ended normally
    EXPECT_EQ(autosave::RestoreCandidate(false, true, 3), "");   // another instance runs
    EXPECT_EQ(autosave::RestoreCandidate(false, false, 4), "");  // no such backup
}

// KeepBackupKeysOnDisk replaces this instance's counter and end flag with the values on disk.
// Other keys, such as the display depth, keep what this instance set.
TEST(Autosave, SecondInstanceKeepsTheFirstInstancesKeys) {
    CString path = paths::Join(testenv::MakeTempDir("keys").c_str(), "main.ini");
    testenv::WriteFile(path.str(), "[einstellungen]\r\nautosave_cnt=17\r\nnormal_beendet=0\r\nanzeige_bis_ebene=2\r\n");
    CIniEx mine;
    ASSERT_TRUE(mine.Open(path, FALSE));
    mine.SetValueInt("einstellungen", "autosave_cnt", 3);  // what this instance read earlier
    mine.SetValueInt("einstellungen", "normal_beendet", 1);
    mine.SetValueInt("einstellungen", "anzeige_bis_ebene", 4);
    autosave::KeepBackupKeysOnDisk(mine);
    EXPECT_EQ(mine.GetRawValue("einstellungen", "autosave_cnt"), "17");
    EXPECT_EQ(mine.GetRawValue("einstellungen", "normal_beendet"), "0");
    EXPECT_EQ(mine.GetRawValue("einstellungen", "anzeige_bis_ebene"), "4");
}

// An empty last date counts as 365 days. With an interval of 14 the check is due only above 14
// days: exactly 14 is not due, 15 is.
TEST(StartupTimers, DaysSinceTheLastUpdateSearch) {
    struct Case {
        const char* last;
        const char* today;
        int days;
        bool dueAt14;
    };
    // The cases cross the leap day and a year end, and include a gap of 366 days. Malformed text
    // counts as never searched (365): an impossible day, day 0, month 13, a year before 1900, a
    // word, or fields without padding.
    for (Case c : {Case{"", "15.03.2024", 365, true}, Case{"01.03.2024", "15.03.2024", 14, false},
                   Case{"29.02.2024", "15.03.2024", 15, true},  // leap day
                   Case{"31.12.2023", "01.01.2024", 1, false}, Case{"15.03.2024", "15.03.2024", 0, false},
                   Case{"15.03.2023", "15.03.2024", 366, true},
                   // not a date: counts as never searched
                   Case{"31.02.2024", "15.03.2024", 365, true}, Case{"00.01.2024", "15.03.2024", 365, true},
                   Case{"01.13.2024", "15.03.2024", 365, true}, Case{"01.01.1899", "15.03.2024", 365, true},
                   Case{"gestern", "15.03.2024", 365, true}, Case{"1.3.2024", "15.03.2024", 365, true}}) {
        EXPECT_EQ(startup::DaysSinceLastSearch(c.last, c.today), c.days) << c.last;
        EXPECT_EQ(startup::IsUpdateCheckDue(14, c.last, c.today), c.dueAt14) << c.last;
    }
    // Zero gives the first day of the epoch, with day and month padded to two digits.
    EXPECT_EQ(startup::TodayText(0), "01.01.1970");
    EXPECT_EQ(startup::TodayText(1709251199), "29.02.2024");  // 23:59:59 UTC
}

// Records each action RunStartupChecks takes. crashFiles sets the answer returned by
// crashFilesFound.
struct CheckCalls {
    std::vector<CString> restored;
    int stops = 0, notices = 0, updates = 0;
    bool crashFiles = false;
    startup::StartupCheckActions Actions() {
        startup::StartupCheckActions a;
        a.restore = [this](const CString& p) { restored.push_back(p); };
        a.stopAutosave = [this] { ++stops; };
        a.crashFilesFound = [this] { return crashFiles; };
        a.showCrashNotice = [this] { ++notices; };
        a.runUpdateCheck = [this] { ++updates; };
        return a;
    }
};

TEST(StartupTimers, RestoreOfferOnlyInTheFirstInstanceAfterAnAbnormalEnd) {
    fs::remove_all(autosave::BackupFolder().c_str());
    paths::UserFolder(true);
    paths::CreateDirectory(autosave::BackupFolder());
    testenv::WriteFile(autosave::BackupPath(5).str(), "x");
    struct Case {
        bool second, normal;
        int count, answer;
        bool asked, restored;
        bool unattended = false;
    };
    // Only the first instance after an abnormal end, with an existing backup 5 and a user present,
    // is asked. It restores only on IDYES. Count 6 has no file, so there is no question.
    for (Case c : {Case{false, false, 5, IDYES, true, true}, Case{false, false, 5, IDNO, true, false},
                   Case{false, true, 5, IDYES, false, false}, Case{true, false, 5, IDYES, false, false},
                   Case{false, false, 6, IDYES, false, false},
                   // "/auto": the offer waits for the next start with a user
                   Case{false, false, 5, IDYES, false, false, true}}) {
        ScopedUi<ScriptedUi> ui;
        // Sets the reply the scripted interface gives to the next message box.
        ui->Answer(c.answer);
        CheckCalls calls;
        startup::StartupCheckInput in;
        in.anotherInstanceRunning = c.second;
        in.lastRunEndedNormally = c.normal;
        in.autosaveCount = c.count;
        in.unattended = c.unattended;
        startup::StartupCheckResult r = startup::RunStartupChecks(in, calls.Actions());
        auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes[0].text, startup::kRestoreQuestion);
        }
        EXPECT_EQ(calls.restored.size(), c.restored ? 1u : 0u);
        if (c.restored) {
            EXPECT_EQ(calls.restored[0], autosave::BackupPath(5));
        }
        EXPECT_EQ(r.secondInstance, c.second);
        // stopAutosave runs once in a second instance, whatever happens with the restore offer.
        EXPECT_EQ(calls.stops, c.second ? 1 : 0);  // a second instance makes no backups
    }
}

// The crash notice and the update check run whether or not another instance is running. Running
// the check sets the last search date to today.
TEST(StartupTimers, CrashNoticeAndUpdateCheckInEveryInstance) {
    for (bool second : {false, true}) {
        ScopedUi<ScriptedUi> ui;
        CheckCalls calls;
        calls.crashFiles = true;
        startup::StartupCheckInput in;
        in.anotherInstanceRunning = second;
        in.autoUpdate = true;
        in.lastUpdateSearch = "01.03.2024";
        in.updateInterval = 14;
        // Fifteen days after the last search with an interval of 14, so the check is due.
        in.today = "16.03.2024";
        startup::StartupCheckResult r = startup::RunStartupChecks(in, calls.Actions());
        EXPECT_EQ(calls.notices, 1);
        EXPECT_EQ(calls.updates, 1);
        EXPECT_EQ(r.lastUpdateSearch, "16.03.2024");
    }
    // not due, switched off, or no crash files: nothing
    for (auto [on, today] : {std::pair{true, "15.03.2024"}, std::pair{false, "16.03.2025"}}) {
        CheckCalls calls;
        startup::StartupCheckInput in;
        in.autoUpdate = on;
        in.lastUpdateSearch = "01.03.2024";
        in.today = today;
        startup::StartupCheckResult r = startup::RunStartupChecks(in, calls.Actions());
        EXPECT_EQ(calls.updates, 0);
        EXPECT_EQ(calls.notices, 0);
        EXPECT_EQ(r.lastUpdateSearch, "01.03.2024");
    }
}

// An unattended start runs no update check and keeps the old date, so the check is still due at
// the next start.
TEST(StartupTimers, UnattendedRunLeavesTheUpdateCheckToTheNextStart) {
    // "/auto": the check may offer an update in a dialog that nobody answers
    CheckCalls calls;
    startup::StartupCheckInput in;
    in.unattended = true;
    in.autoUpdate = true;
    in.lastUpdateSearch = "01.03.2024";
    in.today = "16.03.2024";
    startup::StartupCheckResult r = startup::RunStartupChecks(in, calls.Actions());
    EXPECT_EQ(calls.updates, 0);
    EXPECT_EQ(r.lastUpdateSearch, "01.03.2024");  // still due at the next start
}

}  // namespace
