/*
 * Tests CRegistryValue against a file store at registry::StorePath(), which holds INI-like
 * sections named "[ROOT\key]" with name=value lines. The fixture deletes the store before and
 * after each test, so no test sees another's file. Covered are the split of a path into key and
 * value name, the default for a missing value with a retry on the next Get, caching unless a value
 * is to be read every time, case-insensitive names, separate roots, rejection of a store others
 * can change, built-in answers that a store entry overrides, and environment expansion for values
 * marked "expand:".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/CRegistryValue.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

const char* kBuildNumber = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentBuildNumber";
// The trailing backslash leaves an empty value name, which the store writes as @.
const char* kExcel = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe\\";
const char* kValidator = "Software\\Altova\\AltovaXML\\LastStates\\LastDirectory";

class RegistryValueTest : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(Store()); }
    void TearDown() override { fs::remove(Store()); }

    static std::string Store() { return registry::StorePath().str(); }
    static void WriteStore(const std::string& text) {
        testenv::WriteFile(Store(), text);
        // Mode 0600 is needed because a store that is writable by the group or owned by someone
        // else is ignored.
        chmod(Store().c_str(), 0600);
    }
};

}  // namespace

TEST_F(RegistryValueTest, SplitsThePathIntoKeyAndValueName) {
    struct Case {
        const char* path;
        const char* key;
        const char* name;
    } cases[] = {
        {kBuildNumber, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber"},
        {kExcel, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe", ""},
        {"\\\\Software\\X \\Name  ", "Software\\X", "Name"},
        {"NameOnly", "", "NameOnly"},
        {"\\NameOnly", "", "NameOnly"},
        {"", "", ""},
        {"\\\\", "", ""},
    };
    // Leading backslashes are dropped and blanks around each part are trimmed, so "X " becomes
    // "X". A path without a backslash has an empty key. The constructor takes the path, the
    // default, the read-every-time flag and the root.
    for (const auto& c : cases) {
        CRegistryValue v(c.path, "default", false, HKEY_CURRENT_USER);
        EXPECT_EQ(v.GetKeyPath(), c.key) << c.path;
        EXPECT_EQ(v.GetValueName(), c.name) << c.path;
    }
}

TEST_F(RegistryValueTest, MissingValueGivesTheDefaultAndIsTriedAgain) {
    CRegistryValue v("Software\\Pelmora Test\\Farbe", "blau", false, HKEY_CURRENT_USER);
    EXPECT_FALSE(v.HasBeenRead());
    EXPECT_EQ(v.Get(), "blau");
    // the store is created for the user alone on first use
    struct stat st;
    // The first Get creates the store, with mode 0600.
    ASSERT_EQ(stat(Store().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // names compare without regard to case; the value appears later and is found
    WriteStore("[hkey_current_user\\software\\pelmora test]\r\nFARBE = rot\r\n");
    EXPECT_EQ(v.Get(), "rot");
    EXPECT_TRUE(v.HasBeenRead());
    // once read, it is kept ...
    WriteStore("[HKEY_CURRENT_USER\\Software\\Pelmora Test]\nFarbe=gelb\n");
    // Get returns the value it cached, while Read goes to the store again.
    EXPECT_EQ(v.Get(), "rot");
    EXPECT_EQ(v.Read(), "gelb");
    // ... unless it is to be read every time
    CRegistryValue fresh("Software\\Pelmora Test\\Farbe", "blau", true, HKEY_CURRENT_USER);
    EXPECT_EQ(fresh.Get(), "gelb");
    WriteStore("[HKEY_CURRENT_USER\\Software\\Pelmora Test]\nFarbe=gr\xFCn\n");
    // The non-ASCII byte comes back exactly as written.
    EXPECT_EQ(fresh.Get(), "gr\xFCn");
    // another root is another key
    CRegistryValue machine("Software\\Pelmora Test\\Farbe", "keine", false, HKEY_LOCAL_MACHINE);
    // The HKEY_CURRENT_USER section does not answer for HKEY_LOCAL_MACHINE.
    EXPECT_EQ(machine.Get(), "keine");
}

TEST_F(RegistryValueTest, AStoreOthersCanChangeIsIgnored) {
    WriteStore("[HKEY_CURRENT_USER\\Software\\Altova\\AltovaXML\\LastStates]\nLastDirectory=/tmp/evil\n");
    // With group write permission the store is not used, so the default comes back.
    chmod(Store().c_str(), 0620);
    CRegistryValue groupWritable(kValidator, "defaultvalue", false, HKEY_CURRENT_USER);
    EXPECT_NE(groupWritable.Get(), "/tmp/evil");
    chmod(Store().c_str(), 0600);
    if (geteuid() == 0) {  // only root can give the file away
        ASSERT_EQ(chown(Store().c_str(), 12345, 12345), 0);
        CRegistryValue foreign(kValidator, "defaultvalue", false, HKEY_CURRENT_USER);
        EXPECT_NE(foreign.Get(), "/tmp/evil");
        // The owner is given back to root, since the test runs as root here, so the last check
        // reads the store again.
        ASSERT_EQ(chown(Store().c_str(), 0, 0), 0);
    }
    CRegistryValue own(kValidator, "defaultvalue", false, HKEY_CURRENT_USER);
    EXPECT_EQ(own.Get(), "/tmp/evil");
}

TEST_F(RegistryValueTest, BuiltInAnswersAndTheStoreBeforeThem) {
    // This path has no built-in answer, so without a store entry the default comes back.
    EXPECT_EQ(CRegistryValue(kBuildNumber, "nicht da", false, HKEY_LOCAL_MACHINE).Get(), "nicht da");
    // the Excel formats are written by this program itself
    EXPECT_EQ(CRegistryValue(kExcel, "", false, HKEY_LOCAL_MACHINE).Get(),
              fs::read_symlink("/proc/self/exe").string().c_str());
    EXPECT_EQ(CRegistryValue(kExcel, "", false, HKEY_CURRENT_USER).Get(), "");

    // the validator's folder is where xmllint is installed, else missing
    std::string bin = testenv::MakeTempDir("bin");
    testenv::WriteFile(bin + "/xmllint", "#!/bin/sh\n");
    fs::permissions(bin + "/xmllint", fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    // The answer is the directory on PATH that holds an executable xmllint. If no such directory
    // exists, the default comes back.
    EXPECT_EQ(CRegistryValue(kValidator, "defaultvalue", false, HKEY_CURRENT_USER).Get(), bin.c_str());
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(CRegistryValue(kValidator, "defaultvalue", false, HKEY_CURRENT_USER).Get(), "defaultvalue");
    setenv("PATH", oldPath.c_str(), 1);

    // an entry in the store wins over the built-in answer; @ is the default value
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
        "CurrentBuildNumber=22631\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe]\n"
        "@=\n");
    // The one-argument form finds the HKEY_LOCAL_MACHINE section, so that root is the default.
    EXPECT_EQ(CRegistryValue(kBuildNumber).Get(), "22631");
    // An empty stored value counts as present and beats both the built-in answer and the default.
    EXPECT_EQ(CRegistryValue(kExcel, "nicht da").Get(), "");
}

TEST_F(RegistryValueTest, ExpandableValuesTakeTheEnvironment) {
    setenv("PELMORA_TEST_ROOT", "C:\\Windows", 1);
    setenv("PELMORA_TEST_LONG", std::string(20000, 'x').c_str(), 1);
    unsetenv("PELMORA_TEST_UNSET");
    WriteStore(
        "[HKEY_CURRENT_USER\\Software\\Pelmora Test]\n"
        "Expanded=expand:%PELMORA_TEST_ROOT%\\system32\n"
        "Plain=%PELMORA_TEST_ROOT%\\system32\n"
        "Unknown=expand:%PELMORA_TEST_UNSET%;100%%;50%\n"
        "Long=expand:a%PELMORA_TEST_LONG%b\n");
    struct Case {
        const char* name;
        std::string want;
    } cases[] = {
        {"Expanded", "C:\\Windows\\system32"},
        {"Plain", "%PELMORA_TEST_ROOT%\\system32"},
        {"Unknown", "%PELMORA_TEST_UNSET%;100%%;50%"},
        {"Long", "a" + std::string(CRegistryValue::kExpandBufferSize - 2, 'x')},
    };
    // Only values marked "expand:" are expanded. Unset variables and %% stay literal. The long
    // value is cut to kExpandBufferSize - 1 characters, the "a" plus kExpandBufferSize - 2 x's, so
    // the final "b" is lost.
    for (const auto& c : cases) {
        CRegistryValue v(CString("Software\\Pelmora Test\\") + c.name, "", false, HKEY_CURRENT_USER);
        EXPECT_EQ(v.Get(), c.want.c_str()) << c.name;
    }
    // Only the long variable is removed. PELMORA_TEST_ROOT stays set.
    unsetenv("PELMORA_TEST_LONG");
}
