#pragma once
// Command-line jobs: the switches the program takes, the job table built from
// them, the batch error log, and the runner that hands each job to the document.
//
//   pelmora [FILE] [/in:bmecat:FILE] [/out:csv:tab:OUT.csv] [/out:error:LOG] [/auto] ...
//
// Each argument that begins with a switch (compared without regard to letter
// case) gives one job; the rest of the argument, in its original case, is the
// job's path (the shell has already removed quotes and joined paths with blanks).
// Jobs run in the order of the switch table below, so loading always comes
// before saving and exporting, and jobs of one switch in command-line order.
// Any other argument is a file to open; it runs first. At most kMaxBatchJobs
// jobs are taken; the rest are reported and dropped.
//
// Paths are kept as the native bytes the shell passed (no code-page change), so
// they open exactly the file named.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"

enum BatchJobType : int {
    JOB_OPEN_DOCUMENT = 1,       // "/in:pmw:", "/in:qvw:", a plain file argument
    JOB_LOAD_BMECAT = 2,         // "/in:bmecat:"
    JOB_SAVE_DOCUMENT = 11,      // "/out:pmw:", "/out:qvw:"
    JOB_EXPORT_ARTICLES = 16,    // "/out:csv:tab:"
    JOB_EXPORT_DATA = 17,        // "/out:csv:data:"  (does nothing)
    JOB_EXPORT_FEATURES = 18,    // "/out:csv:merk:"
    JOB_EXPORT_REFERENCES = 19,  // "/out:csv:verw:"
    JOB_WORD = 24,               // "/out:word:"      (does nothing)
    JOB_PDF = 26,                // "/out:pdf:"       (does nothing)
};

constexpr int kMaxBatchJobs = 31;

struct BatchJob {
    int type = 0;
    CString path;
    CString argument;  // the argument as given, for messages
};

// The log that "/out:error:" names. While it is open, batch messages go there;
// without it they go to standard error. Lines are written at once (nothing is
// lost when the program ends abnormally), UTF-8, each ended by a line feed.
// When a line cannot be written to the log (a full disk), it and every later
// one go to standard error, after a line that names the reason.
class BatchErrorLog {
public:
    BatchErrorLog() = default;
    ~BatchErrorLog();
    BatchErrorLog(const BatchErrorLog&) = delete;
    BatchErrorLog& operator=(const BatchErrorLog&) = delete;

    // Creates the file, or empties an existing one; false when that fails
    // (OpenError then tells why). A target the output rule refuses, and a
    // symbolic link to a file, are not opened; a device or pipe is written in
    // place (a pipe without a reader fails at once).
    bool Open(const CString& path);
    // Why the last Open failed (German, Windows-1252, no full stop).
    const CString& OpenErrorText() const { return m_strOpenError; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetPath() const { return m_strPath; }

    // One message (Windows-1252, line breaks allowed) to the log, or to
    // standard error while no log is open.
    void WriteLine(const CString& text);
    // To the log (when open) and to standard error.
    void WriteLineAndStderr(const CString& text);

    // A message sink for the unattended user-interface services (BatchUi).
    std::function<void(const CString&)> Sink();

private:
    // Writes a line to the open log; false when there is none or it failed.
    bool ToLog(const std::string& line);

    int m_fd = -1;
    CString m_strPath;
    CString m_strOpenError;
    bool m_bWriteFailed = false;  // the log could not take a line; stderr takes them
};

struct CommandLine {
    std::vector<BatchJob> jobs;    // in the order they run, at most kMaxBatchJobs
    bool batch = false;            // a switch or a file argument was given
    bool autoMode = false;         // "/auto": close the program after the jobs
    CString errorLogPath;          // the path of "/out:error:", as given
    std::vector<CString> dropped;  // arguments beyond the job limit
    // Why the error log was refused (it is a file the jobs read or write, or
    // the ETIM dictionary); empty when it was not. A refused log is not
    // touched and no job runs.
    CString logRefused;
    // The file argument taken out of the jobs for the framework to open
    // (BatchSession::TakeShellFile): still a file the run reads.
    std::vector<BatchJob> opened;
};

// Reads the program's arguments (argv without the program's own path). When
// "/out:error:" names a path, log is opened there once every argument is read;
// a log that cannot be created is reported on standard error and stays
// closed. A log that is the same file as an input or a target of a job, or
// as the ETIM dictionary (the same device and inode, else the same place
// once symbolic links are followed, also one that points where no file is
// yet), is refused: it stays untouched and closed, standard error says why.
// Dropped jobs are reported to the log and to standard error.
CommandLine ParseCommandLine(const std::vector<std::string>& args, BatchErrorLog& log);

// What the document does for each kind of job; each returns false when the job failed.
class BatchJobTarget {
public:
    virtual ~BatchJobTarget() = default;
    virtual bool OpenDocument(const CString& path) = 0;            // JOB_OPEN_DOCUMENT
    virtual bool LoadBmecat(const CString& path) = 0;              // JOB_LOAD_BMECAT
    virtual bool SaveDocument(const CString& path) = 0;            // JOB_SAVE_DOCUMENT
    virtual bool RunExport(int jobType, const CString& path) = 0;  // 16, 18, 19
};

struct BatchRunResult {
    int run = 0;     // jobs handed to the target
    int failed = 0;  // of those, the ones that reported failure
    int ExitCode() const { return failed ? 1 : 0; }
};

// Runs the jobs one after the other (a failed job does not stop the others)
// and reports each failure to the log (or standard error). After a load or
// open job that failed, the jobs that write a file (save, exports) are not
// run and count as failed, until a later load succeeds: they would write an
// empty or partly read catalogue over the user's files. A job that would
// write over a file the run reads (the same file by the rule of the error
// log: an input of the jobs or of opened, the ETIM dictionary) is not run
// and counts as failed; only a work file may be saved over the work file
// that was opened.
BatchRunResult RunBatchJobs(const std::vector<BatchJob>& jobs, BatchJobTarget& target, BatchErrorLog& log,
                            const std::vector<BatchJob>& opened = {});

class UiInstallation;

// The command line of one program run, from parsing (the document's
// constructor) to the exit status (the close timer):
//
//   session.Parse(args);                      // once, at start
//   ... the job timer fires once the catalogue tree exists:
//   BatchRunResult r = session.Run(document); // runs the jobs
//   if (session.CloseAfterJobs()) start the close timer (3 s), then close
//   the program with session.ExitCode()
//
// With "/auto" nothing may wait for a user: from the parse until the session
// ends, the unattended user-interface services answer every message box with
// its default button and write its text to the error log (standard error
// without one), and file dialogs are cancelled.
class BatchSession {
public:
    BatchSession();
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    void Parse(const std::vector<std::string>& args);
    const CommandLine& Line() const { return m_line; }
    BatchErrorLog& Log() { return m_log; }
    bool CloseAfterJobs() const { return m_line.autoMode; }

    // Puts an open job in front of the jobs (the table keeps its limit: the
    // last job is dropped and reported).
    void QueueOpenJob(const CString& path);
    // Removes the first plain file argument from the jobs and returns it ("" when
    // there is none): the framework opens that file itself at start.
    CString TakeShellFile();

    // Runs the jobs; none when the error log was refused (a message box tells
    // a user why; standard error has told it already).
    BatchRunResult Run(BatchJobTarget& target);
    // 1 when a job failed or was dropped for the job limit, or the error log
    // was refused, else 0.
    int ExitCode() const;

private:
    CommandLine m_line;
    BatchErrorLog m_log;
    BatchRunResult m_result;
    // "/auto": the unattended services, installed from the parse until the
    // session ends (then the ones they replaced are back)
    std::unique_ptr<UiInstallation> m_unattended;
};
