#include "base/CAutoUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/CIniEx.h"
#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "base/VersionInfo.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UiServices.h"

namespace fs = std::filesystem;

namespace {

// The number the leading digits of a version part give (no digits: 0). A
// longer run of digits counts as 999999999 rather than overflowing.
int64_t LeadingNumber(const CString& part) {
    constexpr int64_t kMax = 999999999;
    int64_t value = 0;
    for (int i = 0; i < part.GetLength() && part[i] >= '0' && part[i] <= '9'; ++i)
        value = std::min(kMax, value * 10 + (part[i] - '0'));
    return value;
}

// Line ends as the edit control wants them: CR LF, also where the server's
// text already had them.
CString WithCrLf(CString text) {
    text.Replace("\r\n", "\n");
    text.Replace("\n", "\r\n");
    return text;
}

// A setup name is used as a file name in the download folder: nothing that
// could lead out of it.
bool IsPlainFileName(const CString& name) {
    return !name.IsEmpty() && name != "." && name != ".." && name.Find('/') < 0;
}

CString OwnExecutablePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? CString() : CString(self.string());
}

bool OpenFolderInFileManager(const CString& folder) {
    CString opener = proc::FindInPath("xdg-open");
    return !opener.IsEmpty() && proc::StartDetached(opener, {folder});
}

}  // namespace

int64_t VersionValue(const CString& versionText) {
    CString rest(versionText);
    rest.TrimLeft('V');
    const int64_t major = LeadingNumber(CTool::SplitToken(rest, '.'));
    const int64_t minor = LeadingNumber(CTool::SplitToken(rest, '.'));
    const int64_t patch = LeadingNumber(CTool::SplitToken(rest, '.'));
    return major * 10000 + minor * 100 + patch;
}

bool ParseUpdateHistory(const CString& text, const CString& product, const CString& runningVersion,
                        UpdateHistory& history) {
    // each entry starts with a prefix of this many characters before the product name
    constexpr int kEntryPrefix = 9;
    if (product.IsEmpty()) return false;
    const int h = text.Find("Programmhistory");
    if (h < 0) return false;
    const int n = text.Find(product.c_str(), h);
    if (n < 0) return false;
    const int c = text.Find(':', n);
    if (c < 0) return false;

    const int afterName = n + product.GetLength();
    history.newest = text.Mid(afterName, c - afterName);
    history.newest.Trim();

    // The changes begin with the newest entry's prefix and end before the
    // prefix of the running version's own entry; without such an entry they
    // run to the end of the text. A history that starts right with an entry
    // has no room for the prefix: then they begin with the text.
    const int own = text.Find((product + " " + runningVersion + ":").c_str(), c);
    const int start = n >= kEntryPrefix ? n - kEntryPrefix : 0;
    int end = own >= 0 ? own - kEntryPrefix : text.GetLength();
    if (end < start) end = start;
    history.changes = WithCrLf(text.Mid(start, end - start));
    return true;
}

UpdateCheckArguments MakeUpdateCheckArguments(const CString& product, const CIniEx& ini) {
    UpdateCheckArguments args;
    args.product = product;
    settings::GetText(ini, settings::Id::UpdateServer, args.serverUrl);
    args.serverUrl.Trim();
    if (!args.serverUrl.IsEmpty() && args.serverUrl[args.serverUrl.GetLength() - 1] != '/') args.serverUrl += '/';
    args.historyPath = "updates/" + product + "/ReadMe.txt";
    args.setupName = "setup_" + product + "64.exe";
    args.setupName.MakeLower();
    return args;
}

CString RunningProgramVersion() {
    CVersionInfo info;
    CString version;
    if (info.Load(OwnExecutablePath())) version = info.QueryValue("FileVersion");
    info.Free();
    return version;
}

// ---- CAutoUpdater ------------------------------------------------------------------------

CAutoUpdater::CAutoUpdater()
    : m_fnRunningVersion(&RunningProgramVersion),
      m_fnNetworkAvailable(&http::IsNetworkAvailable),
      m_fnOpenFolder(&OpenFolderInFileManager) {
    auto session = std::make_unique<http::Session>("Update_Suche");
    if (session->IsOpen()) m_hInternet = std::move(session);
}

CAutoUpdater::~CAutoUpdater() = default;

void CAutoUpdater::Notice(const CString& text) { Ui().AfxMessageBox(text, MB_OK | MB_ICONINFORMATION); }

void CAutoUpdater::NoticeWithCode(const CString& text) {
    CString code;
    code.Format("[%d]", m_nLastError);
    Notice(text + code);
}

BOOL CAutoUpdater::IsOnline() {
    m_nLastError = 0;
    return m_hInternet && m_fnNetworkAvailable && m_fnNetworkAvailable() ? TRUE : FALSE;
}

std::unique_ptr<http::Response> CAutoUpdater::OpenUrl(CString& url) {
    if (!m_hInternet) {
        m_nLastError = 2;  // libcurl's "failed to initialise"
        return nullptr;
    }
    CString canonical = http::CanonicalizeUrl(url);
    if (!canonical.IsEmpty()) url = canonical;
    int error = 0;
    std::unique_ptr<http::Response> response = m_hInternet->Open(url, &error);
    m_nLastError = response ? 0 : error;
    return response;
}

BOOL CAutoUpdater::ReadUrlText(http::Response& handle, CString& text) {
    if (!handle.IsSuccess()) {
        m_nLastError = int(handle.Status());
        return FALSE;
    }
    std::string bytes;
    char block[kBlockSize];
    for (;;) {
        long n = handle.Read(block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            m_nLastError = handle.Error();
            return FALSE;
        }
        bytes.append(block, size_t(n));
        if (bytes.size() > kMaxHistoryBytes) {
            m_nLastError = 27;  // libcurl's "out of memory": more than a history can be
            return FALSE;
        }
    }
    // The history is plain text; written on Windows it is Windows-1252, a
    // newer editor may have saved it as UTF-8. Windows-1252 text with umlauts
    // is practically never valid UTF-8, so valid UTF-8 is taken as such.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (cp::IsValidUtf8(bytes)) text += cp::Utf8ToAnsi(bytes);
    else text += CString(bytes);
    m_nLastError = 0;
    return TRUE;
}

BOOL CAutoUpdater::DownloadToFile(http::Response& handle, const CString& path) {
    if (!handle.IsSuccess()) {
        m_nLastError = int(handle.Status());
        return FALSE;
    }
    // A new file only: never one that someone put there before.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_nLastError = errno;
        return FALSE;
    }
    auto closeFile = [&fd]() {
        int rc = fd >= 0 ? ::close(fd) : 0;
        fd = -1;
        return rc == 0;
    };

    const int64_t length = handle.ContentLength();
    if (length <= 0) {
        m_nLastError = 0;
        Notice("Update konnte nicht heruntergeladen werden (size=0)! Bitte versuchen Sie es erneut.");
        closeFile();
        return FALSE;
    }

    // the progress window pumps events: timers must wait
    BusyGuard busy;
    CProgressWnd progress(nullptr, "Update wird heruntergeladen ");
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);
    // while the server keeps the next block back, the window stays alive too
    auto idle = [&progress]() {
        progress.PumpMessages(TRUE);
        return !progress.m_bCancelled;
    };

    uint64_t total = 0;
    char block[kBlockSize];
    for (;;) {
        long n = handle.Read(block, sizeof block, idle);
        if (n == 0) break;
        if (n < 0) {
            m_nLastError = handle.Error();
            closeFile();
            return FALSE;
        }
        for (long written = 0; written < n;) {
            ssize_t w = ::write(fd, block + written, size_t(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                m_nLastError = w < 0 ? errno : ENOSPC;
                closeFile();
                return FALSE;
            }
            written += w;
        }
        total += uint64_t(n);
        progress.SetMessageText("%d kByte", int(total / 1000));
        progress.SetProgressPos(int(total * 100 / uint64_t(length)));
        progress.PumpMessages(TRUE);
        if (progress.m_bCancelled) {
            m_nLastError = http::kErrorCancelled;
            closeFile();
            return FALSE;
        }
    }
    if (!closeFile()) {
        m_nLastError = errno;
        return FALSE;
    }
    m_nLastError = 0;
    return TRUE;
}

CString CAutoUpdater::MakeDownloadFolder() {
    std::error_code ec;
    fs::path root = m_strDownloadRoot.IsEmpty() ? fs::temp_directory_path(ec) : fs::path(m_strDownloadRoot.str());
    if (ec) root = "/tmp";
    std::string pattern = (root / "pelmora-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {  // mode 0700, a name nobody had
        m_nLastError = errno;
        return CString();
    }
    return CString(pattern);
}

void CAutoUpdater::RunUpdateCheck(CString product, CString serverUrl, CString historyPath, CString setupName,
                                  BOOL bAutomatic) {
    m_nLastError = 0;
    m_strDownloadedFile.Empty();
    // notices before the offer: the automatic check stays silent
    auto quietNotice = [&](const char* text, bool withCode) {
        if (bAutomatic) return;
        if (withCode) NoticeWithCode(text);
        else Notice(text);
    };

    // 1. the running version
    const CString running = m_fnRunningVersion ? m_fnRunningVersion() : CString();
    if (running.IsEmpty()) {
        quietNotice("Die aktuelle Programmversion konnte nicht ermittelt werden.", false);
        return;
    }
    // 2. a connection at all
    if (!IsOnline()) {
        quietNotice("Es konnte keine Verbindung ins Internet hergestellt werden.", true);
        return;
    }
    // 3. and 4. the history text
    CString url = serverUrl + historyPath;
    std::unique_ptr<http::Response> handle = OpenUrl(url);
    if (!handle) {
        quietNotice("Es konnte keine Verbindung zum Update-Server hergestellt werden.", true);
        return;
    }
    CString text;
    BOOL read = ReadUrlText(*handle, text);
    handle.reset();
    if (!read) {
        quietNotice("Es konnten keine Update-Informationen gefunden werden.", true);
        return;
    }
    // 5. to 7. the newest version and the changes since the running one
    UpdateHistory history;
    if (!ParseUpdateHistory(text, product, running, history)) {
        quietNotice("Es konnten keine korrekten Update-Informationen gefunden werden.", false);
        return;
    }
    // 8. and 9. up to date: the same text or the same value ("V1.6" and "1.6"
    // are one version, which must not be offered again at every check)
    const int64_t newestValue = VersionValue(history.newest), runningValue = VersionValue(running);
    if (history.newest == running || newestValue == runningValue) {
        quietNotice("Das Programm ist auf dem neuesten Stand.\nEs sind keine neuen Updates verfügbar."_ansi, false);
        return;
    }
    if (newestValue < runningValue) {
        if (!bAutomatic)
            Notice("Das Programm ist auf dem neuesten Stand.\nAuf dem Update-Server befindet sich noch die Version: " +
                   history.newest);
        return;
    }

    // 10. the offer
    CString headline;
    headline.Format("Für %s ist ein neues Update (%s) verfügbar!"_ansi, product.c_str(), history.newest.c_str());
    if (!m_fnOffer || !m_fnOffer(headline, history.changes)) return;

    // 11. the download, into a folder of its own
    url = serverUrl + setupName;
    handle = OpenUrl(url);
    if (!handle) {
        NoticeWithCode("Es konnte keine Verbindung zum Update-Server hergestellt werden.");
        return;
    }
    const char* downloadFailed = "Fehler beim Herunterladen des Updates. Vorgang wurde abgebrochen.";
    if (!IsPlainFileName(setupName)) {
        m_nLastError = EINVAL;
        NoticeWithCode(downloadFailed);
        return;
    }
    const CString folder = MakeDownloadFolder();
    if (folder.IsEmpty()) {
        NoticeWithCode(downloadFailed);
        return;
    }
    const CString target = paths::Join(folder, setupName);
    BOOL downloaded = DownloadToFile(*handle, target);
    handle.reset();
    if (!downloaded) {
        // a partial file stays; a folder that got none goes
        const int error = m_nLastError;
        ::rmdir(folder.c_str());
        m_nLastError = error;
        NoticeWithCode(downloadFailed);
        return;
    }
    m_strDownloadedFile = target;

    // 12. nothing downloaded is started: the user installs it from its folder
    const CString shownPath = cp::IsValidUtf8(target.view()) ? cp::Utf8ToAnsi(target.view()) : target;
    Notice("Das Update wurde heruntergeladen:\n" + shownPath +
           "\n\nHeruntergeladene Programme werden nicht automatisch gestartet. Der Ordner mit der Datei wird jetzt "
           "geöffnet; bitte installieren Sie das Update von dort."_ansi);
    if (m_fnOpenFolder) m_fnOpenFolder(folder);
}
