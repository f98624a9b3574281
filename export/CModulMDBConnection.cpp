// The database engine's connection: the connection string the driver gets,
// opening the database and what a failed opening tells the user, and the
// progress windows of the waits for a locked file and for a server.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/CProgressWnd.h"
#include "export/CModulMDB.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/DesktopOpen.h"
#include "platform/ErrnoText.h"
#include "platform/Odbc.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

bool CModulMDB::CheckDatabaseFile(const CString& path) {
    if (path.Find(';') < 0) return true;
    SetCheckpoint(6107);
    CString msg;
    msg.Format(
        "(E:618#%d)\nDie Datenbank (%s) kann nicht geöffnet werden: Der Dateiname enthält ein Semikolon (;), "
        "das der SQLite-Treiber nicht lesen kann.\nBitte wählen Sie einen Namen ohne Semikolon.\n\n"
        "Der Export wurde abgebrochen."_ansi,
        g_nCheckpoint.load(), desktop::PathForMessage(path).c_str());
    Ui().AfxMessageBox(msg, MB_OK);
    return false;
}

CString CModulMDB::SqliteFile() const {
    if (!IsSqlite()) return CString();
    const ConnectionReading reading = ReadConnectionString(m_strInit);
    const ConnectionEntry* database = FindConnectionEntry(reading.entries, "Database");
    if (!database) return CString();
    if (!m_strDatabaseFile.IsEmpty() && database->value == desktop::PathForMessage(m_strDatabaseFile))
        return m_strDatabaseFile;
    return CString(cp::AnsiToUtf8(database->value.view()));
}

std::string CModulMDB::DriverConnectionString() const {
    const ConnectionReading reading = ReadConnectionString(m_strInit);
    if (!reading.Accepted()) return std::string();
    const bool sqlite = IsSqlite();
    const CString shownFile = m_strDatabaseFile.IsEmpty() ? CString() : desktop::PathForMessage(m_strDatabaseFile);
    std::vector<ConnectionEntry> entries;
    for (ConnectionEntry e : reading.entries) {
        // the chosen file by its own name: its shown form may have '?' for a
        // character outside Windows-1252 and would name another file
        const bool chosen =
            sqlite && !shownFile.IsEmpty() && e.key.CompareNoCase("Database") == 0 && e.value == shownFile;
        e.key = CString(cp::AnsiToUtf8(e.key.view()));
        e.value = chosen ? m_strDatabaseFile : CString(cp::AnsiToUtf8(e.value.view()));
        entries.push_back(std::move(e));
    }
    auto add = [&](const char* key, int value) {
        if (FindConnectionEntry(entries, key)) return;  // the user's own value
        entries.push_back({key, std::to_string(value).c_str(), false, CString()});
    };
    if (sqlite) add("Timeout", kLockTryMilliseconds);
    if (IsMySql()) {
        add("READ_TIMEOUT", kServerTimeoutSeconds);
        add("WRITE_TIMEOUT", kServerTimeoutSeconds);
        add("CONN_TIMEOUT", kConnectTimeoutSeconds);
        // Told to (AUTO_RECONNECT, or its bit of OPTION), the driver reconnects
        // silently after a lost connection and goes on in a new session that
        // has lost the transaction's rows, and a reconnect to a server gone
        // quiet waits for good. Never: the driver takes the last value of a
        // key, after OPTION, so the entry goes last.
        std::erase_if(entries, [](const ConnectionEntry& e) { return e.key.CompareNoCase("AUTO_RECONNECT") == 0; });
        entries.push_back({"AUTO_RECONNECT", "0", false, CString()});
    }
    return WriteConnectionString(entries).str();
}

CString CModulMDB::RefusedInitText(const CString& entry, const CString& reason, const CString& closing) {
    CString msg;
    msg.Format("(E:620#%d)\nDie Initialisierung wird nicht verwendet: Sie enthält den Eintrag \"%s\".\n%s\n\n%s"_ansi,
               g_nCheckpoint.load(), MaskConnectionSecrets(entry).c_str(), reason.c_str(), closing.c_str());
    return msg;
}

void CModulMDB::NewConnection() {
    m_pConnection = m_connections ? m_connections() : MakeOdbcConnection();
    m_pConnection->SetBusyWait([this](bool done) { return WaitForLock(done); });
    // a server may keep the driver's connect waiting up to its time limit
    if (!IsSqlite()) m_pConnection->SetConnectWait([this](bool done) { WaitForConnect(done); });
}

void CModulMDB::WaitForConnect(bool done) {
    if (done) {
        if (m_pConnectWait) {
            m_pConnectWait.reset();
            SetCheckpoint(m_nStepBeforeWait);  // a message after the wait names the step that waited
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_pConnectWait) {
        m_nStepBeforeWait = g_nCheckpoint.load();
        const std::string driver = DriverConnectionString();
        const ConnectionReading reading = ReadConnectionString(CString(driver));
        const ConnectionEntry* limit = FindConnectionEntry(reading.entries, "CONN_TIMEOUT");
        m_nConnectSeconds = limit ? std::max(0, std::atoi(limit->value.c_str())) : 0;
        m_strServer = CString(cp::Utf8ToAnsi(ConnectionServer(reading.entries).view()));
        m_pConnectWait = std::make_unique<CProgressWnd>(nullptr, "Ausgabedatei wird erzeugt ");
        m_pConnectWait->SetProgressRange(0, std::max(1, m_nConnectSeconds), 1);
        m_pConnectWait->SetWindowSize(2, 420);
        m_connectWaitStart = now;
    }
    int waited = int(std::chrono::duration_cast<std::chrono::seconds>(now - m_connectWaitStart).count());
    CString server = m_strServer.IsEmpty() ? CString() : " " + m_strServer;
    if (m_bConnectCancelled)
        m_pConnectWait->SetMessageText("Die Verbindung zum Datenbankserver%s wird abgebrochen ...", server.c_str());
    else if (m_nConnectSeconds > 0)
        m_pConnectWait->SetMessageText("Verbindung zum Datenbankserver%s ...\nWarten (noch %d s) ...", server.c_str(),
                                       std::max(0, m_nConnectSeconds - waited));
    else m_pConnectWait->SetMessageText("Verbindung zum Datenbankserver%s ...", server.c_str());
    m_pConnectWait->SetProgressPos(waited);
    m_pConnectWait->PumpMessages(TRUE);
    // the driver's call cannot be stopped: its end is waited for, then nothing more is done
    if (m_pConnectWait->m_bCancelled) m_bConnectCancelled = true;
}

bool CModulMDB::WaitForLock(bool done) {
    if (done) {
        if (m_pLockWait) {
            m_pLockWait.reset();
            SetCheckpoint(m_nStepBeforeWait);  // a message after the wait names the step that waited
        }
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_pLockWait) {
        m_nStepBeforeWait = g_nCheckpoint.load();
        SetCheckpoint(6116);
        m_pLockWait = std::make_unique<CProgressWnd>(nullptr, "Ausgabedatei wird erzeugt ");
        m_pLockWait->SetProgressRange(0, kLockWaitSeconds, 1);
        m_pLockWait->SetWindowSize(2, 420);
        m_lockWaitStart = now;
    }
    int waited = int(std::chrono::duration_cast<std::chrono::seconds>(now - m_lockWaitStart).count());
    m_pLockWait->SetMessageText("Die Datenbank wird von einem anderen Programm benutzt.\nWarten (noch %d s) ...",
                                std::max(0, kLockWaitSeconds - waited));
    m_pLockWait->SetProgressPos(waited);
    m_pLockWait->PumpMessages(TRUE);
    if (m_pLockWait->m_bCancelled || waited >= kLockWaitSeconds) {
        m_bLockGivenUp = true;
        return false;
    }
    return true;
}

bool CModulMDB::TellLocked() {
    if (!m_pConnection || m_pConnection->LastFailure() != DbConnection::Failure::Locked) return false;
    m_bLockGivenUp = true;
    if (m_bFailureShown) return true;
    m_bFailureShown = true;
    CString file = SqliteFile();
    CString named = file.IsEmpty() ? CString() : " (" + desktop::PathForMessage(file) + ")";
    CString msg;
    msg.Format(
        "(E:619#%d)\nDie Datenbank%s wird von einem anderen Programm benutzt und ist gesperrt.\n"
        "Bitte schließen Sie das andere Programm und starten Sie den Export erneut.\n\nDer Export wurde abgebrochen."_ansi,
        g_nCheckpoint.load(), named.c_str());
    ShowBox(msg);
    return true;
}

BOOL CModulMDB::OpenDatabase() {
    Close();
    SetCheckpoint(6107);
    m_nCommitted = 0;
    m_bFailureShown = false;
    m_bLockGivenUp = false;
    m_bConnectCancelled = false;
    const ConnectionReading reading = ReadConnectionString(m_strInit);
    if (!reading.Accepted()) {
        ShowBox(RefusedInitText(reading.refused, reading.reason, "Der Export wurde abgebrochen."));
        return FALSE;
    }
    if (IsSqlite() && !m_strDatabaseFile.IsEmpty() && !CheckDatabaseFile(m_strDatabaseFile)) return FALSE;
    const CString file = SqliteFile();
    NewConnection();
    // the SQLite driver creates a missing file as it opens it
    bool creating = !file.IsEmpty() && !paths::FileExists(file);
    bool opened = m_pConnection->OpenUtf8(DriverConnectionString());
    if (m_bConnectCancelled) {
        // the user cancelled while the driver connected: nothing is written
        m_pConnection->Close();
        return FALSE;
    }
    if (opened) return TRUE;
    if (TellLocked()) return FALSE;
    CString msg;
    if (creating) {
        msg.Format(
            "(E:610#%d)\nDie Datenbank (%s) konnte nicht erzeugt werden.%s\nOLE DB meldet: %s\n\n"
            "Der Export wurde abgebrochen.",
            g_nCheckpoint.load(), desktop::PathForMessage(file).c_str(), SqliteFileReason(file, true).c_str(),
            ErrorText().c_str());
    } else {
        CString named = file.IsEmpty() ? CString() : " (" + desktop::PathForMessage(file) + ")";
        CString reason = file.IsEmpty() ? CString() : SqliteFileReason(file, false);
        msg.Format(
            "(E:611#%d)\nDie Datenbank%s konnte zum Schreiben nicht geöffnet werden.%s\nOLE DB meldet: %s\n\n"
            "Der Export wurde abgebrochen."_ansi,
            g_nCheckpoint.load(), named.c_str(), reason.c_str(), ErrorText().c_str());
    }
    ShowBox(msg);
    return FALSE;
}

CString CModulMDB::SqliteFileReason(const CString& file, bool creating) const {
    CString reason;
    // the file system's own name, as the driver gets it
    if (file.GetLength() > kSqliteDriverPathLimit) {
        reason.Format("\nDer Pfad ist %d Bytes lang; der SQLite-Treiber öffnet nur Pfade bis %d Bytes."_ansi,
                      file.GetLength(), kSqliteDriverPathLimit);
        return reason;
    }
    if (!creating) return reason;
    const CString folder = paths::DirName(file);
    if (paths::DirectoryExists(file)) {
        reason.Format("\n%s ist ein Ordner, keine Datei.", desktop::PathForMessage(file).c_str());
    } else if (!paths::DirectoryExists(folder)) {
        reason.Format("\nDen Ordner %s gibt es nicht.", desktop::PathForMessage(folder).c_str());
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        reason.Format("\nIm Ordner %s kann keine Datei angelegt werden: %s.", desktop::PathForMessage(folder).c_str(),
                      GermanErrnoText(err).c_str());
    }
    return reason;
}

bool CModulMDB::EnsureOpen() {
    if (m_pConnection && m_pConnection->IsOpen()) return true;
    if (!m_pConnection) NewConnection();
    return m_pConnection->OpenUtf8(DriverConnectionString());
}
