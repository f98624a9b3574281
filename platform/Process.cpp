#include "platform/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace proc {

namespace {

bool IsExecutableFile(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        m_ok = posix_spawn_file_actions_init(&m_actions) == 0 && m_ok;
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&m_attr);
        posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with default signal dispositions and nothing blocked,
    // whatever the GUI toolkit did to ours; detached children get their own
    // session, waited-for children their own process group (so a time-out can
    // end the child together with anything it started).
    bool Prepare(bool newSession, int outFd) {
        if (!m_ok) return false;
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        flags |= newSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        if (posix_spawnattr_setsigdefault(&m_attr, &all) != 0) return false;
        if (posix_spawnattr_setsigmask(&m_attr, &none) != 0) return false;
        if (!newSession && posix_spawnattr_setpgroup(&m_attr, 0) != 0) return false;
        if (posix_spawnattr_setflags(&m_attr, flags) != 0) return false;
        if (posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
        if (outFd >= 0) {
            if (posix_spawn_file_actions_adddup2(&m_actions, outFd, 1) != 0) return false;
            if (posix_spawn_file_actions_adddup2(&m_actions, outFd, 2) != 0) return false;
        }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // descriptors some library opened without close-on-exec stay with us
        if (posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) != 0) return false;
#endif
        return true;
    }

    int Spawn(pid_t* pid, const CString& path, const std::vector<CString>& args) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 2);
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const CString& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(pid, path.c_str(), &m_actions, &m_attr, argv.data(), environ);
    }

private:
    posix_spawnattr_t m_attr{};
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

// Resolves program to the path to execute; sets error when there is none.
CString Resolve(const CString& program, int& error) {
    CString path = FindInPath(program);
    if (path.IsEmpty()) error = program.Find('/') >= 0 && ::access(program, F_OK) == 0 ? EACCES : ENOENT;
    return path;
}

void SleepMs(int ms) {
    struct timespec ts {
        ms / 1000, long(ms % 1000) * 1000000L
    };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Waits for pid up to deadlineMs milliseconds (below 0: without limit). True
// when it ended, with its wait status in status.
bool WaitFor(pid_t pid, int deadlineMs, int& status) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    int pause = 1;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, deadlineMs < 0 ? 0 : WNOHANG);
        if (r == pid) return true;
        if (r < 0) {
            if (errno == EINTR) continue;
            // ECHILD: someone else reaped it (a toolkit's SIGCHLD handler); it has ended
            status = 0;
            return true;
        }
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        if (waited >= deadlineMs) return false;
        SleepMs(int(std::min<long long>(pause, deadlineMs - waited)));
        if (pause < 20) pause *= 2;
    }
}

}  // namespace

CString FindInPath(const CString& name) {
    if (name.IsEmpty()) return CString();
    if (name.Find('/') >= 0) return IsExecutableFile(name) ? name : CString();
    const char* env = std::getenv("PATH");
    CString path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    int pos = 0;
    while (pos <= path.GetLength()) {
        int colon = path.Find(':', pos);
        if (colon < 0) colon = path.GetLength();
        CString dir = path.Mid(pos, colon - pos);
        pos = colon + 1;
        if (dir.IsEmpty() || dir[0] != '/') continue;
        CString candidate = dir;
        if (candidate[candidate.GetLength() - 1] != '/') candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return CString();
}

RunResult Run(const CString& program, const std::vector<CString>& args, const RunOptions& options) {
    RunResult result;
    CString path = Resolve(program, result.error);
    if (path.IsEmpty()) return result;

    int outFd = -1;
    if (!options.outputFile.IsEmpty()) {
        // what a program says may repeat the user's data (the validator
        // quotes the catalogue): only the user reads it
        outFd = ::open(options.outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (outFd < 0) {
            result.error = errno;
            return result;
        }
        struct stat st;
        if (::fstat(outFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::fchmod(outFd, 0600);
        if (outFd < 3) {  // our own standard descriptors were closed; keep clear of 0..2
            int moved = ::fcntl(outFd, F_DUPFD_CLOEXEC, 3);
            ::close(outFd);
            if (moved < 0) {
                result.error = errno;
                return result;
            }
            outFd = moved;
        }
    }

    pid_t pid = -1;
    int rc;
    {
        SpawnSetup setup;
        rc = setup.Prepare(false, outFd) ? setup.Spawn(&pid, path, args) : ENOMEM;
    }
    if (outFd >= 0) ::close(outFd);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.started = true;

    int status = 0;
    if (!WaitFor(pid, options.timeoutMs, status)) {
        result.timedOut = true;
        ::kill(-pid, SIGTERM);
        if (!WaitFor(pid, std::max(0, options.killGraceMs), status)) {
            ::kill(-pid, SIGKILL);
            WaitFor(pid, -1, status);
        }
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

bool StartDetached(const CString& program, const std::vector<CString>& args) {
    return StartWatched(program, args, 0).started;
}

StartResult StartWatched(const CString& program, const std::vector<CString>& args, int waitMs) {
    StartResult result;
    CString path = Resolve(program, result.error);
    if (path.IsEmpty()) return result;
    pid_t pid = -1;
    {
        SpawnSetup setup;
        int rc = setup.Prepare(true, -1) ? setup.Spawn(&pid, path, args) : ENOMEM;
        if (rc != 0) {
            result.error = rc;
            return result;
        }
    }
    result.started = true;
    int status = 0;
    if (waitMs > 0 && WaitFor(pid, waitMs, status)) {
        result.ended = true;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }
    // nobody waits for the viewer; a small thread collects its exit status so
    // that it does not stay behind as a zombie
    auto reap = [pid] {
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // no thread to spare: the viewer still runs, it only stays a zombie once it ends
    }
    return result;
}

void StartReported(const CString& program, const std::vector<CString>& args,
                   std::function<void(const StartResult&)> onEnd) {
    StartResult result;
    CString path = Resolve(program, result.error);
    pid_t pid = -1;
    if (!path.IsEmpty()) {
        SpawnSetup setup;
        int rc = setup.Prepare(true, -1) ? setup.Spawn(&pid, path, args) : ENOMEM;
        if (rc != 0) result.error = rc;
        else result.started = true;
    }
    if (!result.started) {
        if (onEnd) onEnd(result);
        return;
    }
    auto watch = [pid, result, onEnd = std::move(onEnd)]() mutable {
        int status = 0;
        WaitFor(pid, -1, status);
        result.ended = true;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        if (onEnd) onEnd(result);
    };
    try {
        std::thread(std::move(watch)).detach();
    } catch (const std::system_error&) {
        // no thread to spare: the program runs unwatched (and stays a zombie once it ends)
    }
}

}  // namespace proc
