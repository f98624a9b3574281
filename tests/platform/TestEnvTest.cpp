// The test processes' own temporary folder: every process removes it when it
// ends, a forked child leaves its parent's alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

TEST(TestEnv, TemporaryRootGoesWhenTheProcessEnds) {
    if (const char* report = std::getenv("PELMORA_TEST_ROOT_REPORT")) {
        // the process started below: leave files and a read-only folder behind
        std::string dir = testenv::MakeTempDir("rest");
        testenv::WriteFile(dir + "/datei.txt", "x");
        fs::create_directories(dir + "/nur-lesen/tief");
        testenv::WriteFile(dir + "/nur-lesen/tief/datei.txt", "x");
        chmod((dir + "/nur-lesen").c_str(), 0500);
        // a forked child that ends through exit() keeps its hands off the folder
        pid_t child = fork();
        if (child == 0) std::exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(fs::exists(dir + "/datei.txt"));
        testenv::WriteFile(report, testenv::TempRoot());
        return;
    }

    const std::string report = testenv::MakeTempDir("report") + "/root.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("PELMORA_TEST_ROOT_REPORT", report.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        char filter[] = "--gtest_filter=TestEnv.TemporaryRootGoesWhenTheProcessEnds";
        char* argv[] = {const_cast<char*>("core_tests"), filter, nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string childRoot = testenv::ReadFile(report);
    ASSERT_FALSE(childRoot.empty());
    EXPECT_NE(childRoot, testenv::TempRoot());
    EXPECT_FALSE(fs::exists(childRoot)) << childRoot << " was left behind";
    EXPECT_TRUE(fs::exists(testenv::TempRoot()));
}
