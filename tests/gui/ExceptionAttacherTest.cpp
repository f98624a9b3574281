// The crash guard as the program installs it: the report lands in the per-user
// folder and names this system and the program's own version.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "Version.h"
#include "app/ExceptionAttacher.h"
#include "base/VersionInfo.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

volatile uintptr_t g_nowhere = 0;

void CrashWithTheGuard() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    InstallCrashGuard();
    volatile int v = *reinterpret_cast<volatile int*>(g_nowhere);
    (void)v;
}

}  // namespace

TEST(ExceptionAttacherDeathTest, ReportGoesToTheUserFolder) {
    const std::string user = paths::UserFolder(true).str();
    fs::remove(user + "/FEHLER_LOG.TXT");
    fs::remove(user + "/FEHLER.DMP");
    EXPECT_EXIT(CrashWithTheGuard(), ::testing::KilledBySignal(SIGSEGV), "");

    const std::string log = testenv::ReadFile(user + "/FEHLER_LOG.TXT");
    EXPECT_EQ(log.rfind("Exception handler called in ExceptionAttacher - AfxWinMain.\r\n", 0), 0u);
    EXPECT_NE(log.find("Operating system:  " + cp::AnsiToUtf8(CVersionInfo::GetSystemName().view()) + ".\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("   Product:    " PELMORA_PRODUCT_NAME "\r\n"), std::string::npos);
    EXPECT_NE(log.find("Read from location 00000000 caused an access violation.\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(user + "/FEHLER.DMP"));
    for (const auto& e : fs::directory_iterator(user))
        if (e.path().filename().string().rfind("FEHLER", 0) == 0) fs::remove(e.path());
}
