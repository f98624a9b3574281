// Everything the program keeps in the per-user folder is the user's alone:
// folders 0700, files 0600, under a umask that leaves new files readable to
// others, whichever way a file comes about.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/CIniEx.h"
#include "base/CMyFile.h"
#include "document/Autosave.h"
#include "document/CommandLine.h"
#include "model/DetailGrids.h"
#include "model/catalogue.h"
#include "platform/CrashHandler.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Points the per-user folder (and the program folder with its seed files)
// somewhere new for one test.
class FreshUserFolder {
public:
    FreshUserFolder() {
        for (const char* name : {"PELMORA_USER_DIR", "PELMORA_PROGRAM_DIR"}) {
            const char* v = std::getenv(name);
            m_old[name] = v ? v : "";
        }
        const std::string root = testenv::MakeTempDir("private");
        user = root + "/user";
        program = root + "/program";
        fs::create_directories(program);
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        setenv("PELMORA_PROGRAM_DIR", program.c_str(), 1);
        m_oldMask = umask(022);
    }
    ~FreshUserFolder() {
        umask(m_oldMask);
        for (const auto& [name, value] : m_old) setenv(name.c_str(), value.c_str(), 1);
    }
    std::string user, program;

private:
    std::map<std::string, std::string> m_old;
    mode_t m_oldMask = 022;
};

}  // namespace

TEST(UserFolderPrivacy, EveryKindOfFileIsPrivate) {
    FreshUserFolder f;
    testenv::WriteFile(f.program + "/csv.ini", "[Export]\r\nTrenner=;\r\n");
    const CString user = paths::UserFolder(true);

    {
        // settings files only opened (the list of recent files, the main
        // settings), one seeded from the program folder, one changed
        CIniEx recent, main, seeded, changed;
        ASSERT_TRUE(recent.Open(CIniEx::PrepareUserFile("recent.ini")));
        ASSERT_TRUE(main.Open(CIniEx::PrepareUserFile("Pelmora.ini")));
        ASSERT_TRUE(seeded.Open(CIniEx::PrepareUserFile("csv.ini")));
        ASSERT_TRUE(changed.Open(CIniEx::PrepareUserFile("mdb.ini")));
        changed.SetValue("Datenbank", "Tabelle", "Artikel");
        changed.WriteFile();
    }
    // the registry store, made on the first question
    registry::Value value;
    registry::QueryValue(HKEY_CURRENT_USER, "Software\\Pelmora", "x", value);
    // a log written line by line, a page written whole (in a folder of its own)
    {
        CMyFile log;
        ASSERT_TRUE(log.OpenWrite(paths::Join(user, "protokoll.txt"), 1));
        log.WriteLine("Zeile");
        log.Close();
        CMyFile page;
        ASSERT_TRUE(page.OpenWrite(paths::Join(ArticleGrid::HtmlFolder(), "artikel.htm"), 0));
        page.WriteLine("<html/>");
        page.Close();
    }
    // the batch error log, when the command line names a file there
    {
        BatchErrorLog log;
        ASSERT_TRUE(log.Open(paths::Join(user, "fehler.txt")));
    }
    // the output of the schema validator
    proc::RunOptions options;
    options.outputFile = paths::Join(user, "validate.txt");
    proc::Run("/bin/echo", {"validates"}, options);
    // an automatic backup, in its own folder
    {
        CSetCtrl catalog;
        CSet root;
        root.Clear();
        root.m_nType = NODE_ROOT;
        catalog.AppendNodeCopy(nullptr, &root);
        int count = 0;
        autosave::BackupRequest r;
        r.catalog = &catalog;
        r.enabled = r.modified = true;
        r.count = &count;
        r.ringSize = 10;
        ASSERT_EQ(autosave::WriteBackup(r), autosave::BackupResult::Written);
    }
    // the crash files, written by a process that fails
    auto crashHere = [&] {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        crash::Setup s;
        s.folder = user.str();
        s.place = "Test";
        s.product = "Pelmora";
        crash::Install(s);
        std::abort();
    };
    EXPECT_EXIT(crashHere(), ::testing::KilledBySignal(SIGABRT), "");

    std::map<std::string, unsigned> modes;
    for (const auto& e : fs::recursive_directory_iterator(user.str())) {
        struct stat st {};
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        modes[fs::relative(e.path(), user.str()).string()] = st.st_mode & 07777;
    }
    const std::map<std::string, unsigned> expected = {
        {"recent.ini", 0600},     {"Pelmora.ini", 0600},   {"csv.ini", 0600}, {"mdb.ini", 0600},
        {"registry.ini", 0600},   {"protokoll.txt", 0600}, {"html", 0700},    {"html/artikel.htm", 0600},
        {"fehler.txt", 0600},     {"validate.txt", 0600},  {"save", 0700},    {"save/autosave01.pmw", 0600},
        {"FEHLER_LOG.TXT", 0600}, {"FEHLER.DMP", 0600},
    };
    for (const auto& [name, mode] : expected) {
        ASSERT_TRUE(modes.count(name)) << name << " was not made";
        EXPECT_EQ(modes[name], mode) << name;
    }
    // nothing else, apart from the stamped copies of the crash files, and all private
    for (const auto& [name, mode] : modes) {
        if (expected.count(name)) continue;
        EXPECT_EQ(name.rfind("FEHLER", 0), 0u) << name;
        EXPECT_EQ(mode, 0600u) << name;
    }
    struct stat st {};
    ASSERT_EQ(stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}
