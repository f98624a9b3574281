// What the program does with the files it is pointed at: every file it writes
// goes through one target rule (refused, written in place, or replaced through
// a temporary file), a killed save's leftovers are cleaned up, and what it
// reads must be a regular file. Hostile targets are built here: read-only
// files, symbolic links, pipes, folders, another user's file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/CMyFile.h"
#include "model/WorkFile.h"
#include "platform/CFile.h"
#include "platform/DocView.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

class Doc : public CDocument {
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << value;
    }
    CString value = "neu";
};

// The writers of the program, each writing "neu"-ish bytes to a path; true
// when it reports success.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path)> write;
};

const Writer kWriters[] = {
    {"work file", [](const std::string& path) { return Doc().OnSaveDocument(path.c_str()) != FALSE; }},
    {"backup",
     [](const std::string& path) {
         try {
             CSetCtrl catalog;
             SaveWorkFileAs(path.c_str(), catalog);
             return true;
         } catch (const CFileException&) {
             return false;
         }
     }},
    {"text file",
     [](const std::string& path) {
         CMyFile f;
         if (!f.OpenWrite(CString(path), 0)) return false;
         f.WriteLine("neu");
         f.Close();
         return true;
     }},
};

void SetAge(const std::string& path, int seconds) {
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= seconds;
    tv[1] = tv[0];
    lutimes(path.c_str(), tv);
}

}  // namespace

// A read-only file, a folder and a link that points nowhere are refused and
// stay as they were; a link keeps pointing at the file that gets the new
// contents; a pipe without a reader fails at once instead of hanging.
TEST(OutputTarget, EveryWriterFollowsTheOneRule) {
    ScopedUi<ScriptedUi> ui;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        std::string dir = testenv::MakeTempDir("target");

        std::string readOnly = dir + "/nur-lesen.pmw";
        testenv::WriteFile(readOnly, "alt");
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_FALSE(w.write(readOnly));
        EXPECT_EQ(testenv::ReadFile(readOnly), "alt");

        std::string folder = dir + "/ordner.pmw";
        fs::create_directory(folder);
        EXPECT_FALSE(w.write(folder));
        EXPECT_TRUE(fs::is_directory(folder));

        std::string dangling = dir + "/ins-leere.pmw";
        fs::create_symlink(dir + "/gibt-es-nicht/x.pmw", dangling);
        EXPECT_FALSE(w.write(dangling));
        EXPECT_TRUE(fs::is_symlink(dangling));

        std::string real = dir + "/echt.pmw", link = dir + "/verweis.pmw";
        testenv::WriteFile(real, "alt");
        fs::create_symlink(real, link);
        EXPECT_TRUE(w.write(link));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(testenv::ReadFile(real), "alt");

        std::string fifo = dir + "/pipe.pmw";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // a writer that waited for a reader would never return
        EXPECT_FALSE(w.write(fifo)) << "nobody reads the pipe";
        // with a reader the pipe is written, never replaced by a file
        int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_TRUE(w.write(fifo));
        char buf[64];
        EXPECT_GT(::read(reader, buf, sizeof buf), 0);
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(fifo));

        // nothing else was left in the folder
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_NE(e.path().filename().string().rfind(".pelmora-", 0), 0u) << e.path();
            ++entries;
        }
        EXPECT_EQ(entries, 6);
    }
}

// A file that belongs to someone else and that the user may not write is not
// replaced, although the folder would let the user rename over it.
TEST(OutputTarget, AnotherUsersFileIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    char tmpl[] = "/tmp/pelmora-other-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    chmod(dir.c_str(), 0777);  // a folder everyone may write in, without the sticky bit
    std::string path = dir + "/root.pmw";
    testenv::WriteFile(path, "alt");
    chmod(path.c_str(), 0644);
    for (const Writer& w : kWriters) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            UiInstallation quiet(std::make_unique<BatchUi>([](const CString&) {}));
            _exit(w.write(path) ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << w.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << w.name << ": the other user's file was replaced";
        EXPECT_EQ(testenv::ReadFile(path), "alt") << w.name;
    }
    fs::remove_all(dir);
}

// A save killed half-way leaves its temporary file; the next save in that
// folder removes such files once they are a day old, and only the program's
// own: regular, the user's, named as the program names them.
TEST(CSafeFile, LeftoversOfAKilledSaveGoAtTheNextSave) {
    std::string dir = testenv::MakeTempDir("stale");
    const std::string stale = dir + "/.pelmora-Ab12Cd", fresh = dir + "/.pelmora-Zz99Yy",
                      other = dir + "/.pelmora-kurz", outside = dir + "/../draussen", link = dir + "/.pelmora-Li1nk0";
    for (const std::string& p : {stale, fresh, other, outside}) testenv::WriteFile(p, "x");
    fs::create_symlink(outside, link);
    for (const std::string& p : {stale, other, outside, link}) SetAge(p, 2 * 24 * 3600);
    SetAge(fresh, 3600);

    CSafeFile f;
    ASSERT_TRUE(f.OpenFor((dir + "/k.pmw").c_str()));
    f.Write("neu", 3);
    f.Commit();

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(testenv::ReadFile(dir + "/k.pmw"), "neu");
}

// A save stopped half-way in another process, as kill -9 stops it: the
// temporary file it was writing, still open.
class SaveInAnotherProcess {
public:
    explicit SaveInAnotherProcess(const std::string& target) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            CSafeFile f;
            if (!f.OpenFor(target.c_str())) _exit(1);
            f.Write("halb geschrieben", 16);
            std::string temp = f.GetTempPath().str() + "\n";
            if (write(pipeFds[1], temp.data(), temp.size()) != ssize_t(temp.size())) _exit(1);
            for (;;) pause();  // until it is killed
        }
        ::close(pipeFds[1]);
        char c;
        while (m_pid > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') m_temp += c;
        ::close(pipeFds[0]);
    }
    ~SaveInAnotherProcess() { Kill(); }
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    const std::string& Temp() const { return m_temp; }

private:
    pid_t m_pid = -1;
    std::string m_temp;
};

// A killed save leaves its temporary file behind. As soon as no running
// process owns it, the next save in that folder removes it, and so does the
// program's start in its own folders; the temporary file of a save that
// still runs stays, and a file of its name pattern that is not the user's
// own regular file stays too.
TEST(CSafeFile, TheTemporaryFileOfAKilledSaveGoesOnceItsProcessHasEnded) {
    const std::string dir = testenv::MakeTempDir("killed");
    SaveInAnotherProcess killed(dir + "/a.pmw"), running(dir + "/b.pmw");
    ASSERT_TRUE(fs::exists(killed.Temp())) << killed.Temp();
    ASSERT_TRUE(fs::exists(running.Temp())) << running.Temp();
    EXPECT_EQ(fs::path(killed.Temp()).parent_path(), fs::path(dir));
    killed.Kill();
    // the pattern of a file whose process has ended, as a link
    const std::string link = dir + "/.pelmora-999999999-Li1nk0", outside = dir + "/../draussen-killed";
    testenv::WriteFile(outside, "x");
    fs::create_symlink(outside, link);

    CSafeFile f;
    ASSERT_TRUE(f.OpenFor((dir + "/c.pmw").c_str()));
    f.Write("neu", 3);
    f.Commit();
    EXPECT_FALSE(fs::exists(killed.Temp())) << "left behind by the killed save";
    EXPECT_TRUE(fs::exists(running.Temp())) << "the running save lost its file";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(testenv::ReadFile(dir + "/c.pmw"), "neu");

    running.Kill();
    RemoveLeftoverTemps(dir.c_str());  // as at the program's start
    EXPECT_FALSE(fs::exists(running.Temp()));
    EXPECT_TRUE(fs::is_symlink(link));
}

// What is read must be a file: a pipe without a writer would block the open,
// a device such as /dev/zero never ends.
TEST(CFile, InputsMustBeRegularFiles) {
    std::string dir = testenv::MakeTempDir("input");
    std::string fifo = dir + "/pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir}) {
        SCOPED_TRACE(path);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
        EXPECT_NE(error.GetErrorMessage().Find(path == dir ? "verweigert" : "keine regul"), -1)
            << error.GetErrorMessage().str();
        CMyFile text;
        EXPECT_FALSE(text.OpenRead(CString(path)));
        EXPECT_TRUE(text.m_bEof);
    }
}
