/*
 * Checks how the system name is built from os-release text and a kernel release, and how version
 * data is read from executables. Fixed texts go through LinuxVersionName before GetSystemName is
 * checked on the running machine. CVersionInfo and FileVersionReader read the test's own
 * executable, which carries the build version, and a shell binary, which carries none.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Version.h"
#include "base/VersionInfo.h"
#include "platform/Ansi.h"

// Quotes and escapes around PRETTY_NAME are removed; without PRETTY_NAME the name falls back to
// "Linux".
TEST(VersionInfo, LinuxNameFromOsRelease) {
    struct Case {
        const char* osRelease;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64) [64-Bit] "},
        {"# comment\nPRETTY_NAME=Alpine\n", "Alpine (Linux 6.1.0-18-amd64) [64-Bit] "},
        {"PRETTY_NAME='Single \"quoted\"'\n", "Single \"quoted\" (Linux 6.1.0-18-amd64) [64-Bit] "},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\r\n", "Say \"hi\" $HOME (Linux 6.1.0-18-amd64) [64-Bit] "},
        {"PRETTY_NAME=\"Gr\xC3\xBC"
         "n OS\"\n",
         "Grün OS (Linux 6.1.0-18-amd64) [64-Bit] "_ansi},
        {"NAME=x\n", "Linux (Linux 6.1.0-18-amd64) [64-Bit] "},
        {"", "Linux (Linux 6.1.0-18-amd64) [64-Bit] "},
    };
    // The kernel release and the 64-bit flag are passed in, so the expected names do not depend on
    // the machine.
    for (const Case& c : cases) EXPECT_EQ(LinuxVersionName(c.osRelease, "6.1.0-18-amd64", true), c.name) << c.osRelease;

    CString running = CVersionInfo::GetSystemName();
    EXPECT_NE(running.Find(" (Linux "), -1) << running.c_str();
    EXPECT_EQ(running.Right(9), "[64-Bit] ");
}

TEST(VersionInfo, OwnExecutableHasTheBuildVersionOtherFilesNone) {
    CVersionInfo own;
    ASSERT_TRUE(own.Load("/proc/self/exe"));
    EXPECT_EQ(own.QueryValue("FileVersion"), PELMORA_VERSION_TEXT);
    EXPECT_EQ(own.QueryValue("FileVersion", own.GetTranslation()), PELMORA_VERSION_TEXT);
    EXPECT_EQ(own.QueryValue("FileVersion", 0x04090000), "");
    EXPECT_EQ(own.QueryValue("CompanyName"), "");

    CVersionInfo other;
    // A failed load leaves QueryValue returning empty text.
    EXPECT_FALSE(other.Load("/bin/sh"));
    EXPECT_FALSE(other.Load("gibt-es-nicht"));
    EXPECT_EQ(other.QueryValue("FileVersion"), "");
    own.Free();
    EXPECT_EQ(own.QueryValue("FileVersion"), "");

    FileVersionReader sh("/bin/sh");
    // Starting each part at 9 makes the zero sum prove all four were overwritten.
    WORD a = 9, b = 9, c = 9, d = 9;
    EXPECT_TRUE(sh.GetFileVersion(a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0);
    // The buffer is prefilled so an empty result shows it was actually written.
    char buf[16] = "xxxxxxxxxxxxxxx";
    EXPECT_TRUE(sh.GetProductName(buf, sizeof buf));
    EXPECT_STREQ(buf, "");

    FileVersionReader self("/proc/self/exe");
    EXPECT_TRUE(self.GetProductVersion(a, b, c, d));
    EXPECT_EQ(a, PELMORA_VERSION_MAJOR);
    EXPECT_EQ(b, PELMORA_VERSION_MINOR);
    // a buffer receives at most size - 1 characters; no buffer is refused
    char small[4];
    EXPECT_TRUE(self.GetProductName(small, sizeof small));
    EXPECT_STREQ(small, std::string(PELMORA_PRODUCT_NAME).substr(0, 3).c_str());
    EXPECT_FALSE(self.GetProductName(nullptr, 10));
    EXPECT_FALSE(self.GetProductName(small, 0));
    // The extra byte holds the terminator beside kTextMax characters.
    char full[FileVersionReader::kTextMax + 1];
    EXPECT_TRUE(self.GetProductName(full, sizeof full));
    EXPECT_STREQ(full, PELMORA_PRODUCT_NAME);
}
