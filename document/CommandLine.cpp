#include "document/CommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/ErrnoText.h"
#include "platform/OutputTarget.h"
#include "platform/UiServices.h"

namespace {

struct Switch {
    const char* text;
    int type;
};

// The order of this table is the order in which jobs run.
const Switch kSwitches[] = {
    {"/in:pmw:", JOB_OPEN_DOCUMENT},
    {"/in:qvw:", JOB_OPEN_DOCUMENT},
    {"/in:bmecat:", JOB_LOAD_BMECAT},
    {"/out:pmw:", JOB_SAVE_DOCUMENT},
    {"/out:qvw:", JOB_SAVE_DOCUMENT},
    {"/out:csv:tab:", JOB_EXPORT_ARTICLES},
    {"/out:csv:data:", JOB_EXPORT_DATA},
    {"/out:csv:merk:", JOB_EXPORT_FEATURES},
    {"/out:csv:verw:", JOB_EXPORT_REFERENCES},
    {"/out:word:", JOB_WORD},
    {"/out:pdf:", JOB_PDF},
};
const char kErrorLogSwitch[] = "/out:error:";
const char kAutoSwitch[] = "/auto";

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool EqualsNoCase(const std::string& s, const char* text) {
    return s.size() == std::char_traits<char>::length(text) && StartsWithNoCase(s, text);
}

// Arguments are native bytes (UTF-8 as a rule); messages are Windows-1252.
CString ForMessage(const CString& native) {
    return cp::IsValidUtf8(native.view()) ? cp::Utf8ToAnsi(native.view()) : native;
}

// A job beyond the limit goes, and the log and standard error say so.
void ReportDroppedJob(BatchErrorLog& log, const CString& argument) {
    log.WriteLineAndStderr("FEHLER: Es werden höchstens 31 Aufträge ausgeführt; der Auftrag '"_ansi +
                           ForMessage(argument) + "' entfällt."_ansi);
}

// The two paths name one file: the same device and inode when both exist,
// else the same path once made absolute and normalised (a target that is not
// written yet).
bool SameFile(const CString& a, const CString& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a.str(), ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b.str(), eb), eb);
    if (ea || eb) return a == b;
    return pa == pb;
}

// The files a job reads or writes; the jobs that do nothing have none.
bool JobTouchesItsPath(int type) {
    switch (type) {
    case JOB_OPEN_DOCUMENT:
    case JOB_LOAD_BMECAT:
    case JOB_SAVE_DOCUMENT:
    case JOB_EXPORT_ARTICLES:
    case JOB_EXPORT_FEATURES:
    case JOB_EXPORT_REFERENCES: return true;
    default: return false;
    }
}

// 0 when everything was written, else the errno of the failed write.
int WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

std::string AsLine(const CString& text) {
    CString t = text;
    t.Replace("\r\n", "\n");
    while (!t.IsEmpty() && t[0] == '\n') t = t.Mid(1);  // messages often start with a break
    return cp::AnsiToUtf8(t.view()) + "\n";
}

}  // namespace

// ---- BatchErrorLog -----------------------------------------------------------------------

BatchErrorLog::~BatchErrorLog() { Close(); }

bool BatchErrorLog::Open(const CString& path) {
    Close();
    m_strOpenError.Empty();
    // The output rule, with one difference: the log is written line by line
    // as the run goes, so an existing log is emptied, not replaced. Emptying
    // goes only to the file named itself: through a symbolic link another
    // file would lose its contents. A device or pipe (/dev/stderr) is
    // written in place, without waiting for a pipe's reader.
    const OutputTarget target = ResolveOutputTarget(path);
    int fd = -1;
    if (!target.allowed) {
        errno = target.error;
    } else if (target.inPlace) {
        fd = OpenInPlaceTarget(path);
    } else {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    NewFileMode(path));
        if (fd >= 0) {
            int fl = ::fcntl(fd, F_GETFL);
            if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        }
    }
    if (fd < 0) {
        struct stat st;
        if (errno == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            m_strOpenError = "Es ist eine symbolische Verknüpfung auf eine Datei, die nicht geleert wird"_ansi;
        else m_strOpenError = GermanErrnoText(errno);
        return false;
    }
    m_fd = fd;
    m_strPath = path;
    m_bWriteFailed = false;
    return true;
}

void BatchErrorLog::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool BatchErrorLog::ToLog(const std::string& line) {
    if (!IsOpen() || m_bWriteFailed) return false;
    int e = WriteAll(m_fd, line);
    if (e == 0) return true;
    // a full disk must not swallow the messages of the run: from here on
    // they go to standard error, after a line that says why
    m_bWriteFailed = true;
    WriteAll(2, AsLine("FEHLER: Das Fehlerprotokoll '"_ansi + ForMessage(m_strPath) +
                       "' kann nicht geschrieben werden: "_ansi + GermanErrnoText(e) + "."));
    return false;
}

void BatchErrorLog::WriteLine(const CString& text) {
    std::string line = AsLine(text);
    if (!ToLog(line)) WriteAll(2, line);
}

void BatchErrorLog::WriteLineAndStderr(const CString& text) {
    std::string line = AsLine(text);
    ToLog(line);
    WriteAll(2, line);
}

std::function<void(const CString&)> BatchErrorLog::Sink() {
    return [this](const CString& line) { WriteLine(line); };
}

// ---- parsing -----------------------------------------------------------------------------

CommandLine ParseCommandLine(const std::vector<std::string>& args, BatchErrorLog& log) {
    CommandLine cl;
    struct Found {
        int order;  // index into kSwitches; -1 for a file argument
        size_t position;
        BatchJob job;
    };
    std::vector<Found> found;
    bool logSeen = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (EqualsNoCase(a, kAutoSwitch)) {
            cl.autoMode = true;
            cl.batch = true;
            continue;
        }
        if (StartsWithNoCase(a, kErrorLogSwitch)) {
            cl.batch = true;
            // the first log switch counts, as a later one would empty the log of the first
            if (logSeen) continue;
            logSeen = true;
            cl.errorLogPath = CString(a.substr(std::char_traits<char>::length(kErrorLogSwitch)));
            continue;
        }
        int order = -1;
        for (int s = 0; s < int(std::size(kSwitches)); ++s) {
            if (StartsWithNoCase(a, kSwitches[s].text)) {
                order = s;
                break;
            }
        }
        BatchJob job;
        job.argument = CString(a);
        if (order >= 0) {
            job.type = kSwitches[order].type;
            job.path = CString(a.substr(std::char_traits<char>::length(kSwitches[order].text)));
        } else {
            job.type = JOB_OPEN_DOCUMENT;
            job.path = CString(a);
        }
        cl.batch = true;
        found.push_back(Found{order, i, job});
    }

    // The log is emptied when it is opened, before any job runs: a log that
    // is a job's catalogue, work file or export would destroy it.
    if (!cl.errorLogPath.IsEmpty()) {
        for (const Found& f : found) {
            if (!JobTouchesItsPath(f.job.type) || f.job.path.IsEmpty() || !SameFile(cl.errorLogPath, f.job.path))
                continue;
            cl.logRefused = "FEHLER: Das Fehlerprotokoll '"_ansi + ForMessage(cl.errorLogPath) +
                            "' ist zugleich Eingabe oder Ziel des Auftrags '"_ansi + ForMessage(f.job.argument) +
                            "'. Es wird nicht angelegt, und kein Auftrag wird ausgeführt."_ansi;
            log.WriteLine(cl.logRefused);  // no log is open: standard error
            break;
        }
        if (cl.logRefused.IsEmpty() && !log.Open(cl.errorLogPath))
            log.WriteLine("FEHLER: Das Fehlerprotokoll '"_ansi + ForMessage(cl.errorLogPath) +
                          "' kann nicht angelegt werden: "_ansi + log.OpenErrorText() + ".");
    }

    std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.order < y.order; });
    for (Found& f : found) {
        if (int(cl.jobs.size()) < kMaxBatchJobs) {
            cl.jobs.push_back(std::move(f.job));
        } else {
            cl.dropped.push_back(f.job.argument);
            ReportDroppedJob(log, f.job.argument);
        }
    }
    return cl;
}

// ---- running -----------------------------------------------------------------------------

BatchRunResult RunBatchJobs(const std::vector<BatchJob>& jobs, BatchJobTarget& target, BatchErrorLog& log) {
    BatchRunResult result;
    // The load job whose failure left the document without a whole
    // catalogue; null once a later load succeeded. While it is set, no job
    // writes a file: an empty or half-read catalogue would replace the
    // user's work file or export.
    const BatchJob* failedLoad = nullptr;
    for (const BatchJob& job : jobs) {
        const bool load = job.type == JOB_OPEN_DOCUMENT || job.type == JOB_LOAD_BMECAT;
        const bool writes = job.type == JOB_SAVE_DOCUMENT || job.type == JOB_EXPORT_ARTICLES ||
                            job.type == JOB_EXPORT_FEATURES || job.type == JOB_EXPORT_REFERENCES;
        if (!load && !writes) continue;  // kept in the table, nothing to do
        ++result.run;
        if (writes && failedLoad) {
            ++result.failed;
            log.WriteLine("FEHLER: Der Auftrag '"_ansi + ForMessage(job.argument) +
                          "' wird nicht ausgeführt, weil der Auftrag '"_ansi + ForMessage(failedLoad->argument) +
                          "' fehlgeschlagen ist; keine Datei wurde geschrieben."_ansi);
            continue;
        }
        bool ok = true;
        switch (job.type) {
        case JOB_OPEN_DOCUMENT: ok = target.OpenDocument(job.path); break;
        case JOB_LOAD_BMECAT: ok = target.LoadBmecat(job.path); break;
        case JOB_SAVE_DOCUMENT: ok = target.SaveDocument(job.path); break;
        default: ok = target.RunExport(job.type, job.path); break;
        }
        if (load) failedLoad = ok ? nullptr : &job;
        if (!ok) {
            ++result.failed;
            log.WriteLine("FEHLER: Der Auftrag '"_ansi + ForMessage(job.argument) + "' ist fehlgeschlagen."_ansi);
        }
    }
    return result;
}

// ---- the session ------------------------------------------------------------------------

BatchSession::BatchSession() = default;

BatchSession::~BatchSession() {
    // the unattended services write into this session's log
    if (m_pBatchUi && &Ui() == m_pBatchUi) SetUi(std::move(m_previousUi));
}

void BatchSession::Parse(const std::vector<std::string>& args) {
    m_line = ParseCommandLine(args, m_log);
    if (m_line.autoMode && !m_pBatchUi) {
        // nobody is there to answer: from now until the session ends messages
        // go to the error log (standard error without one), questions take
        // their default answer and file dialogs are cancelled
        auto ui = std::make_unique<BatchUi>(m_log.Sink());
        m_pBatchUi = ui.get();
        m_previousUi = SetUi(std::move(ui));
    }
}

void BatchSession::QueueOpenJob(const CString& path) {
    BatchJob job;
    job.type = JOB_OPEN_DOCUMENT;
    job.path = path;
    job.argument = path;
    m_line.jobs.insert(m_line.jobs.begin(), job);
    if (int(m_line.jobs.size()) > kMaxBatchJobs) {
        ReportDroppedJob(m_log, m_line.jobs.back().argument);
        m_line.dropped.push_back(m_line.jobs.back().argument);
        m_line.jobs.pop_back();
    }
}

CString BatchSession::TakeShellFile() {
    // with the error log refused nothing runs, and the file stays unopened with the jobs
    if (!m_line.logRefused.IsEmpty()) return CString();
    for (auto it = m_line.jobs.begin(); it != m_line.jobs.end(); ++it) {
        if (it->type == JOB_OPEN_DOCUMENT && it->argument == it->path) {
            CString path = it->path;
            m_line.jobs.erase(it);
            return path;
        }
    }
    return CString();
}

BatchRunResult BatchSession::Run(BatchJobTarget& target) {
    if (!m_line.logRefused.IsEmpty()) {
        // the jobs go with the log they were given: what they read or write
        // stays as it was. Standard error has the reason; a user gets a box
        // (in "/auto" the box would only repeat it there).
        if (!m_line.autoMode) Ui().AfxMessageBox(m_line.logRefused, MB_OK | MB_ICONERROR);
        return BatchRunResult{};
    }
    BatchRunResult r = RunBatchJobs(m_line.jobs, target, m_log);
    m_result.run += r.run;
    m_result.failed += r.failed;
    return r;
}

int BatchSession::ExitCode() const {
    return m_result.failed || !m_line.dropped.empty() || !m_line.logRefused.IsEmpty() ? 1 : 0;
}
