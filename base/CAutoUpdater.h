#pragma once
// The update check: reads the version history from the maker's server, finds
// the newest version named there, compares it with the running program's
// version, offers the update with its changes and, when the user agrees,
// downloads the setup program.
//
// Downloaded code is never run. The file goes into a new private folder (mode
// 0700, the file 0600, created exclusively); the user is told where it is and
// that folder is opened in the file manager.
//
// The server's address is the setting "server" of section "update" in the main
// settings file, empty by default; an empty address behaves as a server that
// cannot be reached. Only https is used (plain http to a loopback address only).
//
// The check runs on the UI thread; only the download keeps the window alive,
// through its progress window. Everything that touches a window or the system
// goes through a hook that tests replace: the running version, the network
// state, the offer dialog and the folder opener. Notices go through Ui().
//
//     CAutoUpdater updater;
//     updater.m_fnOffer = [&](const CString& headline, const CString& changes) { ... return ok; };
//     updater.RunUpdateCheck("Pelmora", server, "updates/Pelmora/ReadMe.txt", "setup_pelmora64.exe", FALSE);

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/CString.h"
#include "platform/Http.h"
#include "platform/Types.h"

class CIniEx;

// ---- without a connection ------------------------------------------------------------

// The number a version text stands for: leading 'V's removed, split at '.'
// into major, minor and patch (a missing part counts 0, each read as the
// decimal number its leading digits give), major * 10000 + minor * 100 + patch.
// "V1.6" gives 10600, "1.6.2" gives 10602.
int64_t VersionValue(const CString& versionText);

// What the version history says, seen from the running version.
struct UpdateHistory {
    CString newest;   // the newest version named, e.g. "V1.6.1"
    CString changes;  // the entries newer than the running version, lines ended by CR LF
};

// Reads the history text: after the word "Programmhistory", the first entry
// "<prefix of 9 characters><product> <version>:" names the newest version. The
// changes run from that entry's prefix up to the prefix of the running
// version's own entry, or to the end of the text when there is none. False
// when the word, the product name after it or the colon after that is missing.
bool ParseUpdateHistory(const CString& text, const CString& product, const CString& runningVersion,
                        UpdateHistory& history);

// The arguments of a check, as the command and the start-up check build them.
struct UpdateCheckArguments {
    CString product;      // "Pelmora"
    CString serverUrl;    // the setting, with a '/' at its end; "" when not set
    CString historyPath;  // "updates/Pelmora/ReadMe.txt"
    CString setupName;    // "setup_pelmora64.exe"
};
UpdateCheckArguments MakeUpdateCheckArguments(const CString& product, const CIniEx& ini);

// ---- the check ------------------------------------------------------------------------

class CAutoUpdater {
public:
    // Blocks of the download and of the history text.
    static constexpr unsigned kBlockSize = 4096;
    // A history text larger than this is not read (it is a few kilobytes).
    static constexpr size_t kMaxHistoryBytes = 4 * 1024 * 1024;

    CAutoUpdater();
    virtual ~CAutoUpdater();
    CAutoUpdater(const CAutoUpdater&) = delete;
    CAutoUpdater& operator=(const CAutoUpdater&) = delete;

    // The HTTP client could be set up and the system has a network connection.
    BOOL IsOnline();
    // Canonicalises url in place and sends the request; null when no answer
    // came (m_nLastError holds the code).
    std::unique_ptr<http::Response> OpenUrl(CString& url);
    // The whole body as text. A body in valid UTF-8 is converted, anything else
    // is taken as Windows-1252. FALSE for a status other than 2xx, a broken
    // transfer or a body over kMaxHistoryBytes.
    BOOL ReadUrlText(http::Response& handle, CString& text);
    // Copies the body into a new file at path (created exclusively, mode 0600)
    // with a progress window. FALSE for a status other than 2xx, a missing or
    // zero length (after the "size=0" notice), a body shorter than announced, a
    // write error or a cancel; a partial file stays.
    BOOL DownloadToFile(http::Response& handle, const CString& path);

    // The whole check. With bAutomatic the notices before the offer stay silent.
    void RunUpdateCheck(CString product, CString serverUrl, CString historyPath, CString setupName, BOOL bAutomatic);

    // -- hooks (defaults: the program's own version, GIO's network state, no
    //    offer, xdg-open) ------------------------------------------------------------
    std::function<CString()> m_fnRunningVersion;
    std::function<bool()> m_fnNetworkAvailable;
    // Shows the offer; true when the user wants the update.
    std::function<bool(const CString& headline, const CString& changes)> m_fnOffer;
    std::function<bool(const CString& folder)> m_fnOpenFolder;
    // Where the private download folder is made; empty: the system's temporary folder.
    CString m_strDownloadRoot;

    // -- state ----------------------------------------------------------------------------
    std::unique_ptr<http::Session> m_hInternet;  // null when it could not be set up
    // The code the notices show in brackets: libcurl's code for a failed
    // connection or transfer, the HTTP status for a refused request, errno for
    // a file that cannot be written.
    int m_nLastError = 0;
    // The file of the last successful download (file-system bytes).
    CString m_strDownloadedFile;

private:
    // A message box with the information icon and OK.
    void Notice(const CString& text);
    void NoticeWithCode(const CString& text);
    CString MakeDownloadFolder();
};

// The running program's "FileVersion".
CString RunningProgramVersion();
