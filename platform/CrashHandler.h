#pragma once
// The crash guard's core: when the program faults (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT; an uncaught C++ exception ends in std::terminate and so in
// SIGABRT), a signal handler running on an alternate stack writes a plain-text
// crash log and a crash dump into the per-user folder, keeps a time-stamped
// copy of each, and then lets the signal end the process with its default
// action (core dump and all), so nothing hides the crash from the system.
//
//   FEHLER_LOG.TXT              the crash log (CR LF lines), written anew
//   FEHLER.DMP                  the crash dump (format below), written anew
//   FEHLER_LOG_<stamp>.TXT      copies that stay, <stamp> = local time of the
//   FEHLER_<stamp>.DMP          crash as "%y%m%d_%H%M"
//
// The log's lines and their order are fixed: whoever reads these logs relies
// on them, so nothing is added. In its module list "Checksum" and "Time
// Stamp" are always 0x00000000 (an ELF image has neither field), and only the
// program's own image carries version information.
//
// The next start offers to mail the two fixed-name files and deletes them
// afterwards; the stamped copies stay. Every file is created with mode 0600:
// the dump holds stack memory, which may hold anything the user worked on.
//
// The handler fires once per process. It calls only async-signal-safe
// functions: everything it needs (paths, user, program path, OS name, the
// local time offset, the processor count) is prepared by Install at start, and
// its buffers are static. The folder is not created here: without it there is
// no report. Failures inside the report are silent apart from one line on
// standard error.
//
// Local time: the offset from UTC is taken at Install, so a crash after a
// daylight-saving change in a long session is stamped one hour off.
//
// ---------------------------------------------------------------------------
// FEHLER.DMP, version 1. Numbers are in the machine's own byte order (the
// byte-order word tells which); the file is read on the maker's side together
// with the log, whose module list names the images.
//
//   header   8 bytes "PELMDUMP", u32 format version (1), u32 byte-order word 0x01020304
//   records  each: u32 type, u32 payload length, payload
//     1 SIGNAL   (40 bytes) i32 signal number, i32 si_code, i32 si_errno,
//                i32 g_nCheckpoint, u64 fault address (si_addr, 0 for signals
//                sent by a process), i32 process id, i32 thread id,
//                i64 time of the crash (Unix seconds, UTC)
//     2 CONTEXT  u32 ELF machine of the program (62 x86-64, 183 AArch64),
//                u32 count n, n x u64 registers of the faulting thread:
//                x86-64: the 23 general registers in <sys/ucontext.h> order
//                (REG_R8 ... REG_CR2, so RSP is [15] and RIP [16]);
//                AArch64: x0 ... x30, sp, pc, pstate; other machines: n = 0
//     3 STACK    u64 address of the first byte, then the bytes of the
//                faulting thread's stack from 128 bytes below its stack
//                pointer upwards, at most 64 KiB, never past the end of the
//                mapping that holds the stack pointer (unreadable bytes are 0)
//                and, on the main thread, never into the arguments and the
//                environment the process started with, above the frames of main
//     4 MAPS     the text of /proc/self/maps at the time of the crash
//     0 END      (length 0) the last record
//   Records may be missing (no context: no CONTEXT and no STACK); readers skip
//   unknown types by their length.
// ---------------------------------------------------------------------------

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace crash {

struct Setup {
    std::string folder;       // where the files go (not created)
    std::string place;        // names the guard in the log's first line
    std::string osName;       // "Operating system:  %s."
    std::string programPath;  // empty: the running executable
    std::string userName;     // empty: the account's login name
    // Version texts and numbers of the program's own image in the module list
    // (other images have none: ELF carries no version block).
    std::string company, product, fileDescription;
    unsigned fileVersion[4] = {0, 0, 0, 0};
    unsigned productVersion[4] = {0, 0, 0, 0};
    // With fixedClock, the time a report names (Unix seconds, local time
    // fixedUtcOffset seconds from UTC) in place of the clock at the crash
    // and the offset at Install.
    bool fixedClock = false;
    int64_t fixedTime = 0;
    long fixedUtcOffset = 0;
};

// Prepares everything the handler needs, gives the calling thread an
// alternate signal stack and installs the handler for the five fault signals.
// Arms the one-shot report. False when a handler could not be installed.
bool Install(const Setup& setup);

// The report itself, as the handler calls it: when armed, disarms and writes
// the two files and their copies; otherwise writes nothing (a report written
// by another thread right now is waited for, up to five seconds). context is
// the handler's ucontext_t (may be null). Does not end the process.
void ReportCrash(int signal, const siginfo_t* info, const void* context);

// File names of a report, for the error dialog.
inline constexpr const char* kLogName = "FEHLER_LOG.TXT";
inline constexpr const char* kDumpName = "FEHLER.DMP";

namespace detail {

// The report buffer: 8 KiB, written out when more than 7 KiB are pending;
// each Printf adds at most 1,024 characters. Printf understands %d %u %x %s %c
// and %% with the flags '-' and '0', a width and the length modifiers l and ll.
class ReportBuffer {
public:
    explicit ReportBuffer(int fd = -1) : m_fd(fd) {}
    void Reset(int fd) {
        m_fd = fd;
        m_fill = 0;
    }
    void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Flush();

    static constexpr size_t kSize = 8192;
    static constexpr size_t kFlushAbove = 7168;
    static constexpr size_t kMaxCall = 1024;

private:
    int m_fd;
    size_t m_fill = 0;
    char m_buf[kSize];
};

// "%d/%d/%d %02d:%02d:%02d" (month, day, year, hours, minutes, seconds) of a
// local time given as seconds since 1970 in local time; seconds are rounded
// down to an even number and years outside 1980..2107 give "" (the old DOS
// time format the log has always used). Returns the length.
int FormatFileTime(char* buf, size_t size, int64_t localSeconds);

}  // namespace detail
}  // namespace crash
