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
#include "reader/EtimDictionary.h"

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

// Where writing to path puts the file: the path made absolute with every
// symbolic link followed, also a link whose file does not exist yet (writing
// through it creates the file it names, which may be a file this run makes).
std::filesystem::path WhereWritten(const CString& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path.str()), ec);
    if (ec) return fs::path(path.str());
    for (int hops = 0; hops < 40; ++hops) {  // the system's own limit of links in a row
        p = fs::weakly_canonical(p, ec);  // resolves the part that exists
        if (ec || !fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.lexically_normal();
}

// The two paths name one file: the same device and inode when both exist
// (also through links and hard links), else the same place once each is
// resolved as far as writing would resolve it.
bool SameFile(const CString& a, const CString& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return WhereWritten(a) == WhereWritten(b);
}

// The ETIM dictionary every load reads: the user's own (also before it is
// built) and the one the program brings.
std::vector<CString> DictionaryPaths() {
    return {EtimDictionary::UserDictionaryPath(), EtimDictionary::DictionaryPath()};
}

bool IsDictionary(const CString& path) {
    for (const CString& dictionary : DictionaryPaths())
        if (SameFile(path, dictionary)) return true;
    return false;
}

bool IsLoad(int type) { return type == JOB_OPEN_DOCUMENT || type == JOB_LOAD_BMECAT; }

bool WritesFile(int type) {
    return type == JOB_SAVE_DOCUMENT || type == JOB_EXPORT_ARTICLES || type == JOB_EXPORT_FEATURES ||
           type == JOB_EXPORT_REFERENCES;
}

// An input read as a catalogue, not as a work file.
bool ReadsCatalogue(const BatchJob& input) {
    if (input.type == JOB_LOAD_BMECAT) return true;
    const int n = input.path.GetLength();
    return input.type == JOB_OPEN_DOCUMENT && n > 4 && input.path.Right(4).CompareNoCase(".xml") == 0;
}

// Why a job may not write its file: the file is one the run reads (a
// catalogue or work file of its own, the ETIM dictionary), and writing would
// replace it with an export or a work file. Saving a work file over the work
// file that was opened is what saving is for. Empty when the job may write.
CString RefusedTarget(const BatchJob& job, const std::vector<BatchJob>& jobs, const std::vector<BatchJob>& opened) {
    if (!WritesFile(job.type) || job.path.IsEmpty()) return CString();
    const CString refused = "FEHLER: Der Auftrag '"_ansi + ForMessage(job.argument) + "' wird nicht ausgeführt: "_ansi;
    const CString kept = "; die Datei bleibt unverändert."_ansi;
    if (IsDictionary(job.path)) return refused + "sein Ziel ist das ETIM-Wörterbuch, das jedes Einlesen liest"_ansi + kept;
    for (const std::vector<BatchJob>* inputs : {&opened, &jobs}) {
        for (const BatchJob& input : *inputs) {
            if (!IsLoad(input.type) || input.path.IsEmpty()) continue;
            if (job.type == JOB_SAVE_DOCUMENT && !ReadsCatalogue(input)) continue;
            if (SameFile(job.path, input.path))
                return refused + "sein Ziel ist zugleich die Eingabe des Auftrags '"_ansi +
                       ForMessage(input.argument) + "'" + kept;
        }
    }
    return CString();
}

// The files a job reads or writes; the jobs that do nothing have none.
bool JobTouchesItsPath(int type) { return IsLoad(type) || WritesFile(type); }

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
    // is a job's catalogue, work file or export, or the ETIM dictionary,
    // would destroy it.
    if (!cl.errorLogPath.IsEmpty()) {
        if (IsDictionary(cl.errorLogPath)) {
            cl.logRefused = "FEHLER: Das Fehlerprotokoll '"_ansi + ForMessage(cl.errorLogPath) +
                            "' ist das ETIM-Wörterbuch, das jedes Einlesen liest. Es wird nicht angelegt, und kein "
                            "Auftrag wird ausgeführt."_ansi;
            log.WriteLine(cl.logRefused);  // no log is open: standard error
        }
        for (const Found& f : found) {
            if (!cl.logRefused.IsEmpty()) break;  // told once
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

BatchRunResult RunBatchJobs(const std::vector<BatchJob>& jobs, BatchJobTarget& target, BatchErrorLog& log,
                            const std::vector<BatchJob>& opened) {
    BatchRunResult result;
    // The load job whose failure left the document without a whole
    // catalogue; null once a later load succeeded. While it is set, no job
    // writes a file: an empty or half-read catalogue would replace the
    // user's work file or export.
    const BatchJob* failedLoad = nullptr;
    for (const BatchJob& job : jobs) {
        const bool load = IsLoad(job.type);
        const bool writes = WritesFile(job.type);
        if (!load && !writes) continue;  // kept in the table, nothing to do
        ++result.run;
        if (const CString refused = RefusedTarget(job, jobs, opened); !refused.IsEmpty()) {
            ++result.failed;
            log.WriteLine(refused);
            continue;
        }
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

// the unattended services write into this session's log and go with it
BatchSession::~BatchSession() = default;

void BatchSession::Parse(const std::vector<std::string>& args) {
    m_line = ParseCommandLine(args, m_log);
    if (m_line.autoMode && !m_unattended) {
        // nobody is there to answer: from now until the session ends messages
        // go to the error log (standard error without one), questions take
        // their default answer and file dialogs are cancelled
        m_unattended = std::make_unique<UiInstallation>(std::make_unique<BatchUi>(m_log.Sink()));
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
            m_line.opened.push_back(*it);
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
    BatchRunResult r = RunBatchJobs(m_line.jobs, target, m_log, m_line.opened);
    m_result.run += r.run;
    m_result.failed += r.failed;
    return r;
}

int BatchSession::ExitCode() const {
    return m_result.failed || !m_line.dropped.empty() || !m_line.logRefused.IsEmpty() ? 1 : 0;
}
