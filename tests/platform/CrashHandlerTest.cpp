#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <vector>

#include "platform/Checkpoint.h"
#include "platform/CrashHandler.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// 10 December 2026, 23:45:31 UTC
constexpr int64_t kCrashTime = 1796946331;

volatile uintptr_t g_address;

void ReadNull() {
    g_address = 0;
    volatile int v = *reinterpret_cast<volatile int*>(g_address);
    (void)v;
}

void WriteLow() {
    g_address = 0x10;
    *reinterpret_cast<volatile int*>(g_address) = 1;
}

void DivideByZero() {
    volatile int zero = 0, seven = 7;
    volatile int v = seven / zero;
    (void)v;
}

// An exception that leaves a noexcept function ends in std::terminate.
#pragma GCC diagnostic push
#ifdef __clang__
#pragma GCC diagnostic ignored "-Wexceptions"
#else
#pragma GCC diagnostic ignored "-Wterminate"
#endif
[[noreturn]] void ThrowUncaught() noexcept { throw std::runtime_error("nobody catches this"); }
#pragma GCC diagnostic pop

std::string ExePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

crash::Setup MakeSetup(const std::string& folder) {
    crash::Setup s;
    s.folder = folder;
    s.place = "ExceptionAttacher - AfxWinMain";
    s.osName = "Testsystem 1.0 [64-Bit] ";
    s.userName = "tester";
    s.product = "Pelmora";
    s.fileVersion[0] = 3;
    s.fileVersion[1] = 1;
    return s;
}

// The report's time fixed at kCrashTime, UTC.
crash::Setup AtCrashTime(crash::Setup s) {
    s.fixedClock = true;
    s.fixedTime = kCrashTime;
    s.fixedUtcOffset = 0;
    return s;
}

// What runs in the child: no core file, arm the guard, set a step number, fault.
void CrashIn(const std::string& folder, void (*fault)()) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    crash::Install(AtCrashTime(MakeSetup(folder)));
    SetCheckpoint(4711);
    fault();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct Record {
    uint32_t type;
    std::string payload;
};

std::vector<Record> ParseDump(const std::string& dump) {
    std::vector<Record> out;
    if (dump.size() < 16 || dump.compare(0, 8, "PELMDUMP") != 0) return out;
    size_t at = 16;
    while (at + 8 <= dump.size()) {
        uint32_t h[2];
        std::memcpy(h, dump.data() + at, 8);
        at += 8;
        if (at + h[1] > dump.size()) break;
        out.push_back({h[0], dump.substr(at, h[1])});
        at += h[1];
        if (h[0] == 0) break;
    }
    return out;
}

template <class T>
T At(const std::string& s, size_t offset) {
    T v{};
    std::memcpy(&v, s.data() + offset, sizeof v);
    return v;
}

// Every line of a crash log is one of the lines the log has always had: the
// readers of these logs know no others.
void ExpectOnlyLogLines(const std::string& log) {
    static const std::regex kLines(
        "Exception handler called in .*\\."
        "|Error occurred at [0-9/]+ [0-9:]+\\."
        "|.*, run by .*\\."
        "|Operating system:  .*\\."
        "|[0-9]+ processor\\(s\\), type [0-9]+\\."
        "|[0-9]+% memory in use\\."
        "|[0-9]+ MBytes (physical memory|paging file|user address space)( free)?\\."
        "|(Read from|Write to) location [0-9a-f]{8} caused an access violation\\."
        "|Context:|64-BIT|Module [0-9]+|/.*"
        "|Image Base: 0x[0-9a-f]{8}  Image Size: 0x[0-9a-f]{8}"
        "|Checksum:   0x[0-9a-f]{8}  Time Stamp: 0x[0-9a-f]{8}"
        "|File Size:  [0-9 ]{10,}  File Time:  [0-9/: ]*"
        "|Version Information:"
        "|   (Company|Product):    .*|   FileDesc:   .*"
        "|   (FileVer|ProdVer):    [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"
        "|===== \\[end of FEHLER_LOG\\.TXT\\] ====="
        "|");
    size_t begin = 0;
    for (size_t end; (end = log.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
        std::string line = log.substr(begin, end - begin);
        EXPECT_TRUE(std::regex_match(line, kLines)) << "unexpected log line: " << line;
    }
}

}  // namespace

TEST(CrashHandlerDeathTest, FaultWritesLogDumpAndStampedCopies) {
    struct Case {
        const char* name;
        void (*fault)();
        int signal;
        const char* violation;  // the access-violation line, "" for none
    } cases[] = {
        {"read at 0", ReadNull, SIGSEGV, "Read from location 00000000 caused an access violation.\r\n"},
#if defined(__x86_64__)
        {"write at 0x10", WriteLow, SIGSEGV, "Write to location 00000010 caused an access violation.\r\n"},
        {"division by zero", DivideByZero, SIGFPE, ""},
#endif
        {"uncaught exception", [] { ThrowUncaught(); }, SIGABRT, ""},
    };
    const std::string exe = ExePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = testenv::MakeTempDir("crash");
        EXPECT_EXIT(CrashIn(dir, c.fault), ::testing::KilledBySignal(c.signal), "");

        for (const char* name :
             {"FEHLER_LOG.TXT", "FEHLER.DMP", "FEHLER_LOG_261210_2345.TXT", "FEHLER_261210_2345.DMP"}) {
            struct stat st {};
            ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        }
        const std::string log = testenv::ReadFile(dir + "/FEHLER_LOG.TXT");
        const std::string dump = testenv::ReadFile(dir + "/FEHLER.DMP");
        EXPECT_EQ(log, testenv::ReadFile(dir + "/FEHLER_LOG_261210_2345.TXT"));
        EXPECT_EQ(dump, testenv::ReadFile(dir + "/FEHLER_261210_2345.DMP"));

        // the log's lines in their order
        const std::string head =
            "Exception handler called in ExceptionAttacher - AfxWinMain.\r\n"
            "Error occurred at 12/10/2026 23:45:30.\r\n" +
            exe +
            ", run by tester.\r\n"
            "Operating system:  Testsystem 1.0 [64-Bit] .\r\n";
        EXPECT_EQ(log.substr(0, head.size()), head);
        size_t memory = log.find("% memory in use.\r\n");
        size_t context = log.find("\r\nContext:\r\n64-BIT\r\nModule 1\r\n" + exe + "\r\n");
        ASSERT_NE(memory, std::string::npos);
        ASSERT_NE(context, std::string::npos);
        EXPECT_LT(log.find(" processor(s), type 62.\r\n"), memory);
        EXPECT_LT(memory, log.find(" MBytes user address space free.\r\n"));
        if (*c.violation) {
            size_t violation = log.find(c.violation);
            EXPECT_LT(log.find("MBytes user address space free.\r\n"), violation);
            EXPECT_LT(violation, context);
        } else {
            EXPECT_EQ(log.find("caused an access violation"), std::string::npos);
        }
        const std::string tail = "\r\n===== [end of FEHLER_LOG.TXT] =====\r\n";
        ASSERT_GT(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
        EXPECT_EQ(Count(log, "\n"), Count(log, "\r\n")) << "every line ends with CR LF";
        ExpectOnlyLogLines(log);
        // the last module entry ends with its empty line, right before the end marker
        EXPECT_TRUE(std::regex_search(log, std::regex("\r\n   ProdVer:    [0-9.]+\r\n\r\n\r\n===== \\[end of ")));

        // every image once: the program itself (with its version) and the C library
        EXPECT_EQ(Count(log, "\r\n" + exe + "\r\n"), 1);
        EXPECT_NE(log.find("   Product:    Pelmora\r\n   FileDesc:   \r\n   FileVer:    3.1.0.0\r\n"),
                  std::string::npos);
        EXPECT_EQ(Count(log, "/libc.so.6\r\n"), 1);
        EXPECT_NE(log.find("Checksum:   0x00000000  Time Stamp: 0x00000000\r\n"), std::string::npos);

        // the dump: signal, step number, registers, stack, memory map, end
        std::vector<Record> records = ParseDump(dump);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(At<uint32_t>(dump, 8), 1u);
        EXPECT_EQ(records.front().type, 1u);
        ASSERT_EQ(records.front().payload.size(), 40u);
        EXPECT_EQ(At<int32_t>(records.front().payload, 0), c.signal);
        EXPECT_EQ(At<int32_t>(records.front().payload, 12), 4711);
        EXPECT_EQ(At<int64_t>(records.front().payload, 32), kCrashTime);
        if (c.fault == WriteLow) {
            EXPECT_EQ(At<uint64_t>(records.front().payload, 16), 0x10u);
        }
        std::vector<uint32_t> types;
        for (const Record& r : records) types.push_back(r.type);
        EXPECT_EQ(types, (std::vector<uint32_t>{1, 2, 3, 4, 0}));
#if defined(__x86_64__)
        ASSERT_EQ(records[1].payload.size(), 8u + 23 * 8);
        EXPECT_EQ(At<uint32_t>(records[1].payload, 0), 62u);
        uint64_t rsp = At<uint64_t>(records[1].payload, 8 + 15 * 8);
        EXPECT_EQ(At<uint64_t>(records[2].payload, 0), rsp - 128);
        EXPECT_GT(records[2].payload.size(), 8u + 128);
#endif
        EXPECT_NE(records[3].payload.find(exe), std::string::npos);
    }
}

// The environment a process starts with lies at the top of its main stack,
// above the frames of main. The dump keeps the registers and the stack around
// the fault and up through the callers, but none of the environment, which
// goes out with every mailed report.
namespace {

const char kEnvMarkerName[] = "PELMORA_CRASH_MARKER";
const char kEnvFolderName[] = "PELMORA_CRASH_FOLDER";
const char kInnerMark[] = "innere-Markierung-4c1d";
const char kOuterMark[] = "aeussere-Markierung-8e2b";

[[gnu::noinline]] void FaultBelowAMark() {
    volatile char mark[sizeof kInnerMark];
    for (size_t i = 0; i < sizeof mark; ++i) mark[i] = kInnerMark[i];
    ReadNull();
    (void)mark[0];
}

[[gnu::noinline]] void CrashUnderAMark(const std::string& folder) {
    volatile char mark[sizeof kOuterMark];
    for (size_t i = 0; i < sizeof mark; ++i) mark[i] = kOuterMark[i];
    CrashIn(folder, FaultBelowAMark);
    (void)mark[0];
}

}  // namespace

TEST(CrashHandlerDeathTest, DumpHoldsTheStackButNotTheEnvironment) {
    // The child starts anew from the program file, so the marker is in the
    // environment it starts with, where the system puts it. It runs this test
    // again up to the crash and finds the marker and the folder there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv(kEnvMarkerName)) {
        const std::string dir = testenv::MakeTempDir("environment");
        setenv(kEnvFolderName, dir.c_str(), 1);
        setenv(kEnvMarkerName, testenv::Numbered("Umgebungswert-nicht-in-den-Bericht-", getpid()).c_str(), 1);
        // the child's own temporary folders go below this process's, which
        // removes them (a child killed by its signal removes nothing)
        setenv("TMPDIR", dir.c_str(), 1);
    }
    const std::string dir = std::getenv(kEnvFolderName);
    const std::string marker = std::getenv(kEnvMarkerName);
    EXPECT_EXIT(CrashUnderAMark(dir), ::testing::KilledBySignal(SIGSEGV), "");
    unsetenv(kEnvMarkerName);
    unsetenv(kEnvFolderName);
    unsetenv("TMPDIR");

    const std::string dump = testenv::ReadFile(dir + "/FEHLER.DMP");
    std::vector<Record> records = ParseDump(dump);
    std::vector<uint32_t> types;
    for (const Record& r : records) types.push_back(r.type);
    ASSERT_EQ(types, (std::vector<uint32_t>{1, 2, 3, 4, 0}));
    const std::string& stack = records[2].payload;
#if defined(__x86_64__)
    EXPECT_EQ(At<uint64_t>(stack, 0), At<uint64_t>(records[1].payload, 8 + 15 * 8) - 128);
#endif
    // the faulting function's frame and its caller's
    EXPECT_NE(stack.find(kInnerMark), std::string::npos);
    EXPECT_NE(stack.find(kOuterMark), std::string::npos);
    // no variable of the environment, neither its value nor the ones every
    // process has
    for (const std::string& file : {dump, testenv::ReadFile(dir + "/FEHLER_261210_2345.DMP")}) {
        EXPECT_EQ(file.find(marker), std::string::npos);
        EXPECT_EQ(file.find(kEnvMarkerName), std::string::npos);
        EXPECT_EQ(file.find("TMPDIR="), std::string::npos);
    }
    EXPECT_EQ(testenv::ReadFile(dir + "/FEHLER_LOG.TXT").find(marker), std::string::npos);
}

// A SIGSEGV that a process sends (kill -SEGV, raise) is no access violation:
// its siginfo holds the sender's process id where a fault has its address.
TEST(CrashHandlerDeathTest, SentSegvIsNoAccessViolation) {
    struct Case {
        const char* name;
        void (*send)();
    } cases[] = {
        {"kill from another process",
         [] {
             pid_t self = getpid();
             if (fork() == 0) {
                 kill(self, SIGSEGV);
                 _exit(0);
             }
             for (;;) pause();
         }},
        {"raise", [] { raise(SIGSEGV); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = testenv::MakeTempDir("sent");
        EXPECT_EXIT(CrashIn(dir, c.send), ::testing::KilledBySignal(SIGSEGV), "");
        const std::string log = testenv::ReadFile(dir + "/FEHLER_LOG.TXT");
        ASSERT_NE(log.find("\r\nContext:\r\n"), std::string::npos);
        EXPECT_EQ(log.find("caused an access violation"), std::string::npos) << log.substr(0, 600);
        ExpectOnlyLogLines(log);
        std::vector<Record> records = ParseDump(testenv::ReadFile(dir + "/FEHLER.DMP"));
        ASSERT_FALSE(records.empty());
        EXPECT_LE(At<int32_t>(records.front().payload, 4), 0);     // si_code: sent, not a fault
        EXPECT_EQ(At<uint64_t>(records.front().payload, 16), 0u);  // no fault address
    }
}

TEST(CrashHandlerDeathTest, SecondFaultWritesNothing) {
    const std::string dir = testenv::MakeTempDir("crash2");
    // the first report, then a real fault
    auto secondOnly = [](const std::string& folder) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        crash::Install(AtCrashTime(MakeSetup(folder)));
        crash::ReportCrash(SIGSEGV, nullptr, nullptr);
        if (!fs::exists(folder + "/FEHLER_LOG.TXT") || !fs::exists(folder + "/FEHLER_261210_2345.DMP")) _exit(3);
        for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        ReadNull();
    };
    EXPECT_EXIT(secondOnly(dir), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CrashHandlerDeathTest, MissingFolderGivesNoReport) {
    const std::string dir = testenv::MakeTempDir("crash3") + "/not-there";
    EXPECT_EXIT(CrashIn(dir, ReadNull), ::testing::KilledBySignal(SIGSEGV), "Error creating exception report");
    EXPECT_FALSE(fs::exists(dir));
}

TEST(CrashHandler, LongReportIsWrittenCompletelyAndInOrder) {
    const std::string path = testenv::MakeTempDir("report") + "/log";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    crash::detail::ReportBuffer buffer(fd);
    const std::string filler(600, 'x');
    for (int i = 0; i < 40; ++i) {  // 24 KB: the buffer is emptied several times
        buffer.Printf("%04d %s|%-6d|%05d|%x\r\n", i, filler.c_str(), -i, i, unsigned(i * 4099));
        char tail[64];
        std::snprintf(tail, sizeof tail, "|%-6d|%05d|%x\r\n", -i, i, unsigned(i * 4099));
        char num[8];
        std::snprintf(num, sizeof num, "%04d ", i);
        expected += num + filler + tail;
    }
    // one call adds at most 1,024 characters
    const std::string huge(3000, 'y');
    buffer.Printf("%s", huge.c_str());
    expected += huge.substr(0, 1024);
    buffer.Flush();
    close(fd);
    EXPECT_EQ(testenv::ReadFile(path), expected);
}

TEST(CrashHandler, FileTimeUsesDosRange) {
    struct Case {
        int64_t local;
        const char* text;
    } cases[] = {
        {kCrashTime, "12/10/2026 23:45:30"},  // odd seconds go down to even
        {946684800, "1/1/2000 00:00:00"},
        {315532799, ""},  // 31 Dec 1979: before the DOS epoch
        {315532800, "1/1/1980 00:00:00"},
    };
    for (const Case& c : cases) {
        char buf[64];
        int len = crash::detail::FormatFileTime(buf, sizeof buf, c.local);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(len, int(std::strlen(c.text)));
    }
}
