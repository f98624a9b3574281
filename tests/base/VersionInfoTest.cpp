#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Version.h"
#include "base/VersionInfo.h"
#include "platform/Ansi.h"

namespace {

WindowsVersion Nt(DWORD major, DWORD minor, BYTE type = VER_NT_WORKSTATION, int build = 0, WORD suite = 0) {
    WindowsVersion v;
    v.major = major;
    v.minor = minor;
    v.productType = type;
    v.buildNumber = build;
    v.suiteMask = suite;
    return v;
}

}  // namespace

TEST(VersionInfo, WindowsNameTable) {
    const BYTE ws = VER_NT_WORKSTATION, server = 3;
    struct Case {
        WindowsVersion v;
        const char* name;  // followed by the bitness text and the service pack
    } cases[] = {
        {Nt(5, 0), "Windows 2000 ® "_ansi},
        {Nt(5, 1, server), "Windows XP ® "_ansi},
        {Nt(5, 2, ws), "Windows XP Professional ® "_ansi},
        {Nt(5, 2, server), "Windows Server 2003 ® "_ansi},
        {Nt(5, 2, ws, 0, VER_SUITE_WH_SERVER), "Windows Home Server ® "_ansi},
        {Nt(5, 2, server, 0, VER_SUITE_WH_SERVER), "Windows Home Server ® "_ansi},
        {Nt(5, 2, server, 0, VER_SUITE_WH_SERVER | 0x10), "Windows Server 2003 ® "_ansi},
        {Nt(6, 0, ws), "Windows Vista ® "_ansi},
        {Nt(6, 0, 2), "Windows Server 2008 ® "_ansi},
        {Nt(6, 1, ws), "Windows 7 ® "_ansi},
        {Nt(6, 1, server), "Windows Server 2008 R2 ® "_ansi},
        {Nt(6, 2, ws), "Windows 8 ® "_ansi},
        {Nt(6, 2, server), "Windows Server 2012 ® "_ansi},
        {Nt(6, 3, ws), "Windows 8.1 ® "_ansi},
        {Nt(6, 3, server), "Windows Server 2012 R2 ® "_ansi},
        {Nt(10, 0, ws, 22000), "Windows 11 ® "_ansi},
        {Nt(10, 0, ws, 21999), "Windows 10 ® "_ansi},
        {Nt(10, 0, server, 26100), "Windows Server ® "_ansi},
        {Nt(10, 0, server, 0), "Windows Server ® "_ansi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsVersionName(c.v, true), std::string(c.name) + "[64-Bit] ")
            << c.v.major << "." << c.v.minor << " type " << int(c.v.productType);
    }
    WindowsVersion sp = Nt(5, 1);
    sp.servicePack = "Service Pack 3";
    EXPECT_EQ(WindowsVersionName(sp, false), std::string("Windows XP ® "_ansi) + "[32-Bit] Service Pack 3");
    // not in the table: the numbers, the bitness and the (empty) service pack
    EXPECT_EQ(WindowsVersionName(Nt(6, 4, 1), true), "Unbekanntes Windows (V6.4,1) [64-Bit]  ");
    EXPECT_EQ(WindowsVersionName(Nt(11, 0, 3), true), "Unbekanntes Windows (V11.0,3) [64-Bit]  ");
}

TEST(VersionInfo, WindowsNameWithoutExtendedInformation) {
    struct Case {
        bool nt;
        DWORD major, minor;
        std::string name;
    } cases[] = {
        {true, 3, 51, std::string("Windows NT 3.51 ® "_ansi) + "[32-Bit] "},
        {true, 4, 0, std::string("Windows NT 4.0 ® "_ansi) + "[32-Bit] "},
        {true, 5, 0, "Unbekanntes Windows "},
        {false, 3, 10, "Windows 3.1 ® "_ansi},
        {false, 4, 0, std::string("Windows 95 ® "_ansi) + "[32-Bit] "},
        {false, 4, 10, std::string("Windows 98 ® "_ansi) + "[32-Bit] "},
        {false, 4, 90, std::string("Windows Millenium ® "_ansi) + "[32-Bit] "},
        {false, 4, 20, "Unbekanntes Windows "},
    };
    for (const Case& c : cases) {
        WindowsVersion v = Nt(c.major, c.minor);
        v.extended = false;
        v.ntPlatform = c.nt;
        EXPECT_EQ(WindowsVersionName(v, false), c.name) << c.major << "." << c.minor;
    }
}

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
    for (const Case& c : cases) EXPECT_EQ(LinuxVersionName(c.osRelease, "6.1.0-18-amd64", true), c.name) << c.osRelease;

    CString running = CVersionInfo::GetWindowsVersionName();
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
    EXPECT_FALSE(other.Load("/bin/sh"));
    EXPECT_FALSE(other.Load("gibt-es-nicht"));
    EXPECT_EQ(other.QueryValue("FileVersion"), "");
    own.Free();
    EXPECT_EQ(own.QueryValue("FileVersion"), "");

    FileVersionReader sh("/bin/sh");
    WORD a = 9, b = 9, c = 9, d = 9;
    EXPECT_TRUE(sh.GetFileVersion(a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0);
    VS_FIXEDFILEINFO fixed;
    EXPECT_FALSE(sh.GetFixedFileInfo(fixed));
    char buf[16] = "xxxxxxxxxxxxxxx";
    EXPECT_TRUE(sh.GetProductName(buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(sh.QueryStringValue("ProductName", buf));

    FileVersionReader self("/proc/self/exe");
    EXPECT_TRUE(self.GetProductVersion(a, b, c, d));
    EXPECT_EQ(a, PELMORA_VERSION_MAJOR);
    EXPECT_EQ(b, PELMORA_VERSION_MINOR);
    EXPECT_TRUE(self.GetFixedFileInfo(fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // a buffer receives at most size - 1 characters; no buffer is refused
    char small[4];
    EXPECT_TRUE(self.GetProductName(small, sizeof small));
    EXPECT_STREQ(small, std::string(PELMORA_PRODUCT_NAME).substr(0, 3).c_str());
    EXPECT_FALSE(self.GetProductName(nullptr, 10));
    EXPECT_FALSE(self.GetProductName(small, 0));
    char full[FileVersionReader::kTextMax + 1];
    EXPECT_TRUE(self.QueryStringValue("ProductName", full));
    EXPECT_STREQ(full, PELMORA_PRODUCT_NAME);
    EXPECT_FALSE(self.QueryStringValue("CompanyName", full));
    EXPECT_STREQ(full, "");
}
