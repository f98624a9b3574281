/*
 * Backs the database-export dialog: it edits the selection and database names of the column and
 * group lists in place, holds a driver type with its proposed ODBC connection string, and saves
 * and loads all of it as a profile in one settings section. With a database file only the SQLite
 * type is offered, and the proposal is entry 0 plus the file. Without a file, four server types
 * are offered and shifted into the table by kServerProviderOffset. A profile is checked for its
 * encoding, its section and its connection entries before anything is applied, and loading ends
 * with InitDialog.
 */
#include "export/MdbExportChooser.h"

#include <cstdlib>

#include "base/CIniEx.h"
#include "base/Settings.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/Odbc.h"
#include "platform/UiServices.h"

// Entry 0 is the embedded file database: the SQLite ODBC driver creates a
// missing file. The server entries name the Debian drivers where there is
// one (FreeTDS, MariaDB); Oracle and the own string are patterns to complete.
const char* const g_dbProviderStrings[kDbProviderCount] = {
    "Driver=SQLite3;Database=",
    "Driver=FreeTDS;Server=localhost;Port=1433;ClientCharset=UTF-8;UID=sa;PWD=;Database=",
    "DRIVER={MariaDB Unicode};SERVER=localhost;USER=root;OPTION=3;DATABASE=",
    "Driver=Oracle;DBQ=localhost:1521/ORCL;UID=...;PWD=...;",
    "Driver=...;Server=...;UID=...;PWD=...;",
};

namespace {

// Every profile value, both the dialog's settings and those of each column and group, is stored
// under this one section.
const char* const kSection = settings::kDatabaseProfileSection;

using settings::Id;
using settings::In;

// Because a missing entry reads as 0, a column or group that the profile does not name becomes
// unselected, and a column gets position 0.
int ReadInt(const CIniEx& ini, Id id, const CString& name) {
    int v = 0;
    settings::GetInt(ini, id, v, In(kSection, name));  // missing or empty: 0
    return v;
}

}  // namespace

MdbExportChooser::MdbExportChooser(DbColumnTable& columns, DbColumnTable& groups, const CString& databaseFile)
    : m_columns(columns), m_groups(groups), m_strFile(databaseFile) {}

CString MdbExportChooser::ShownFile() const { return desktop::PathForMessage(m_strFile); }

std::vector<CString> MdbExportChooser::TypeNames() const {
    // The two variants differ only by whether a database file was given.
    if (HasFile()) return {"SQLite"};
    return {"SQL Server", "MySQL", "Oracle", "(eigene Initialisierung)"};
}

CString MdbExportChooser::ProposedInit(int type) const {
    int count = int(TypeNames().size());
    // An index outside the current list falls back to 0; without a file, type 1 takes table entry
    // 1 + kServerProviderOffset.
    if (type < 0 || type >= count) type = 0;
    // With a file, the list has one name, so type is 0 here and the string is entry 0 followed by
    // the file's shown path.
    if (HasFile()) return CString(g_dbProviderStrings[type]) + ShownFile();
    return g_dbProviderStrings[type + kServerProviderOffset];
}

void MdbExportChooser::InitDialog() {
    SetCheckpoint(8605);
    // both variants keep their settings in one section: a type stored by the
    // other one may lie outside this list
    if (m_nType < 0 || m_nType >= int(TypeNames().size())) m_nType = 0;
    SetCheckpoint(8606);
    // With a file, KeepsConnectionString is false, so the string is recomputed on every call; a
    // server string the user typed survives.
    if (!KeepsConnectionString(m_strInit)) m_strInit = ProposedInit(m_nType);
    SetCheckpoint(8607);
    // The selection starts empty, then the first column, if any, is selected and its database name
    // is loaded into the edit text.
    m_nSelected = -1;
    m_strNewName.Empty();
    if (!m_columns.empty()) SelectItem(0);
    SetCheckpoint(8610);
}

bool MdbExportChooser::KeepsConnectionString(const CString& init) const {
    // A server string is kept only if it is not empty and does not contain the SQLite prefix, so a
    // string stored by the file variant is replaced with a server proposal.
    return !HasFile() && !init.IsEmpty() && init.Find(g_dbProviderStrings[0]) < 0;
}

MdbExportChooser::Refusal MdbExportChooser::RefusedConnectionEntry(const CString& connection) {
    // what the ODBC drivers of the type list read to reach a database
    static const char* const kNeeded[] = {
        // driver manager, server, database, user
        "DRIVER", "DSN", "DESCRIPTION", "SERVER", "SERVERNAME", "ADDRESS", "PORT", "SOCKET", "TCPIP", "DATABASE", "DB",
        "DBQ", "UID", "USER", "PWD", "PASSWORD",
        // options, character sets, time limits
        "OPTION", "OPTIONS", "CHARSET", "CLIENTCHARSET", "TDS_VERSION", "APP", "WSID", "LANGUAGE", "NO_PROMPT",
        "CONN_TIMEOUT", "READ_TIMEOUT", "WRITE_TIMEOUT", "AUTO_RECONNECT", "FORWARDONLY", "SCHEMANOERROR",
        // encryption
        "FORCETLS", "TLSVERSION", "ENCRYPTION", "SSLVERIFY", "SSLCIPHER", "SSLCA", "SSLCAPATH", "SSLCERT", "SSLKEY",
        "SSLCRL", "SSLCRLPATH", "SSLFP", "TLSPEERFP",
        // the SQLite driver
        "TIMEOUT", "STEPAPI", "SYNCPRAGMA", "NOTXN", "SHORTNAMES", "LONGNAMES", "NOCREAT", "NOWCHAR", "FKSUPPORT",
        "JOURNALMODE", "BIGINT", "JDCONV", "OEMCP"};
    // the bit of OPTION with which the MariaDB and MySQL drivers read ~/.my.cnf
    constexpr unsigned long kReadsOptionFile = 65536;

    // The parser's own refusal is passed on unchanged; the checks below run only on a string it
    // accepted.
    const ConnectionReading reading = ReadConnectionString(connection);
    if (!reading.Accepted()) return {reading.refused, reading.reason};
    // the entries as the program reads them, then as a driver that knows no braces does
    std::vector<ConnectionEntry> all = reading.entries;
    const std::vector<ConnectionEntry> pieces = ConnectionPieces(connection);
    all.insert(all.end(), pieces.begin(), pieces.end());
    for (const ConnectionEntry& e : all) {
        bool needed = false;
        // Keys are compared without regard to case; the first key not on the list refuses the
        // string with the general reason.
        for (const char* k : kNeeded) needed = needed || e.key.CompareNoCase(k) == 0;
        if (!needed)
            return {e.key,
                    "Aus einer Profildatei übernimmt das Programm nur Einträge, die eine Verbindung braucht (wie "
                    "DRIVER, SERVER, PORT, DATABASE, UID oder CHARSET), keine, die beim Verbinden Anweisungen "
                    "ausführen, Programmcode laden oder Dateien nennen."_ansi};
    }
    // Each piece is compared with all earlier ones, and the later duplicate's text is reported.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (pieces[i].key.CompareNoCase(pieces[j].key) == 0) {
                CString reason;
                reason.Format("Der Name %s steht mehr als einmal in der Initialisierung.", pieces[i].key.c_str());
                return {pieces[i].text, reason};
            }
    for (const ConnectionEntry& e : all) {
        // the driver manager loads a DRIVER given as a path as it stands
        if (e.key.CompareNoCase("DRIVER") == 0 && (e.value.Find('/') >= 0 || e.value.Find('\\') >= 0))
            return {e.key + "=" + e.value,
                    "Der Treiber ist als Datei angegeben statt als installierter Treiber; diese Datei würde beim "
                    "Verbinden als Programmcode geladen."_ansi};
        // strtoul reads the leading decimal digits: OPTION=3 passes, and OPTION=65539 is refused
        // because 65539 & 65536 is not 0. A non-numeric value reads as 0 and passes.
        if ((e.key.CompareNoCase("OPTION") == 0 || e.key.CompareNoCase("OPTIONS") == 0) &&
            (std::strtoul(e.value.c_str(), nullptr, 10) & kReadsOptionFile) != 0)
            return {e.text,
                    "Der Wert setzt das Bit 65536, mit dem der Treiber beim Verbinden die Optionsdatei ~/.my.cnf "
                    "liest (wie mit USE_MYCNF)."};
    }
    // An empty Refusal means that the string is accepted.
    return {};
}

void MdbExportChooser::ChangeType(int type) {
    m_nType = type;
    // Changing the type always replaces the connection string with the new proposal, discarding
    // any edits.
    if (m_nType < 0 || m_nType >= int(TypeNames().size())) m_nType = 0;
    m_strInit = ProposedInit(m_nType);
}

CString MdbExportChooser::ItemText(int item) const {
    // No range check is made here: callers pass an index below ItemCount().
    const DbColumn& c = *m_columns[size_t(item)];
    return c.m_strName + " -> " + c.m_strDbName;
}

bool MdbExportChooser::ItemChecked(int item) const { return m_columns[size_t(item)]->m_bSelected != 0; }

void MdbExportChooser::ToggleItem(int item) {
    SetCheckpoint(8611);
    // Indexes out of range are ignored, as in SelectItem and ToggleGroup.
    if (item < 0 || item >= ItemCount()) return;
    DbColumn& c = *m_columns[size_t(item)];
    c.m_bSelected = c.m_bSelected ? 0 : 1;
}

void MdbExportChooser::SelectItem(int item) {
    SetCheckpoint(8612);
    if (item < 0 || item >= ItemCount()) return;
    m_nSelected = item;
    m_strNewName = m_columns[size_t(item)]->m_strDbName;
}

void MdbExportChooser::RenameSelected(const CString& name) {
    // The edit text follows the input even when no column is selected; only a selected column
    // receives the name.
    m_strNewName = name;
    if (m_nSelected < 0 || m_nSelected >= ItemCount()) return;
    m_columns[size_t(m_nSelected)]->m_strDbName = name;
}

void MdbExportChooser::SelectAll() {
    for (auto& c : m_columns) c->m_bSelected = 1;
}

void MdbExportChooser::SelectNone() {
    for (auto& c : m_columns) c->m_bSelected = 0;
}

void MdbExportChooser::InvertSelection() {
    for (auto& c : m_columns) c->m_bSelected = c->m_bSelected ? 0 : 1;
}

void MdbExportChooser::ToggleGroup(int group) {
    SetCheckpoint(8616);
    if (group < 0 || group >= GroupCount()) return;
    SetCheckpoint(8617);
    DbColumn& g = *m_groups[size_t(group)];
    g.m_bSelected = g.m_bSelected ? 0 : 1;
}

bool MdbExportChooser::AcceptInput() const {
    // Trim changes the string, so it works on a copy; a name of blanks only is refused.
    CString table = m_strTable;
    if (table.Trim().IsEmpty()) {
        Ui().AfxMessageBox("Bitte geben Sie einen Tabellennamen an.", MB_OK);
        return false;
    }
    // Only the parser's verdict is checked here, not the key list of RefusedConnectionEntry.
    const ConnectionReading reading = ReadConnectionString(m_strInit);
    if (reading.Accepted()) return true;
    SetCheckpoint(8613);
    Ui().AfxMessageBox(
        CModulMDB::RefusedInitText(reading.refused, reading.reason, "Bitte korrigieren Sie die Initialisierung."),
        MB_OK);
    return false;
}

bool MdbExportChooser::SaveProfile(const CString& path) {
    std::shared_ptr<CIniEx> ini = CIniEx::Shared(path);
    if (!ini->IsOpen()) return false;
    WriteSettings(*ini, kSection);
    // Each group and column keeps its entries under its own name inside the section.
    for (auto& g : m_groups) settings::SetInt(*ini, Id::GroupSelected, g->m_bSelected, In(kSection, g->m_strName));
    for (auto& c : m_columns) {
        settings::SetInt(*ini, Id::ColumnPosition, c->m_nPosition, In(kSection, c->m_strName));
        settings::SetInt(*ini, Id::ColumnSelected, c->m_bSelected, In(kSection, c->m_strName));
        settings::SetText(*ini, Id::ColumnTable, c->m_strDbName, In(kSection, c->m_strName));
    }
    // The profile counts as saved only if the file was written.
    return ini->WriteFile() != FALSE;
}

BOOL MdbExportChooser::LoadProfile(const CString& path) {
    CFile probe;
    // The open is tried first so that an unreadable path gets its own message before the settings
    // reader touches it.
    if (!probe.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        Ui().AfxMessageBox("Profildatei kann nicht geöffnet werden: "_ansi + desktop::PathForMessage(path), MB_OK);
        return FALSE;
    }
    unsigned char head[2] = {};
    unsigned got = 0;
    try {
        // A failed read leaves got at 0, which skips the encoding check.
        got = probe.Read(head, sizeof head);
    } catch (const CFileException&) {
        got = 0;
    }
    probe.Close();
    // a UTF-16 file begins with its byte-order mark or, without one, has a
    // zero byte beside each character of the first line ("[")
    if (got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF) || head[0] == 0 ||
                     head[1] == 0)) {
        Ui().AfxMessageBox("Die Datei (" + desktop::PathForMessage(path) +
                               ") wird nicht geladen: Sie ist in UTF-16 (Unicode) gespeichert, eine Profildatei "
                               "aber als Text in ANSI oder UTF-8.\nBitte speichern Sie sie als ANSI oder UTF-8.",
                           MB_OK);
        return FALSE;
    }
    std::shared_ptr<CIniEx> ini = CIniEx::Shared(path);
    if (!ini->IsOpen()) return FALSE;
    // A negative index means that the section is missing.
    if (ini->FindSection(kSection) < 0) {
        Ui().AfxMessageBox("Die Datei (" + desktop::PathForMessage(path) +
                               ") ist keine Profildatei der Datenbankausgabe: Ihr fehlt der Abschnitt [mdb_out].",
                           MB_OK);
        return FALSE;
    }
    // The settings are read into a separate object, so a refused profile leaves the current
    // settings untouched.
    MdbSettings loaded;
    loaded.ReadSettings(*ini, kSection);
    // Only a server string that would be kept is checked; with a file, InitDialog replaces the
    // string anyway.
    if (KeepsConnectionString(loaded.m_strInit)) {
        const Refusal refused = RefusedConnectionEntry(loaded.m_strInit);
        if (!refused.IsEmpty()) {
            SetCheckpoint(8614);
            CString msg;
            msg.Format(
                "(E:620#%d)\nDie Profildatei (%s) wird nicht geladen: Ihre Initialisierung enthält den Eintrag "
                "\"%s\".\n%s"_ansi,
                g_nCheckpoint.load(), desktop::PathForMessage(path).c_str(),
                MaskConnectionSecrets(refused.entry).c_str(), refused.reason.c_str());
            Ui().AfxMessageBox(msg, MB_OK);
            return FALSE;
        }
    }
    // The loaded settings are applied only after every check has passed.
    Settings() = loaded;
    m_strProfile = desktop::PathForMessage(path);
    for (auto& g : m_groups) g->m_bSelected = ReadInt(*ini, Id::GroupSelected, g->m_strName);
    for (auto& c : m_columns) {
        c->m_nPosition = ReadInt(*ini, Id::ColumnPosition, c->m_strName);
        c->m_bSelected = ReadInt(*ini, Id::ColumnSelected, c->m_strName);
        // a column the profile does not name keeps its own name in the database
        CString name;
        c->m_strDbName =
            settings::GetText(*ini, Id::ColumnTable, name, In(kSection, c->m_strName)) ? name : c->m_strName;
        CString type;
        // A column type is replaced only when the profile has one; otherwise the column keeps its
        // current type.
        if (settings::GetText(*ini, Id::ColumnTypeRead, type, In(kSection, c->m_strName))) c->m_strType = type;
    }
    // InitDialog brings the type back into range, replaces a string that is not kept, and resets
    // the selection to the first column.
    InitDialog();
    return TRUE;
}
