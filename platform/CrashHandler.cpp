#include "platform/CrashHandler.h"

#include <elf.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/Checkpoint.h"

// glibc: the stack pointer at the start of the process (weak: a C library
// without it leaves the address null).
extern "C" void* __libc_stack_end __attribute__((weak));

// Everything below the Install section runs inside the signal handler: no
// allocation, no stdio, no locks; only system calls and our own code.

namespace crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathMax = PATH_MAX;

struct Prepared {
    char folder[kPathMax];
    char logPath[kPathMax];
    char dumpPath[kPathMax];
    char place[512];
    char programPath[kPathMax];
    char user[199];
    char osName[512];
    char company[199], product[199], fileDesc[199];
    unsigned fileVersion[4];
    unsigned productVersion[4];
    int processors;
    long utcOffset;
    bool fixedClock;
    int64_t fixedTime;
    // The lowest address of what the system put at the top of the main
    // thread's stack when the process started (arguments, environment,
    // auxiliary vector); 0 when unknown. The dump's stack ends below it.
    uint64_t startData;
};

Prepared g_prep;
std::atomic<int> g_armed{0};
std::atomic<int> g_reporter{0};  // thread id of the thread writing a report

alignas(16) char g_altStack[64 * 1024];

detail::ReportBuffer g_report;
char g_io[4096];  // file copies and /proc reads
char g_line[kPathMax + 256];

// Images already listed, by device and inode.
struct ImageId {
    unsigned long long dev;
    unsigned long long inode;
};
ImageId g_listed[512];
int g_listedCount;

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
constexpr uint64_t kUserAddressSpace = 1ULL << 47;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
constexpr uint64_t kUserAddressSpace = 1ULL << 48;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
constexpr uint64_t kUserAddressSpace = 3ULL << 30;
#else
constexpr unsigned kMachine = 0;
constexpr uint64_t kUserAddressSpace = uint64_t(UINTPTR_MAX) + 1;
#endif

// ---- small signal-safe helpers -----------------------------------------------

void CopyText(char* dst, size_t size, const char* src) {
    size_t i = 0;
    if (src)
        for (; src[i] && i + 1 < size; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

void AppendText(char* dst, size_t size, const char* src) {
    size_t n = std::strlen(dst);
    if (n < size) CopyText(dst + n, size - n, src);
}

bool WriteAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t w = write(fd, p, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        len -= size_t(w);
    }
    return true;
}

void DebugOutput(const char* text) { WriteAll(STDERR_FILENO, text, std::strlen(text)); }

// A new file of our own: never through a symbolic link, mode 0600 also when
// an older file of that name had another mode.
int CreateReportFile(const char* path) {
    int fd;
    do fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) fchmod(fd, 0600);
    return fd;
}

void CloseFile(int fd) {
    fsync(fd);
    close(fd);
}

bool CopyFile(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = CreateReportFile(to);
    bool ok = out >= 0;
    while (ok) {
        ssize_t r = read(in, g_io, sizeof g_io);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        ok = WriteAll(out, g_io, size_t(r));
    }
    close(in);
    if (out >= 0) CloseFile(out);
    return ok;
}

int64_t NowUtc() {
    if (g_prep.fixedClock) return g_prep.fixedTime;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

struct Civil {
    int year, month, day, hour, minute, second;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar.
Civil ToCivil(int64_t t) {
    int64_t days = t / 86400;
    int64_t rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    Civil c;
    c.year = int(y + (m <= 2));
    c.month = int(m);
    c.day = int(d);
    c.hour = int(rest / 3600);
    c.minute = int(rest / 60 % 60);
    c.second = int(rest % 60);
    return c;
}

// ---- the formatter -------------------------------------------------------------

struct Out {
    char* p;
    size_t cap;
    size_t len = 0;
    void put(char c) {
        if (len < cap) p[len] = c;
        ++len;
    }
};

void PutPadded(Out& out, const char* text, size_t n, int width, bool left, char pad) {
    int fill = width > int(n) ? width - int(n) : 0;
    if (!left) {
        // zero padding goes behind a minus sign
        if (pad == '0' && n > 0 && text[0] == '-') {
            out.put('-');
            ++text;
            --n;
        }
        while (fill-- > 0) out.put(pad);
    }
    for (size_t i = 0; i < n; ++i) out.put(text[i]);
    if (left)
        while (fill-- > 0) out.put(' ');
}

size_t FormatV(char* buf, size_t cap, const char* fmt, va_list ap) {
    Out out{buf, cap};
    for (const char* f = fmt; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        ++f;
        bool left = false;
        char pad = ' ';
        for (;; ++f) {
            if (*f == '-') left = true;
            else if (*f == '0') pad = '0';
            else break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        int longs = 0;
        while (*f == 'l') {
            ++longs;
            ++f;
        }
        char num[24];
        switch (*f) {
        case 'd':
        case 'u':
        case 'x': {
            unsigned long long v;
            bool neg = false;
            if (*f == 'd') {
                long long s = longs >= 2 ? va_arg(ap, long long) : longs == 1 ? va_arg(ap, long) : va_arg(ap, int);
                neg = s < 0;
                v = neg ? 0ULL - (unsigned long long)s : (unsigned long long)s;
            } else {
                v = longs >= 2   ? va_arg(ap, unsigned long long)
                    : longs == 1 ? va_arg(ap, unsigned long)
                                 : va_arg(ap, unsigned);
            }
            unsigned base = *f == 'x' ? 16 : 10;
            char rev[24];
            size_t n = 0;
            do {
                rev[n++] = "0123456789abcdef"[v % base];
                v /= base;
            } while (v);
            size_t k = 0;
            if (neg) num[k++] = '-';
            while (n) num[k++] = rev[--n];
            PutPadded(out, num, k, width, left, left ? ' ' : pad);
            break;
        }
        case 's': {
            const char* s = va_arg(ap, const char*);
            if (!s) s = "(null)";
            PutPadded(out, s, std::strlen(s), width, left, ' ');
            break;
        }
        case 'c':
            num[0] = char(va_arg(ap, int));
            PutPadded(out, num, 1, width, left, ' ');
            break;
        case '%': out.put('%'); break;
        case '\0': return out.len < cap ? out.len : cap;
        default:
            out.put('%');
            out.put(*f);
            break;
        }
    }
    return out.len < cap ? out.len : cap;
}

size_t Format(char* buf, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
size_t Format(char* buf, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = FormatV(buf, cap > 0 ? cap - 1 : 0, fmt, ap);
    va_end(ap);
    if (cap > 0) buf[n] = '\0';
    return n;
}

// ---- reading /proc without allocating ------------------------------------------

// Reads a whole small file into g_io; returns its length (0 on failure).
size_t ReadSmallFile(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t len = 0;
    while (len + 1 < sizeof g_io) {
        ssize_t r = read(fd, g_io + len, sizeof g_io - 1 - len);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        len += size_t(r);
    }
    close(fd);
    g_io[len] = '\0';
    return len;
}

// The number after "key:" in the text of g_io (kB in /proc/meminfo); 0 when missing.
uint64_t FieldOf(const char* key) {
    size_t klen = std::strlen(key);
    for (const char* p = g_io; *p;) {
        if (std::strncmp(p, key, klen) == 0 && p[klen] == ':') {
            p += klen + 1;
            while (*p == ' ' || *p == '\t') ++p;
            uint64_t v = 0;
            while (*p >= '0' && *p <= '9') v = v * 10 + uint64_t(*p++ - '0');
            return v;
        }
        while (*p && *p != '\n') ++p;
        if (*p) ++p;
    }
    return 0;
}

// Line-by-line reader over a descriptor with a fixed buffer.
class LineReader {
public:
    void Reset(int fd) {
        m_fd = fd;
        m_pos = m_len = 0;
    }
    // The next line without its '\n' in line (cut at size - 1); false at the end.
    bool Next(char* line, size_t size) {
        size_t n = 0;
        bool any = false;
        for (;;) {
            if (m_pos == m_len) {
                ssize_t r;
                do r = read(m_fd, m_buf, sizeof m_buf);
                while (r < 0 && errno == EINTR);
                if (r <= 0) {
                    line[n] = '\0';
                    return any;
                }
                m_len = size_t(r);
                m_pos = 0;
            }
            any = true;
            char c = m_buf[m_pos++];
            if (c == '\n') break;
            if (n + 1 < size) line[n++] = c;
        }
        line[n] = '\0';
        return true;
    }

private:
    int m_fd = -1;
    char m_buf[4096];
    size_t m_pos = 0, m_len = 0;
};

LineReader g_maps;

uint64_t ParseHex(const char*& p) {
    uint64_t v = 0;
    for (;; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') v = v * 16 + uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f') v = v * 16 + uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = v * 16 + uint64_t(c - 'A' + 10);
        else return v;
    }
}

uint64_t ParseDec(const char*& p) {
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + uint64_t(*p++ - '0');
    return v;
}

// One line of /proc/self/maps.
struct MapLine {
    uint64_t start = 0, end = 0, offset = 0;
    unsigned long long dev = 0, inode = 0;
    bool readable = false;
    const char* path = "";  // points into the line; "" for anonymous mappings
};

bool ParseMapLine(const char* line, MapLine& m) {
    const char* p = line;
    m.start = ParseHex(p);
    if (*p++ != '-') return false;
    m.end = ParseHex(p);
    if (*p++ != ' ') return false;
    m.readable = *p == 'r';
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    m.offset = ParseHex(p);
    while (*p == ' ') ++p;
    uint64_t major = ParseHex(p);
    if (*p == ':') ++p;
    uint64_t minor = ParseHex(p);
    m.dev = (major << 32) | minor;
    while (*p == ' ') ++p;
    m.inode = ParseDec(p);
    while (*p == ' ') ++p;
    m.path = p;
    return true;
}

// ---- the log -------------------------------------------------------------------

void WriteSystemSummary(detail::ReportBuffer& r) {
    r.Printf("%d processor(s), type %d.\r\n", g_prep.processors, int(kMachine));

    // Physical memory is MemTotal/MemAvailable; the "paging file" is physical
    // memory plus swap; the user address space is the machine's user half,
    // its free part what this process has not mapped.
    uint64_t totalPhys = 0, availPhys = 0, swapTotal = 0, swapFree = 0, vmSize = 0;
    if (ReadSmallFile("/proc/meminfo")) {
        totalPhys = FieldOf("MemTotal") * 1024;
        availPhys = FieldOf("MemAvailable") * 1024;
        swapTotal = FieldOf("SwapTotal") * 1024;
        swapFree = FieldOf("SwapFree") * 1024;
    }
    if (ReadSmallFile("/proc/self/status")) vmSize = FieldOf("VmSize") * 1024;
    int load = totalPhys ? int((totalPhys - (availPhys < totalPhys ? availPhys : totalPhys)) * 100 / totalPhys) : 0;
    auto mb = [](uint64_t bytes) { return int((bytes + 1048575) / 1048576); };
    r.Printf("%d%% memory in use.\r\n", load);
    r.Printf("%d MBytes physical memory.\r\n", mb(totalPhys));
    r.Printf("%d MBytes physical memory free.\r\n", mb(availPhys));
    r.Printf("%d MBytes paging file.\r\n", mb(totalPhys + swapTotal));
    r.Printf("%d MBytes paging file free.\r\n", mb(availPhys + swapFree));
    r.Printf("%d MBytes user address space.\r\n", mb(kUserAddressSpace));
    r.Printf("%d MBytes user address space free.\r\n", mb(vmSize < kUserAddressSpace ? kUserAddressSpace - vmSize : 0));
}

// Was the faulting access a write? Only x86-64 tells (page-fault error code).
bool IsWriteFault(const void* context) {
#if defined(__x86_64__)
    if (context) return (static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
    return false;
}

struct ElfFacts {
    uint64_t imageBase = 0;
    uint64_t imageSize = 0;
};

bool ReadAt(int fd, uint64_t offset, void* buf, size_t len) {
    if (lseek(fd, off_t(offset), SEEK_SET) < 0) return false;
    size_t got = 0;
    while (got < len) {
        ssize_t r = read(fd, static_cast<char*>(buf) + got, len - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The ELF identification and the span of the loadable segments (the image's
// preferred base and size).
template <class Ehdr, class Phdr>
bool ReadElfSpan(int fd, ElfFacts& facts) {
    Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh)) return false;
    if (eh.e_phentsize != sizeof(Phdr)) return false;
    uint64_t lo = UINT64_MAX, hi = 0;
    for (unsigned i = 0; i < eh.e_phnum && i < 256; ++i) {
        Phdr ph;
        if (!ReadAt(fd, eh.e_phoff + uint64_t(i) * sizeof(Phdr), &ph, sizeof ph)) return false;
        if (ph.p_type != PT_LOAD) continue;
        uint64_t align = ph.p_align > 1 ? ph.p_align : 1;
        uint64_t start = ph.p_vaddr & ~(align - 1);
        if (start < lo) lo = start;
        if (ph.p_vaddr + ph.p_memsz > hi) hi = ph.p_vaddr + ph.p_memsz;
    }
    if (lo == UINT64_MAX) lo = hi = 0;
    facts.imageBase = lo;
    facts.imageSize = (hi - lo + 4095) & ~uint64_t(4095);
    return true;
}

// One module entry; false (nothing written) when the file is no ELF image or
// cannot be read.
bool WriteModuleEntry(detail::ReportBuffer& r, const char* path, int number) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char ident[EI_NIDENT];
    ElfFacts facts;
    bool ok = ReadAt(fd, 0, ident, sizeof ident) && std::memcmp(ident, ELFMAG, SELFMAG) == 0;
    if (ok) {
        if (ident[EI_CLASS] == ELFCLASS64) ok = ReadElfSpan<Elf64_Ehdr, Elf64_Phdr>(fd, facts);
        else if (ident[EI_CLASS] == ELFCLASS32) ok = ReadElfSpan<Elf32_Ehdr, Elf32_Phdr>(fd, facts);
        else ok = false;
    }
    struct stat st {};
    bool haveStat = ok && fstat(fd, &st) == 0;
    close(fd);
    if (!ok) return false;

    char fileTime[64] = "";
    if (haveStat) detail::FormatFileTime(fileTime, sizeof fileTime, int64_t(st.st_mtime) + g_prep.utcOffset);

    bool own = std::strcmp(path, g_prep.programPath) == 0;
    static const unsigned kNoVersion[4] = {0, 0, 0, 0};
    const unsigned* fv = own ? g_prep.fileVersion : kNoVersion;
    const unsigned* pv = own ? g_prep.productVersion : kNoVersion;

    r.Printf("Module %d\r\n", number);
    r.Printf("%s\r\n", path);
    r.Printf("Image Base: 0x%08x  Image Size: 0x%08x\r\n", unsigned(facts.imageBase & 0xFFFFFFFFu),
             unsigned(facts.imageSize & 0xFFFFFFFFu));
    // An ELF image has neither a header checksum nor a link time stamp: the
    // line stays, as every reader of the log expects it, with both fields 0.
    // Only the program's own image has version texts and numbers (from the
    // build); every other image shows empty texts and 0.0.0.0.
    r.Printf("Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", 0u, 0u);
    r.Printf("File Size:  %-10d  File Time:  %s\r\n", haveStat ? int(st.st_size) : 0, fileTime);
    r.Printf("Version Information:\r\n");
    r.Printf("   Company:    %s\r\n", own ? g_prep.company : "");
    r.Printf("   Product:    %s\r\n", own ? g_prep.product : "");
    r.Printf("   FileDesc:   %s\r\n", own ? g_prep.fileDesc : "");
    r.Printf("   FileVer:    %d.%d.%d.%d\r\n", int(fv[0]), int(fv[1]), int(fv[2]), int(fv[3]));
    r.Printf("   ProdVer:    %d.%d.%d.%d\r\n", int(pv[0]), int(pv[1]), int(pv[2]), int(pv[3]));
    r.Printf("\r\n");
    return true;
}

// Every mapped image once, in address order: the mapping of a file at offset 0
// marks where an image begins.
void ListLoadedModules(detail::ReportBuffer& r) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    g_maps.Reset(fd);
    g_listedCount = 0;
    int number = 1;
    while (g_maps.Next(g_line, sizeof g_line)) {
        MapLine m;
        if (!ParseMapLine(g_line, m) || m.offset != 0 || m.inode == 0 || m.path[0] != '/') continue;
        bool seen = false;
        for (int i = 0; i < g_listedCount && !seen; ++i)
            seen = g_listed[i].dev == m.dev && g_listed[i].inode == m.inode;
        if (seen) continue;
        if (WriteModuleEntry(r, m.path, number)) {
            ++number;
            if (g_listedCount < int(sizeof g_listed / sizeof g_listed[0])) g_listed[g_listedCount++] = {m.dev, m.inode};
        }
    }
    close(fd);
}

void WriteLog(int fd, int signal, const siginfo_t* info, const void* context, int64_t localNow) {
    detail::ReportBuffer& r = g_report;
    r.Reset(fd);
    char when[64];
    detail::FormatFileTime(when, sizeof when, localNow);
    r.Printf("Exception handler called in %s.\r\n", g_prep.place);
    r.Printf("Error occurred at %s.\r\n", when);
    r.Printf("%s, run by %s.\r\n", g_prep.programPath, g_prep.user);
    r.Printf("Operating system:  %s.\r\n", g_prep.osName);
    WriteSystemSummary(r);
    // Only a fault (si_code > 0) has an address: a SIGSEGV that a process sent
    // (kill, raise, sigqueue) carries the sender's process id in its place.
    if (signal == SIGSEGV && info && info->si_code > 0)
        r.Printf("%s location %08x caused an access violation.\r\n", IsWriteFault(context) ? "Write to" : "Read from",
                 unsigned(reinterpret_cast<uintptr_t>(info->si_addr) & 0xFFFFFFFFu));
    r.Printf("\r\nContext:\r\n");
    r.Printf("64-BIT\r\n");
    ListLoadedModules(r);
    r.Printf("\r\n===== [end of %s] =====\r\n", kLogName);
    r.Flush();
}

// ---- the dump ------------------------------------------------------------------

bool WriteRecordHeader(int fd, uint32_t type, uint32_t length) {
    uint32_t h[2] = {type, length};
    return WriteAll(fd, h, sizeof h);
}

uint64_t StackPointerOf(const void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return uint64_t(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

void WriteContextRecord(int fd, const void* context) {
    uint32_t count = 0;
    uint64_t regs[40];
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    for (int i = 0; i < NGREG; ++i) regs[count++] = uint64_t(uc->uc_mcontext.gregs[i]);
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    for (int i = 0; i < 31; ++i) regs[count++] = uc->uc_mcontext.regs[i];
    regs[count++] = uc->uc_mcontext.sp;
    regs[count++] = uc->uc_mcontext.pc;
    regs[count++] = uc->uc_mcontext.pstate;
#else
    (void)context;
#endif
    WriteRecordHeader(fd, 2, uint32_t(8 + count * 8));
    uint32_t head[2] = {kMachine, count};
    WriteAll(fd, head, sizeof head);
    WriteAll(fd, regs, count * 8);
}

void WriteStackRecord(int fd, uint64_t sp) {
    // the mapping that holds the stack pointer bounds what is read
    uint64_t lo = 0, hi = 0;
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        g_maps.Reset(maps);
        while (g_maps.Next(g_line, sizeof g_line)) {
            MapLine m;
            if (ParseMapLine(g_line, m) && m.readable && sp >= m.start && sp < m.end) {
                lo = m.start;
                hi = m.end;
                break;
            }
        }
        close(maps);
    }
    uint64_t first = sp, last = sp;
    if (hi > lo) {
        first = sp - 128 >= lo && sp >= 128 ? sp - 128 : lo;
        last = first + 64 * 1024 < hi ? first + 64 * 1024 : hi;
    }
    // The frames of main end where the process's start-up data begins: the
    // environment (HOME, DISPLAY, every variable) and the arguments stay out
    // of a file that is mailed.
    if (g_prep.startData > first && g_prep.startData < last) last = g_prep.startData;
    uint32_t len = uint32_t(last - first);
    WriteRecordHeader(fd, 3, 8 + len);
    WriteAll(fd, &first, sizeof first);
    // write() reads the memory itself: a page that went away gives EFAULT, not
    // a second fault; the record then is filled up with zeros.
    uint64_t done = 0;
    while (done < len) {
        ssize_t w = write(fd, reinterpret_cast<const void*>(first + done), len - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += uint64_t(w);
    }
    std::memset(g_io, 0, sizeof g_io);
    while (done < len) {
        size_t n = len - done < sizeof g_io ? size_t(len - done) : sizeof g_io;
        if (!WriteAll(fd, g_io, n)) break;
        done += n;
    }
}

void WriteMapsRecord(int fd) {
    off_t headerAt = lseek(fd, 0, SEEK_CUR);
    WriteRecordHeader(fd, 4, 0);
    uint32_t len = 0;
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        for (;;) {
            ssize_t r = read(maps, g_io, sizeof g_io);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0 || !WriteAll(fd, g_io, size_t(r))) break;
            len += uint32_t(r);
        }
        close(maps);
    }
    // the length is known only now
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (headerAt >= 0 && end >= 0 && lseek(fd, headerAt, SEEK_SET) >= 0) {
        WriteRecordHeader(fd, 4, len);
        lseek(fd, end, SEEK_SET);
    }
}

void WriteCrashDump(int fd, int signal, const siginfo_t* info, const void* context, int64_t utcNow) {
    const char magic[8] = {'P', 'E', 'L', 'M', 'D', 'U', 'M', 'P'};
    uint32_t head[2] = {1, 0x01020304};
    WriteAll(fd, magic, sizeof magic);
    WriteAll(fd, head, sizeof head);

    struct {
        int32_t signal, code, error, checkpoint;
        uint64_t address;
        int32_t pid, tid;
        int64_t time;
    } sig{};
    static_assert(sizeof sig == 40);
    sig.signal = signal;
    sig.code = info ? info->si_code : 0;
    sig.error = info ? info->si_errno : 0;
    sig.checkpoint = g_nCheckpoint.load(std::memory_order_relaxed);
    sig.address = info && info->si_code > 0 ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    sig.pid = int32_t(getpid());
    sig.tid = int32_t(gettid());
    sig.time = utcNow;
    WriteRecordHeader(fd, 1, sizeof sig);
    WriteAll(fd, &sig, sizeof sig);

    if (context) {
        WriteContextRecord(fd, context);
        WriteStackRecord(fd, StackPointerOf(context));
    }
    WriteMapsRecord(fd);
    WriteRecordHeader(fd, 0, 0);
}

// ---- the handler ---------------------------------------------------------------

void Handler(int signal, siginfo_t* info, void* context) {
    int savedErrno = errno;
    ReportCrash(signal, info, context);
    // End the process the way the signal would have without us.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    // A fault re-occurs when the handler returns; a signal that a process sent
    // (kill, raise, abort) is sent again and arrives once the handler is left.
    if (!info || info->si_code <= 0) raise(signal);
    errno = savedErrno;
}

}  // namespace

// ---- the report ------------------------------------------------------------------

void ReportCrash(int signal, const siginfo_t* info, const void* context) {
    int armed = 1;
    if (!g_armed.compare_exchange_strong(armed, 0)) {
        // Another thread may be writing the report: give it time to finish
        // before this thread's signal ends the process.
        int me = int(gettid());
        for (int i = 0; i < 500; ++i) {
            int writer = g_reporter.load();
            if (writer == 0 || writer == me) break;
            timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        return;
    }
    g_reporter.store(int(gettid()));

    int64_t utcNow = NowUtc();
    int64_t localNow = utcNow + g_prep.utcOffset;
    Civil c = ToCivil(localNow);
    char stamp[32];
    Format(stamp, sizeof stamp, "%02d%02d%02d_%02d%02d", c.year % 100, c.month, c.day, c.hour, c.minute);

    int fd = CreateReportFile(g_prep.logPath);
    if (fd < 0) {
        DebugOutput("Error creating exception report\r\n");
        g_reporter.store(0);
        return;
    }
    WriteLog(fd, signal, info, context, localNow);
    CloseFile(fd);
    char copy[kPathMax];
    Format(copy, sizeof copy, "%s/FEHLER_LOG_%s.TXT", g_prep.folder, stamp);
    CopyFile(g_prep.logPath, copy);

    fd = CreateReportFile(g_prep.dumpPath);
    if (fd >= 0) {
        WriteCrashDump(fd, signal, info, context, utcNow);
        CloseFile(fd);
        Format(copy, sizeof copy, "%s/FEHLER_%s.DMP", g_prep.folder, stamp);
        CopyFile(g_prep.dumpPath, copy);
    }
    DebugOutput("writing minidump\r\n");
    g_reporter.store(0);
}

// ---- preparation (ordinary code) -------------------------------------------------

namespace {

// The lowest address above the caller's frame that holds the start-up data of
// the process: glibc's mark of the stack pointer at the start (argc lies
// there, the argument and environment vectors and their strings above), and,
// should it be missing, the environment as it still lies on the stack.
// Environment strings set since (on the heap) lie below the stack and do not count.
uint64_t StartDataOfMainStack() {
    volatile char here = 0;
    const uint64_t above = uint64_t(reinterpret_cast<uintptr_t>(&here));
    uint64_t lowest = UINT64_MAX;
    auto take = [&](const void* p) {
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(p));
        if (a > above && a < lowest) lowest = a;
    };
    if (&__libc_stack_end) take(__libc_stack_end);
    if (environ) {
        take(environ);
        for (char** e = environ; *e; ++e) take(*e);
    }
    return lowest == UINT64_MAX ? 0 : lowest;
}

}  // namespace

bool Install(const Setup& setup) {
    Prepared& p = g_prep;
    CopyText(p.folder, sizeof p.folder, setup.folder.c_str());
    size_t n = std::strlen(p.folder);
    while (n > 1 && p.folder[n - 1] == '/') p.folder[--n] = '\0';
    CopyText(p.logPath, sizeof p.logPath, p.folder);
    AppendText(p.logPath, sizeof p.logPath, "/");
    AppendText(p.logPath, sizeof p.logPath, kLogName);
    CopyText(p.dumpPath, sizeof p.dumpPath, p.folder);
    AppendText(p.dumpPath, sizeof p.dumpPath, "/");
    AppendText(p.dumpPath, sizeof p.dumpPath, kDumpName);
    CopyText(p.place, sizeof p.place, setup.place.c_str());
    CopyText(p.osName, sizeof p.osName, setup.osName.c_str());
    CopyText(p.company, sizeof p.company, setup.company.c_str());
    CopyText(p.product, sizeof p.product, setup.product.c_str());
    CopyText(p.fileDesc, sizeof p.fileDesc, setup.fileDescription.c_str());
    for (int i = 0; i < 4; ++i) {
        p.fileVersion[i] = setup.fileVersion[i];
        p.productVersion[i] = setup.productVersion[i];
    }

    if (!setup.programPath.empty()) {
        CopyText(p.programPath, sizeof p.programPath, setup.programPath.c_str());
    } else {
        ssize_t len = readlink("/proc/self/exe", p.programPath, sizeof p.programPath - 1);
        if (len > 0) p.programPath[len] = '\0';
        else CopyText(p.programPath, sizeof p.programPath, "Unknown");
    }

    if (!setup.userName.empty()) {
        CopyText(p.user, sizeof p.user, setup.userName.c_str());
    } else {
        char buf[4096];
        passwd pw{}, *found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
            CopyText(p.user, sizeof p.user, found->pw_name);
        else if (const char* env = std::getenv("USER"); env && *env) CopyText(p.user, sizeof p.user, env);
        else CopyText(p.user, sizeof p.user, "Unknown");
    }

    p.startData = StartDataOfMainStack();

    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    p.processors = cpus > 0 ? int(cpus) : 1;
    time_t now = time(nullptr);
    tm local{};
    p.utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    p.fixedClock = setup.fixedClock;
    p.fixedTime = setup.fixedTime;
    if (setup.fixedClock) p.utcOffset = setup.fixedUtcOffset;

    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    sigaltstack(&ss, nullptr);

    bool ok = true;
    struct sigaction sa {};
    sa.sa_sigaction = Handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kSignals) ok = sigaction(s, &sa, nullptr) == 0 && ok;
    g_armed.store(1);
    return ok;
}

// ---- detail ------------------------------------------------------------------------

namespace detail {

void ReportBuffer::Printf(const char* fmt, ...) {
    if (m_fill > kFlushAbove) Flush();
    size_t room = kSize - m_fill < kMaxCall ? kSize - m_fill : kMaxCall;
    va_list ap;
    va_start(ap, fmt);
    m_fill += FormatV(m_buf + m_fill, room, fmt, ap);
    va_end(ap);
}

void ReportBuffer::Flush() {
    if (m_fill > 0 && m_fd >= 0) WriteAll(m_fd, m_buf, m_fill);
    m_fill = 0;
}

int FormatFileTime(char* buf, size_t size, int64_t localSeconds) {
    if (size == 0) return 0;
    buf[0] = '\0';
    Civil c = ToCivil(localSeconds);
    if (c.year < 1980 || c.year > 2107) return 0;
    return int(Format(buf, size, "%d/%d/%d %02d:%02d:%02d", c.month, c.day, c.year, c.hour, c.minute, c.second & ~1));
}

}  // namespace detail
}  // namespace crash
