#pragma once
// Starting outside programs (the schema validator, the mail and open helpers).
// Programs are always started with an argument vector, never through a shell,
// so no character of a file name or argument is ever interpreted.

#include <functional>
#include <vector>

#include "platform/CString.h"

namespace proc {

struct RunOptions {
    // When not empty, the child's standard output and standard error both go into
    // this file, which is created anew (an existing file is emptied), private to
    // the user (0600); a symbolic link there is not followed.
    CString outputFile;
    // Time limit in milliseconds; below 0 the call waits as long as the child runs.
    int timeoutMs = -1;
    // After the time limit the child's process group gets SIGTERM and, if it is
    // still there after this many milliseconds, SIGKILL.
    int killGraceMs = 2000;
};

struct RunResult {
    bool started = false;   // the program was found and executed
    bool timedOut = false;  // killed because the time limit ran out
    int exitCode = -1;      // exit status when it ended normally, else -1
    int signal = 0;         // the signal that ended it, 0 when it exited
    int error = 0;          // errno when it could not be started

    // started, ended by itself and returned 0
    bool Succeeded() const { return started && !timedOut && signal == 0 && exitCode == 0; }
};

// Runs program (a path, or a name searched in PATH) with the arguments that
// follow argv[0], waits for it and reports how it ended. Standard input is
// /dev/null; without an output file, output goes where the program's own goes.
RunResult Run(const CString& program, const std::vector<CString>& args, const RunOptions& options = {});

// Starts program in a new session without waiting for it (opening a file in its
// viewer). The child is reaped in the background. False when it cannot be started.
bool StartDetached(const CString& program, const std::vector<CString>& args);

struct StartResult {
    bool started = false;  // the program was found and executed
    bool ended = false;    // it ended within the wait
    int exitCode = -1;     // exit status when it ended normally, else -1
    int signal = 0;        // the signal that ended it, 0 when it exited
    int error = 0;         // errno when it could not be started
};

// As StartDetached, but waits up to waitMs milliseconds to see how a program
// that ends quickly (a helper that hands a file to a viewer) ended; one still
// running then is left to run and reaped in the background.
StartResult StartWatched(const CString& program, const std::vector<CString>& args, int waitMs);

// Starts program in a new session and returns at once; a helper thread waits
// for it and hands onEnd how it ended (ended is true then), however long it
// runs. When it cannot be started, onEnd is called at once, on the caller's
// thread. onEnd must not touch the user interface itself.
void StartReported(const CString& program, const std::vector<CString>& args,
                   std::function<void(const StartResult&)> onEnd);

// The full path of an executable file called name in one of PATH's folders, or
// "" when there is none. A name holding '/' is returned as it is when it names
// an executable file. Relative PATH entries (and empty ones, which mean the
// current folder) are skipped: a program is never picked up from wherever the
// user happens to stand.
CString FindInPath(const CString& name);

}  // namespace proc
