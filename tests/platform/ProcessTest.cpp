#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/DesktopOpen.h"
#include "platform/Process.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// True once pid is gone or only a zombie waiting for its new parent; false
// when it is still there after a minute.
bool ProcessEnded(const std::string& pid) {
    for (int i = 0; i < 6000; ++i) {
        std::string stat = testenv::ReadFile("/proc/" + pid + "/stat");
        size_t paren = stat.rfind(')');
        if (stat.empty() || (paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] == 'Z'))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A shell script that waits for the file go in dir, then makes the file done
// there; it gives up when dir is removed or after ten minutes.
std::string WaitForGo(const std::string& dir) {
    const std::string go = "'" + dir + "/go'";
    return "i=0; while [ ! -e " + go + " ] && [ -d '" + dir +
           "' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done; " + "[ -e " + go + " ] && touch '" + dir + "/done'";
}

// Makes go in dir and waits up to a minute for done.
bool GoAndWaitForDone(const std::string& dir) {
    testenv::WriteFile(dir + "/go", "");
    for (int i = 0; i < 6000 && !fs::exists(dir + "/done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(dir + "/done");
}

class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        const char* old = std::getenv("PATH");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() {
        if (m_had) setenv("PATH", m_old.c_str(), 1);
        else unsetenv("PATH");
    }

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(Process, ReportsHowTheProgramEnded) {
    struct Case {
        const char* script;
        int exitCode;
        int signal;
    } cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"exit 255", 255, 0},
        {"kill -KILL $$", -1, SIGKILL},
    };
    for (const auto& c : cases) {
        proc::RunResult r = proc::Run("sh", {"-c", c.script});
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_FALSE(r.timedOut) << c.script;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_EQ(r.Succeeded(), c.exitCode == 0) << c.script;
    }

    proc::RunResult missing = proc::Run("pelmora-no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT);
    std::string notExecutable = testenv::MakeTempDir("proc") + "/plain.txt";
    testenv::WriteFile(notExecutable, "#!/bin/sh\nexit 0\n");
    proc::RunResult plain = proc::Run(notExecutable.c_str(), {});
    EXPECT_FALSE(plain.started);
    EXPECT_EQ(plain.error, EACCES);
}

TEST(Process, OutputAndErrorsGoIntoOneFreshFile) {
    std::string out = testenv::MakeTempDir("proc") + "/validate.txt";
    testenv::WriteFile(out, "old output that must go away\n");
    proc::RunOptions opt;
    opt.outputFile = out.c_str();
    proc::RunResult r = proc::Run("sh", {"-c", "echo to-stdout; echo to-stderr >&2; cat; exit 1"}, opt);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1);
    // standard input is empty, so cat ends at once and adds nothing
    EXPECT_EQ(testenv::ReadFile(out), "to-stdout\nto-stderr\n");

    opt.outputFile = (testenv::MakeTempDir("proc") + "/missing/out.txt").c_str();
    proc::RunResult noFile = proc::Run("true", {}, opt);
    EXPECT_FALSE(noFile.started);
    EXPECT_EQ(noFile.error, ENOENT);
}

TEST(Process, ArgumentsReachTheProgramLiterally) {
    std::string dir = testenv::MakeTempDir("proc");
    std::string out = dir + "/args.txt";
    std::string marker = dir + "/touched";
    proc::RunOptions opt;
    opt.outputFile = out.c_str();
    std::vector<CString> args = {"[%s]\n",
                                 ("$(touch " + marker + ")").c_str(),
                                 ("`touch " + marker + "`").c_str(),
                                 ("; touch " + marker).c_str(),
                                 "two words",
                                 "*",
                                 "",
                                 "\"quoted\" 'x'"};
    proc::RunResult r = proc::Run("printf", args, opt);
    ASSERT_TRUE(r.Succeeded());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(testenv::ReadFile(out), "[$(touch " + marker + ")]\n[`touch " + marker + "`]\n[; touch " + marker +
                                          "]\n[two words]\n[*]\n[]\n[\"quoted\" 'x']\n");
}

TEST(Process, TimeLimitEndsTheChildAndWhatItStarted) {
    std::string dir = testenv::MakeTempDir("proc");
    proc::RunOptions opt;
    // time enough for the shell to start its child on a busy machine
    opt.timeoutMs = 2000;
    opt.killGraceMs = 200;
    // ignores SIGTERM, so only SIGKILL ends it; its own child must end as
    // well (a run that waited for it would outlast the test's time-out)
    proc::RunResult r =
        proc::Run("sh", {"-c", ("trap '' TERM; sleep 3600 & echo $! > " + dir + "/pid; wait").c_str()}, opt);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.signal, SIGKILL);
    std::string pid = testenv::ReadFile(dir + "/pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(ProcessEnded(pid));

    // a child that finishes in time is not disturbed
    opt.timeoutMs = 60000;
    proc::RunResult quick = proc::Run("sh", {"-c", "exit 4"}, opt);
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitCode, 4);
}

TEST(Process, FindInPathSkipsRelativeEntries) {
    std::string dir = testenv::MakeTempDir("bin");
    std::string tool = dir + "/pelmora-tool";
    testenv::WriteFile(tool, "#!/bin/sh\nexit 7\n");
    fs::permissions(tool, fs::perms::owner_all);
    testenv::WriteFile(dir + "/not-executable", "x");
    {
        ScopedPath path(".:bin::" + dir);
        EXPECT_EQ(proc::FindInPath("pelmora-tool"), tool.c_str());
        EXPECT_EQ(proc::FindInPath("not-executable"), "");
        EXPECT_EQ(proc::Run("pelmora-tool", {}).exitCode, 7);
    }
    {
        // the current folder is never searched, even when PATH names it
        auto cwd = fs::current_path();
        fs::current_path(dir);
        ScopedPath path(".:");
        EXPECT_EQ(proc::FindInPath("pelmora-tool"), "");
        fs::current_path(cwd);
    }
    EXPECT_EQ(proc::FindInPath(tool.c_str()), tool.c_str());
    EXPECT_EQ(proc::FindInPath((dir + "/not-executable").c_str()), "");
    EXPECT_EQ(proc::FindInPath(""), "");
}

TEST(Process, DetachedStartDoesNotWait) {
    std::string dir = testenv::MakeTempDir("proc");
    // the program goes on only once the start has returned
    ASSERT_TRUE(proc::StartDetached("sh", {"-c", WaitForGo(dir).c_str()}));
    EXPECT_TRUE(GoAndWaitForDone(dir));
    EXPECT_FALSE(proc::StartDetached("pelmora-no-such-program", {}));
}

TEST(Process, WatchedStartTellsHowAQuickProgramEndedAndLeavesASlowOneRunning) {
    proc::StartResult failed = proc::StartWatched("sh", {"-c", "exit 4"}, 60000);
    EXPECT_TRUE(failed.started);
    EXPECT_TRUE(failed.ended);
    EXPECT_EQ(failed.exitCode, 4);
    proc::StartResult killed = proc::StartWatched("sh", {"-c", "kill -TERM $$"}, 60000);
    EXPECT_TRUE(killed.ended);
    EXPECT_EQ(killed.signal, SIGTERM);

    std::string dir = testenv::MakeTempDir("proc");
    proc::StartResult slow = proc::StartWatched("sh", {"-c", WaitForGo(dir).c_str()}, 100);
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.ended);
    EXPECT_TRUE(GoAndWaitForDone(dir));  // left to run

    proc::StartResult missing = proc::StartWatched("pelmora-no-such-program", {}, 100);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(DesktopOpen, FailuresAreToldInTheUsersWords) {
    struct Case {
        bool started, ended;
        int exitCode, signal, error;
        const char* text;
    } cases[] = {
        {false, false, -1, 0, ENOENT, "Das Programm xdg-open ist nicht installiert (Paket xdg-utils)."},
        {false, false, -1, 0, EACCES, "Das Programm xdg-open konnte nicht gestartet werden (Fehler 13)."},
        {true, false, -1, 0, 0, ""},  // still handing the target over
        {true, true, 0, 0, 0, ""},
        {true, true, 3, 0, 0, "Es ist kein Programm zum Anzeigen eingerichtet (xdg-open: Fehler 3)."},
        {true, true, 4, 0, 0, "Das Programm zum Anzeigen meldet einen Fehler (xdg-open: Fehler 4)."},
        {true, true, 2, 0, 0, "xdg-open findet die Datei oder den Ordner nicht (Fehler 2)."},
        {true, true, 1, 0, 0, "xdg-open meldet Fehler 1."},
        {true, true, -1, SIGKILL, 0, "xdg-open wurde abgebrochen (Signal 9)."},
    };
    for (const Case& c : cases) {
        proc::StartResult r;
        r.started = c.started;
        r.ended = c.ended;
        r.exitCode = c.exitCode;
        r.signal = c.signal;
        r.error = c.error;
        EXPECT_EQ(desktop::OpenFailure(r), c.text) << c.exitCode;
    }
}

// The opener is never waited for: a failure long after the start still
// reaches the user, on the thread that shows the windows; a success says nothing.
TEST(DesktopOpen, ALateFailureIsReportedAndASuccessIsNot) {
    std::string dir = testenv::MakeTempDir("opener");
    testenv::WriteFile(dir + "/xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.arg\"\n[ \"$1\" = /ok ] && exit 0\nsleep 1\nexit 3\n");
    fs::permissions(dir + "/xdg-open", fs::perms::owner_all);
    ScopedPath path(dir + ":/usr/bin:/bin");
    ScopedUi<ScriptedUi> ui;
    auto waitForPost = [&] {
        while (ui->PendingPosts() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };

    std::vector<CString> told;
    auto tell = [&](const char* what) {
        return [&told, what](const CString& reason) { told.push_back(what + reason); };
    };
    desktop::Open("/ok", tell("erster: "));
    desktop::Open("/tmp/ein Ordner; rm -rf x", tell("zweiter: "));
    EXPECT_TRUE(told.empty());  // nothing before the posted task runs
    waitForPost();
    ui->RunPosts();
    EXPECT_EQ(told,
              std::vector<CString>{"zweiter: Es ist kein Programm zum Anzeigen eingerichtet (xdg-open: Fehler 3)."});
    // each opener got its path as one argument; the two ran side by side, so
    // their lines stand in either order
    auto args = [&] {
        std::vector<std::string> lines;
        std::istringstream in(testenv::ReadFile(dir + "/xdg-open.arg"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    while (args().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(args(), (std::vector<std::string>{"/ok", "/tmp/ein Ordner; rm -rf x"}));

    // without xdg-open the failure is told as well, also through a posted task
    told.clear();
    ScopedPath empty(dir + "/nichts");
    desktop::Open("/tmp", tell(""));
    EXPECT_TRUE(told.empty());
    ui->RunPosts();
    EXPECT_EQ(told, std::vector<CString>{"Das Programm xdg-open ist nicht installiert (Paket xdg-utils)."});
}
