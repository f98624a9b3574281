/*
 * Writes records into a database table over a connection, with the SQL shaped for the database
 * software named in the connection string. Columns are declared with AddColumn. SettingsDialog
 * loads a profile section, lets the user edit it, checks the type texts and the connection string,
 * and only then saves it. PrepareTable drops, creates or extends the table. Each record then goes
 * through ClearValues, SetValue and WriteRecord, which looks the key up and updates or inserts.
 * Rows are batched in transactions and Close commits what is left. The prepared statements in
 * m_prepared depend on the columns and settings, so every change to either discards them.
 */
#include "export/CModulMDB.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/CIniEx.h"
#include "base/CProgressWnd.h"
#include "base/Settings.h"
#include "export/MdbExportChooser.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/Odbc.h"
#include "platform/UiServices.h"

namespace {

using settings::Id;
using settings::In;

// The heading above the list of lines that ShowList shows.
const char kErrorHeading[] = "Folgender Fehler ist aufgetreten:";

// The value starts at 0, which is what the caller gets if settings::GetInt leaves it unchanged for
// a missing entry.
int GetInt(const CIniEx& ini, const CString& section, Id id) {
    int v = 0;
    settings::GetInt(ini, id, v, In(section));
    return v;
}

// The text counterpart of GetInt: an empty CString unless settings::GetText fills it.
CString GetText(const CIniEx& ini, const CString& section, Id id) {
    CString v;
    settings::GetText(ini, id, v, In(section));
    return v;
}

// The part of a connection string that names the database software: the value
// of its DRIVER= or PROVIDER= entry, or, when it has neither (a data source
// name), the whole string. So a file or database name that happens to hold a
// marker word does not change the SQL.
CString KindText(const CString& connection) {
    // The upper-case copy finds the keys in any case, and its offsets index the original string.
    // An entry counts only at the string's start or after a ';' with blanks between, so "XDRIVER="
    // is skipped and the search goes on one byte further. Example: "Provider=SQLOLEDB;Data
    // Source=x" gives "SQLOLEDB", while "DSN=lager" has neither key and is returned whole.
    CString upper = connection;
    upper.MakeUpper();
    for (const char* key : {"DRIVER=", "PROVIDER="}) {
        int at = 0;
        for (;;) {
            int hit = upper.Find(key, at);
            if (hit < 0) break;
            int before = hit - 1;
            while (before >= 0 && (upper[before] == ' ' || upper[before] == '\t')) --before;
            // The value is cut from the original, not the upper-case copy, up to the next ';' or
            // to the end.
            if (before < 0 || upper[before] == ';') {
                int start = hit + int(std::char_traits<char>::length(key));
                int end = connection.Find(';', start);
                CString value = end < 0 ? connection.Mid(start) : connection.Mid(start, end - start);
                return value;
            }
            at = hit + 1;
        }
    }
    return connection;
}

// Case-sensitive, so the MySQL, MariaDB and Easysoft markers must match exactly.
bool Contains(const CString& text, const char* marker) { return text.Find(marker) >= 0; }

// Case-insensitive, which works only because every marker passed in is already upper case.
bool ContainsUpper(const CString& text, std::initializer_list<const char*> markers) {
    CString upper = text;
    upper.MakeUpper();
    for (const char* m : markers)
        if (upper.Find(m) >= 0) return true;
    return false;
}

// "VARCHAR(n)" -> n; -1 for any other type.
int VarcharLength(const CString& type) {
    // The prefix test is case-sensitive, so "varchar(50)" gives -1. atoi stops at the ')', so
    // "VARCHAR(50)" gives 50 and "VARCHAR(x)" gives 0.
    if (type.Left(8) != "VARCHAR(") return -1;
    return std::atoi(type.c_str() + 8);
}

// Each closing character inside the name is doubled so it cannot end the quoted name early:
// Quoted("a]b", '[', ']') gives "[a]]b]".
CString Quoted(const CString& name, char open, char close) {
    CString out(open);
    for (int i = 0; i < name.GetLength(); ++i) {
        out += name[i];
        if (name[i] == close) out += close;
    }
    out += close;
    return out;
}

// Passwords typed into a connection string are never written into "mdb.ini" or
// a profile (profiles are handed from user to user): the files keep the string
// with an empty password, and the typed one is remembered for this run only,
// keyed by the string as stored, so a second export needs no new typing.
std::map<std::string, std::string>& TypedPasswords() {
    // The static map lives for the whole process and is shared by every CModulMDB, which lets a
    // password typed for one export serve the next.
    static std::map<std::string, std::string> typed;
    return typed;
}

// When removing the secrets changed the string, the full string is remembered under its stored
// form. So "...;PWD=geheim" is written as "...;PWD=", and TypedInit maps that stored text back to
// the typed one.
CString StoredInit(const CString& init) {
    CString stored = ReplaceConnectionSecrets(init, "");
    if (stored != init) TypedPasswords()[stored.GetString()] = init.GetString();
    return stored;
}

// A stored string with no password typed in this run comes back unchanged.
CString TypedInit(const CString& stored) {
    auto it = TypedPasswords().find(stored.GetString());
    return it == TypedPasswords().end() ? stored : CString(it->second.c_str());
}

}  // namespace

// ---- settings -----------------------------------------------------------------------------------

void MdbSettings::ReadSettings(const CIniEx& ini, const CString& section) {
    // The connection string goes through TypedInit, so a password typed earlier in this run comes
    // back into m_strInit.
    m_nType = GetInt(ini, section, Id::DbType);
    m_strInit = TypedInit(GetText(ini, section, Id::DbInit));
    m_strTable = GetText(ini, section, Id::DbTable);
    m_bDropTable = GetInt(ini, section, Id::DbDropTable);
    m_bUpdate = GetInt(ini, section, Id::DbUpdateTable);
    m_strAutoIncrement = GetText(ini, section, Id::DbAutoIncrement);
    m_strLongChar = GetText(ini, section, Id::DbLongChar);
    m_bNoBrackets = GetInt(ini, section, Id::DbNoBrackets);
    m_bDecimalPoint = GetInt(ini, section, Id::DbDecimalPoint);
    m_bNoQuotesFloat = GetInt(ini, section, Id::DbNoQuotesFloat);
}

// StoredInit both strips the password from what is written and registers the typed one for later
// ReadSettings calls.
void MdbSettings::WriteSettings(CIniEx& ini, const CString& section) const {
    settings::SetInt(ini, Id::DbType, m_nType, In(section));
    settings::SetText(ini, Id::DbInit, StoredInit(m_strInit), In(section));
    settings::SetText(ini, Id::DbTable, m_strTable, In(section));
    settings::SetInt(ini, Id::DbDropTable, m_bDropTable, In(section));
    settings::SetInt(ini, Id::DbUpdateTable, m_bUpdate, In(section));
    settings::SetText(ini, Id::DbAutoIncrement, m_strAutoIncrement, In(section));
    settings::SetText(ini, Id::DbLongChar, m_strLongChar, In(section));
    settings::SetInt(ini, Id::DbNoBrackets, m_bNoBrackets, In(section));
    settings::SetInt(ini, Id::DbDecimalPoint, m_bDecimalPoint, In(section));
    settings::SetInt(ini, Id::DbNoQuotesFloat, m_bNoQuotesFloat, In(section));
}

// ---- construction and columns ---------------------------------------------------------------------

// The statements that fill the table, prepared once per connection.
struct CModulMDB::Prepared {
    // The parameter order of INSERT and UPDATE, taken once from FillColumns. The statements are
    // prepared on first use. A failed flag is set only when Prepare itself returned nothing, and
    // it stops further attempts to prepare that statement.
    std::vector<int> fill;  // the columns of INSERT and UPDATE
    std::unique_ptr<DbStatement> insert, update, find;
    bool insertFailed = false, updateFailed = false, findFailed = false;
};

CModulMDB::CModulMDB() = default;

// Reset releases the prepared statements and the columns before Close commits and shuts the
// connection.
CModulMDB::~CModulMDB() {
    Reset();
    Close();
}

// Statements are discarded with the columns because their parameters follow the column list.
void CModulMDB::Reset() {
    m_columns.clear();
    m_groups.clear();
    m_byName.clear();
    m_prepared.reset();
}

// Refused once kMaxDbColumns columns exist. The position starts as the column's index. m_byName
// keeps every index under the name, so SetValue fills all columns that share a name.
BOOL CModulMDB::AddColumn(const CString& name, const CString& type) {
    if (int(m_columns.size()) >= kMaxDbColumns) return FALSE;
    auto c = std::make_unique<DbColumn>();
    c->m_strName = name;
    c->m_strDbName = name;
    c->m_strType = type;
    c->m_bSelected = 1;
    c->m_nPosition = int(m_columns.size());
    m_byName[name.str()].push_back(int(m_columns.size()));
    m_columns.push_back(std::move(c));
    m_prepared.reset();
    return TRUE;
}

// ---- database kinds and names ----------------------------------------------------------------------

bool CModulMDB::IsMySql() const {
    // Only the DRIVER or PROVIDER value is tested, so a database file called "mysql.mdb" reached
    // over another driver does not switch to MySQL quoting.
    CString kind = KindText(m_strInit);
    return Contains(kind, "MySQL") || Contains(kind, "MariaDB");
}

bool CModulMDB::IsEasysoftIb() const { return Contains(KindText(m_strInit), "Easysoft IB"); }

// FreeTDS counts as SQL Server, so such connections get bracket quoting and SQL Server types.
bool CModulMDB::IsSqlServer() const {
    return ContainsUpper(KindText(m_strInit), {"SQL SERVER", "SQLOLEDB", "FREETDS"});
}

bool CModulMDB::IsOracle() const { return ContainsUpper(KindText(m_strInit), {"MSDAORA", "ORAOLEDB", "ORACLE"}); }

bool CModulMDB::IsSqlite() const { return ContainsUpper(KindText(m_strInit), {"SQLITE"}); }

CString CModulMDB::BracketForm(const CString& name) { return Quoted(name, '[', ']'); }

// The check for '\0' is needed because strchr also matches the string's terminator. Example:
// "Preis (netto)" becomes "Preis__netto_".
CString CModulMDB::PlainForm(const CString& name) {
    CString out = name;
    for (int i = 0; i < out.GetLength(); ++i)
        if (std::strchr(" +/-().:", out[i]) && out[i] != '\0') out.SetAt(i, '_');
    return out;
}

// Names are always quoted in the database's own way, so no character of a name
// can change a statement: MySQL `name`, SQL Server [name], the others "name"
// (the SQLite driver reads no brackets: it splits statements at a ';' inside them).
CString CModulMDB::QuotedName(const CString& name) const {
    // m_bNoBrackets moves SQL Server to double quotes; each of the other kinds gets one fixed
    // form.
    if (IsMySql()) return Quoted(name, '`', '`');
    if (IsSqlServer() && !m_bNoBrackets) return BracketForm(name);
    return Quoted(name, '"', '"');
}

CString CModulMDB::ColumnName(const DbColumn& column) const {
    // With UsesPlainForm the name is made plain first and then quoted the database's way.
    // Otherwise brackets are used, except for SQLite, which cannot read them.
    if (UsesPlainForm()) return QuotedName(PlainForm(column.m_strDbName));
    return IsSqlite() ? QuotedName(column.m_strDbName) : BracketForm(column.m_strDbName);
}

CString CModulMDB::QuotedTable() const {
    // The table name takes brackets for SQL Server even when m_bNoBrackets is set, unlike the
    // column names in QuotedName.
    if (IsSqlServer()) return BracketForm(m_strTable);
    return QuotedName(m_strTable);
}

// The type text is rewritten in steps. LONGCHAR is replaced per database kind, AUTOINCREMENT is
// replaced by m_strAutoIncrement or the kind's own identity form, and a configured long-text type
// replaces any LONGCHAR still left. Example: SQL Server, type LONGCHAR, empty m_strLongChar gives
// "[Text] TEXT".
CString CModulMDB::ColumnDefinition(const DbColumn& column) const {
    const CString& db = column.m_strDbName;
    CString type = column.m_strType;
    CString name = ColumnName(column);
    if (UsesPlainForm()) type.Replace("LONGCHAR", m_strLongChar.IsEmpty() ? "LONGTEXT" : m_strLongChar.c_str());
    // For these kinds the plain-form replacement above is discarded: the type starts again from
    // the column's own text.
    if (IsSqlServer() || IsEasysoftIb()) {
        // their definitions take the bracket form even where the statements that fill the table do not
        name = BracketForm(db);
        type = column.m_strType;
        type.Replace("LONGCHAR", m_strLongChar.IsEmpty() ? "TEXT" : m_strLongChar.c_str());
    } else if (IsSqlite()) {
        type.Replace("LONGCHAR", m_strLongChar.IsEmpty() ? "TEXT" : m_strLongChar.c_str());
    }
    if (m_strAutoIncrement.IsEmpty()) {
        if (IsMySql())
            type.Replace("AUTOINCREMENT", ("MEDIUMINT NOT NULL AUTO_INCREMENT, PRIMARY KEY (" + name + ")").c_str());
        if (IsSqlServer()) type.Replace("AUTOINCREMENT", "INT IDENTITY(1,1) NOT NULL");
        if (IsSqlite()) type.Replace("AUTOINCREMENT", "INTEGER PRIMARY KEY AUTOINCREMENT");
    } else {
        type.Replace("AUTOINCREMENT", m_strAutoIncrement.c_str());
    }
    // This applies to every kind, after the replacements above; with an empty m_strLongChar the
    // word LONGCHAR stays for kinds that no branch above handled.
    if (!m_strLongChar.IsEmpty()) type.Replace("LONGCHAR", m_strLongChar.c_str());
    return name + " " + type;
}

// A type as SQL writes one: words (letters, digits, '_') and blanks, with at
// most one parenthesised list of numbers: "VARCHAR(255)", "DECIMAL(10, 2)",
// "INT IDENTITY(1,1) NOT NULL". Nothing else can reach CREATE or ALTER from a
// settings file.
bool CModulMDB::IsTypeText(const CString& type) {
    // Only one list is allowed, and it must be closed with a number before the ')'. "DECIMAL(10,
    // 2)" passes; "A(1)(2)", "X(,1)", "X(1,)", "X()" and "X(1" fail, as does any character after a
    // word other than blank, '_' or '('. An empty text passes, so empty settings are accepted.
    bool list = false;
    for (int i = 0; i < type.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(type[i]);
        // The c < 0x80 test keeps letters above 127 out, even where the locale's isalnum would
        // accept them.
        if (std::isalnum(c) && c < 0x80) continue;
        if (c == '_' || c == ' ' || c == '\t') continue;
        if (c != '(' || list) return false;
        list = true;
        // numbers separated by ',' (blanks allowed), then ')'
        bool number = false;
        for (++i; i < type.GetLength() && type[i] != ')'; ++i) {
            char d = type[i];
            if (d >= '0' && d <= '9') {
                number = true;
            } else if (d == ',') {
                if (!number) return false;
                number = false;
            } else if (d != ' ') {
                return false;
            }
        }
        // The inner loop left i on the ')', and the outer ++i moves past it; running out of text
        // means the list was never closed.
        if (i >= type.GetLength() || !number) return false;
    }
    return true;
}

bool CModulMDB::CheckTypeTexts() const {
    // The lambda shows the message and returns false, so each check can return its result
    // directly. Only selected columns have their types checked.
    auto refuse = [&](const CString& key, const CString& text) {
        CString msg;
        msg.Format(
            "(E:616#%d)\nDer Eintrag \"%s\" der Profildatei (%s) ist kein Datentyp:\n%s\n\n"
            "Erlaubt sind Wörter, Ziffern, Leerzeichen und eine Zahlenliste in Klammern, "
            "z. B. VARCHAR(255) oder DECIMAL(10, 2).\n\nDer Export wurde abgebrochen."_ansi,
            g_nCheckpoint.load(), key.c_str(), m_strProfile.c_str(), text.c_str());
        ShowBox(msg);
        return false;
    };
    if (!IsTypeText(m_strLongChar)) return refuse(settings::KeyOf(Id::DbLongChar), m_strLongChar);
    if (!IsTypeText(m_strAutoIncrement)) return refuse(settings::KeyOf(Id::DbAutoIncrement), m_strAutoIncrement);
    for (const auto& c : m_columns)
        if (c->m_bSelected && !IsTypeText(c->m_strType))
            return refuse(settings::KeyOf(Id::ColumnTypeRead, c->m_strName), c->m_strType);
    return true;
}

// Null when no column has the key name. With duplicate names the later column wins, which matches
// how AddColumn lists them.
const DbColumn* CModulMDB::KeyColumn() const {
    const DbColumn* key = nullptr;
    for (const auto& c : m_columns)
        if (c->m_strName == m_strKeyColumn) key = c.get();  // the last one of that name
    return key;
}

// Selected columns except AUTOINCREMENT ones, whose values the database makes, in m_columns order.
// This order fixes the parameter numbers shared by the statements and BindFill.
std::vector<int> CModulMDB::FillColumns() const {
    std::vector<int> fill;
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[size_t(i)]->m_bSelected && m_columns[size_t(i)]->m_strType != "AUTOINCREMENT") fill.push_back(i);
    return fill;
}

CString CModulMDB::InsertStatement() const {
    CString names, values;
    for (int i : FillColumns()) {
        if (!names.IsEmpty()) {
            names += ",";
            values += ",";
        }
        names += ColumnName(*m_columns[size_t(i)]) + " ";
        values += "? ";
    }
    return "INSERT INTO " + QuotedTable() + " (" + names + ") VALUES (" + values + ")";
}

CString CModulMDB::UpdateStatement() const {
    CString set;
    for (int i : FillColumns()) {
        if (!set.IsEmpty()) set += ",";
        set += ColumnName(*m_columns[size_t(i)]) + "=? ";
    }
    // The key is the last parameter, numbered p.fill.size() by UpdateRecord.
    return "UPDATE " + QuotedTable() + " SET " + set + "WHERE " + KeyName() + "=?";
}

CString CModulMDB::FindStatement() const { return "SELECT * FROM " + QuotedTable() + " WHERE " + KeyName() + "=?"; }

// SQLite reads a double-quoted name that names no column as a text: the key
// column goes qualified with its table, which it never reads so, and a missing
// key column is an error rather than a look-up that finds nothing.
CString CModulMDB::KeyName() const {
    // Empty when there is no key column.
    const DbColumn* key = KeyColumn();
    if (!key) return CString();
    return IsSqlite() ? QuotedTable() + "." + ColumnName(*key) : ColumnName(*key);
}

// ---- settings dialog and profile ---------------------------------------------------------------------

BOOL CModulMDB::SettingsDialog(const CString& iniFile, const CString& section, const CString& databaseFile,
                               const CString& defaultTable) {
    // The profile is loaded into this object, copied into the chooser, and copied back only after
    // OK. It is saved only after both checks pass, so a refused type or connection string is not
    // written back.
    SetCheckpoint(6104);
    m_strDatabaseFile = databaseFile;
    MdbExportChooser chooser(m_columns, m_groups, databaseFile);
    LoadProfile(iniFile, section);
    SetCheckpoint(6105);
    chooser.Settings() = Settings();
    // The caller's table name is used only when the profile names none.
    if (chooser.m_strTable.IsEmpty()) chooser.m_strTable = defaultTable;
    chooser.InitDialog();
    SetCheckpoint(6106);
    // Without a dialog function the settings are taken as loaded, as if confirmed.
    if (m_dialog && !m_dialog(chooser)) return FALSE;
    Settings() = chooser.Settings();
    // Statements prepared for the old settings would name the old table or columns.
    m_prepared.reset();
    // a type text of a loaded profile that is no type is neither used nor kept
    if (!CheckTypeTexts()) return FALSE;
    // nor is a connection string that the one reading of connection strings
    // refuses (one that an earlier version kept in the settings file)
    const ConnectionReading reading = ReadConnectionString(m_strInit);
    if (!reading.Accepted()) {
        ShowBox(RefusedInitText(reading.refused, reading.reason, "Der Export wurde abgebrochen."));
        return FALSE;
    }
    SaveProfile(iniFile, section);
    return TRUE;
}

BOOL CModulMDB::LoadProfile(const CString& file, const CString& section) {
    // Before reading, every group is selected and every column unselected without a position, so
    // an entry missing from the profile decides nothing.
    for (auto& g : m_groups) g->m_bSelected = 1;
    for (auto& c : m_columns) {
        c->m_bSelected = 0;
        c->m_nPosition = -1;
    }
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(file);
    // Without a profile file every setting takes its default, columns keep their index as position
    // and all are selected. FALSE reports the missing file, but the state is usable.
    if (!ini->IsOpen()) {
        SetCheckpoint(6137);
        Settings() = MdbSettings();
        m_strProfile = file;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            m_columns[size_t(i)]->m_nPosition = i;
            m_columns[size_t(i)]->m_bSelected = 1;
        }
        return FALSE;
    }
    ReadSettings(*ini, section);
    m_strProfile = desktop::PathForMessage(ini->GetPath());
    for (auto& g : m_groups) {
        int v = 1;
        if (!settings::GetInt(*ini, Id::GroupSelected, v, In(section, g->m_strName))) v = 1;
        g->m_bSelected = v;
    }
    SetCheckpoint(6136);
    int largest = 0;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        DbColumn& c = *m_columns[size_t(i)];
        int pos = i;
        if (!settings::GetInt(*ini, Id::ColumnPosition, pos, In(section, c.m_strName))) pos = i;
        int sel = 0;
        settings::GetInt(*ini, Id::ColumnSelected, sel, In(section, c.m_strName));
        c.m_bSelected = sel;
        CString name;
        // The database name comes from the profile or falls back to the field name. The type,
        // unlike the other entries, is never written back by SaveProfile.
        c.m_strDbName = settings::GetText(*ini, Id::ColumnTable, name, In(section, c.m_strName)) ? name : c.m_strName;
        CString type;
        if (settings::GetText(*ini, Id::ColumnTypeRead, type, In(section, c.m_strName))) c.m_strType = type;
        // A position already taken by an earlier column moves to one past the largest so far. With
        // A at 0 and B also at 0, B gets 1. A negative position is kept and filled by the loop
        // below.
        if (pos >= 0)
            for (int j = 0; j < i; ++j)
                if (m_columns[size_t(j)]->m_nPosition == pos) {
                    pos = largest + 1;
                    break;
                }
        c.m_nPosition = pos;
        largest = std::max(largest, pos);
    }
    // columns left without a position take the free ones
    for (auto& c : m_columns) {
        if (c->m_nPosition != -1) continue;
        int free = 0;
        while (std::any_of(m_columns.begin(), m_columns.end(), [&](const auto& o) { return o->m_nPosition == free; }))
            ++free;
        c->m_nPosition = free;
        if (!c->m_strName.IsEmpty()) c->m_bSelected = 1;
    }
    m_prepared.reset();
    return TRUE;
}

// FALSE when the file cannot be opened, otherwise the result of writing it. Columns without a name
// are skipped, matching the unnamed columns that LoadProfile selects when it places them.
BOOL CModulMDB::SaveProfile(const CString& file, const CString& section) {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(file);
    if (!ini->IsOpen()) return FALSE;
    WriteSettings(*ini, section);
    for (auto& g : m_groups) settings::SetInt(*ini, Id::GroupSelected, g->m_bSelected, In(section, g->m_strName));
    SetCheckpoint(6135);
    for (auto& c : m_columns) {
        if (c->m_strName.IsEmpty()) continue;
        settings::SetInt(*ini, Id::ColumnPosition, c->m_nPosition, In(section, c->m_strName));
        settings::SetInt(*ini, Id::ColumnSelected, c->m_bSelected, In(section, c->m_strName));
        settings::SetText(*ini, Id::ColumnTable, c->m_strDbName, In(section, c->m_strName));
    }
    return ini->WriteFile();
}

// ---- messages ------------------------------------------------------------------------------------

CString CModulMDB::ErrorText() const { return m_pConnection ? m_pConnection->LastError() : CString(); }

// A driver's message may quote the connection string: passwords never reach a window or a log.
void CModulMDB::ShowBox(const CString& text) const { Ui().AfxMessageBox(MaskConnectionSecrets(text), MB_OK); }

// The text is masked like ShowBox's, since statements and driver messages in it may hold the
// connection string.
void CModulMDB::ShowList(const CString& text) const {
    Ui().ShowMessageList(kErrorHeading, MaskConnectionSecrets(text));
}

// ---- the table ------------------------------------------------------------------------------------

BOOL CModulMDB::TableExists(const CString& name) {
    // EnsureOpen may open the connection here. Both sides are lowered, so "Artikel" finds
    // "ARTIKEL"; MakeLower changes only the copies in the vector.
    if (!EnsureOpen()) return FALSE;
    std::vector<CString> tables;
    if (!m_pConnection->TableNames(tables)) return FALSE;
    CString wanted = name;
    wanted.MakeLower();
    for (CString& t : tables)
        if (t.MakeLower() == wanted) return TRUE;
    return FALSE;
}

// Nothing is executed until the table name and the type texts pass. Every step that can meet a
// locked database asks TellLocked and stops with FALSE when it answers true.
BOOL CModulMDB::PrepareTable() {
    SetCheckpoint(6109);
    m_prepared.reset();
    // refused before anything is executed
    CString table = m_strTable;
    table.Trim();
    if (table.IsEmpty()) {
        CString msg;
        msg.Format("(E:617#%d)\nEs ist kein Tabellenname angegeben.\n\nDer Export wurde abgebrochen.",
                   g_nCheckpoint.load());
        ShowBox(msg);
        return FALSE;
    }
    if (!CheckTypeTexts()) return FALSE;
    // A drop is considered only when the connection was already open and m_bDropTable is set;
    // TableExists then asks the connection for its table names.
    bool open = m_pConnection && m_pConnection->IsOpen();
    bool exists = open && m_bDropTable && TableExists(m_strTable);
    if (TellLocked()) return FALSE;
    if (exists) {
        if (!m_pConnection->Execute("DROP TABLE " + QuotedTable())) {
            if (TellLocked()) return FALSE;
            CString msg;
            msg.Format(
                "(E:612#%d)\nDie Tabelle konnte nicht gelöscht werden.\nOLE DB meldet: %s\n\nDer Export wurde abgebrochen."_ansi,
                g_nCheckpoint.load(), ErrorText().c_str());
            ShowBox(msg);
            return FALSE;
        }
    }

    // Existing columns are read only when the table is kept; after a drop the list stays empty and
    // the table is created anew. The non-MySQL list is filtered by an exact, case-sensitive table
    // name.
    std::vector<CString> existing;
    open = EnsureOpen();
    if (open && !m_bDropTable) {
        if (IsMySql()) {
            if (!m_pConnection->QueryFirstColumn("SHOW COLUMNS FROM " + QuotedTable(), existing)) existing.clear();
        } else {
            std::vector<std::pair<CString, CString>> columns;
            if (m_pConnection->Columns(m_strTable, columns))
                for (auto& [table, column] : columns)
                    if (table == m_strTable) existing.push_back(column);
        }
        if (TellLocked()) return FALSE;
    }
    // With no known columns the first missing column creates the table, and every later one is
    // added by ALTER. With three selected columns and a new table: CREATE with a, then ADD b, then
    // ADD c.
    const bool hadColumns = !existing.empty();

    int added = 0;
    const DbColumn* key = KeyColumn();
    bool keyAdded = false;
    for (auto& column : m_columns) {
        if (!column->m_bSelected) continue;
        SetCheckpoint(6110);
        const CString plain = PlainForm(column->m_strDbName);
        // A column counts as present under its plain form or its database name, compared
        // case-sensitively.
        bool present = std::any_of(existing.begin(), existing.end(),
                                   [&](const CString& e) { return e == plain || e == column->m_strDbName; });
        if (present) continue;
        CString definition = ColumnDefinition(*column);
        // Without an open connection nothing is executed, and PrepareTable still returns TRUE.
        if (!open) continue;
        CString sql = added == 0 && !hadColumns ? "CREATE TABLE " + QuotedTable() + " (" + definition + ")"
                                                : "ALTER TABLE " + QuotedTable() + " ADD " + definition;
        bool creating = added == 0 && !hadColumns;
        ++added;
        if (m_pConnection->Execute(sql)) {
            // Only a key column created in this run earns an index, as CreateKeyIndex explains.
            keyAdded = keyAdded || column.get() == key;
            continue;
        }
        if (TellLocked()) return FALSE;
        CString msg;
        if (creating)
            msg.Format(
                "(E:613#%d)\r\nDie Tabelle (%s) konnte nicht neu angelegt werden.\r\nOLE DB meldet: %s\r\n\r\n%s\r\n\r\n"
                "Der Export wurde abgebrochen.",
                g_nCheckpoint.load(), m_strTable.c_str(), ErrorText().c_str(), sql.c_str());
        else
            msg.Format(
                "(E:614#%d)\r\nEine neue Spalte (%s) konnte nicht angelegt werden.\r\nOLE DB meldet: %s\r\n\r\n%s\r\n\r\n"
                "Der Export wurde abgebrochen.",
                g_nCheckpoint.load(), column->m_strDbName.c_str(), ErrorText().c_str(), sql.c_str());
        ShowList(msg);
        return FALSE;
    }
    if (keyAdded) CreateKeyIndex();
    return TRUE;
}

// Updating by key looks each key up: without an index every look-up (and
// every UPDATE) reads the whole table, and updating a table costs the square
// of its rows. Only a column the engine has just made gets one, so no table of
// the user's changes beyond what the export adds. A database that refuses
// the index (a name in use, a type it cannot index) is written all the same.
void CModulMDB::CreateKeyIndex() {
    // The result of CREATE INDEX is ignored on purpose. Example name: table "Artikel", key "Art
    // Nr" gives Artikel_Art_Nr for the other databases and Art_Nr for MySQL.
    const DbColumn* key = KeyColumn();
    if (!key || !m_pConnection || !m_pConnection->IsOpen()) return;
    CString column = ColumnName(*key);
    // MySQL indexes long texts by a leading part only
    if (IsMySql() && ContainsUpper(key->m_strType, {"TEXT", "LONGCHAR", "BLOB"})) column += "(255)";
    // MySQL names an index per table, the others per database
    const CString name =
        IsMySql() ? PlainForm(key->m_strDbName) : PlainForm(m_strTable) + "_" + PlainForm(key->m_strDbName);
    m_pConnection->Execute("CREATE INDEX " + QuotedName(name) + " ON " + QuotedTable() + " (" + column + ")");
}

// ---- records --------------------------------------------------------------------------------------

void CModulMDB::ClearValues() {
    // An empty value is later bound as NULL by BindFill, so a field not set for a record is
    // written as NULL.
    SetCheckpoint(6113);
    for (auto& c : m_columns) c->m_strValue.Empty();
}

// An unknown name is not an error: TRUE is returned and nothing is stored. For FLOAT columns a
// decimal comma becomes a point ("12,5" to "12.5") for the listed kinds or with m_bDecimalPoint. A
// VARCHAR(n) value is cut to n characters: "ABCDE" in VARCHAR(3) is stored as "ABC".
BOOL CModulMDB::SetValue(const CString& name, const CString& value) {
    auto it = m_byName.find(name.str());
    if (it == m_byName.end()) return TRUE;
    for (int i : it->second) {
        DbColumn& c = *m_columns[size_t(i)];
        SetCheckpoint(6111);
        CString v = value;
        if (c.m_strType == "FLOAT" &&
            (m_bDecimalPoint || IsMySql() || IsSqlServer() || IsEasysoftIb() || IsOracle() || IsSqlite()))
            v.Replace(',', '.');
        int n = VarcharLength(c.m_strType);
        if (n >= 0 && v.GetLength() > n) v.Truncate(n);
        SetCheckpoint(6112);
        c.m_strValue = std::move(v);
    }
    return TRUE;
}

// Parameters are numbered by place in the list, not by column index. An empty text is bound as
// NULL, so an empty string cannot be stored.
void CModulMDB::BindFill(DbStatement& stmt, const std::vector<int>& columns) const {
    int n = 0;
    for (int i : columns) {
        const CString& v = m_columns[size_t(i)]->m_strValue;
        if (v.IsEmpty()) stmt.SetNull(n++);
        else stmt.SetText(n++, v);
    }
}

// The fill list is fixed when the statements are first needed. If the connection refuses to turn
// autocommit off, each row commits on its own and RowDone counts it straight away.
bool CModulMDB::BeginRows() {
    if (!m_prepared) {
        m_prepared = std::make_unique<Prepared>();
        m_prepared->fill = FillColumns();
    }
    // one transaction for many rows: a commit per row would cost a disk flush each
    if (!m_bInTransaction && m_pConnection->SetAutoCommit(false)) {
        m_bInTransaction = true;
        m_nUncommitted = 0;
    }
    return true;
}

// The counter is cleared before committing, so rows lost to a failed commit are not counted again
// by the next one.
bool CModulMDB::CommitRows() {
    if (!m_bInTransaction || !m_pConnection) return true;
    int rows = m_nUncommitted;
    m_nUncommitted = 0;
    if (m_pConnection->Commit()) {
        m_nCommitted += rows;
        return true;
    }
    // the rows of the transaction are lost; after a failure already told
    // (a lost connection fails the statement first) the user hears nothing more
    if (TellLocked() || m_bFailureShown) return false;
    m_bFailureShown = true;
    CString msg;
    msg.Format(
        "(E:615#%d)\nDatensatz konnte nicht gespeichert werden.\r\n\r\n'%s'\nOLE DB meldet: %s\r\n\r\nDer Export wurde abgebrochen.",
        g_nCheckpoint.load(), "COMMIT", ErrorText().c_str());
    ShowList(msg);
    return false;
}

// Inside a transaction the kCommitEvery-th row since the last commit triggers CommitRows; a failed
// commit makes this row's write fail too.
bool CModulMDB::RowDone() {
    if (!m_bInTransaction) {
        ++m_nCommitted;
        return true;
    }
    if (++m_nUncommitted < kCommitEvery) return true;
    return CommitRows();
}

// FALSE means either no row or a failure; m_bLookupFailed tells them apart for WriteRecord. A
// missing key value is bound as NULL, and since SQL compares nothing equal to NULL, such records
// find no row and are inserted.
BOOL CModulMDB::FindRecord() {
    m_bLookupFailed = false;
    if (!m_pConnection || !m_pConnection->IsOpen()) return FALSE;
    BeginRows();
    const DbColumn* key = KeyColumn();
    SetCheckpoint(6115);
    Prepared& p = *m_prepared;
    // findFailed is set only when Prepare gave nothing; a statement that merely failed to execute
    // is kept and tried again for the next record.
    if (!p.find && !p.findFailed) p.find = m_pConnection->Prepare(FindStatement(), 1);
    bool ok = p.find != nullptr;
    if (ok) {
        if (!key || key->m_strValue.IsEmpty()) p.find->SetNull(0);
        else p.find->SetText(0, key->m_strValue);
        ok = p.find->Execute();
    }
    if (!ok) {
        p.findFailed = !p.find;
        m_bLookupFailed = true;
        if (TellLocked()) return FALSE;
        m_bFailureShown = true;
        CString msg;
        msg.Format(
            "(E:615#%d)\nDatensatz%s konnte nicht ausgelesen werden.\r\n\r\n'%s'\r\n\r\nOLE DB meldet: %s\r\n\r\n"
            "Der Export wurde abgebrochen.",
            g_nCheckpoint.load(), RecordName().c_str(), FindStatement().c_str(), ErrorText().c_str());
        ShowList(msg);
        return FALSE;
    }
    return p.find->HasRow() ? TRUE : FALSE;
}

BOOL CModulMDB::InsertRecord() {
    // Without an open connection nothing is written and the record counts as done.
    if (!m_pConnection || !m_pConnection->IsOpen()) return TRUE;
    BeginRows();
    Prepared& p = *m_prepared;
    SetCheckpoint(6114);
    SetCheckpoint(6115);
    // One parameter per fill column, bound in the same order by BindFill.
    if (!p.insert && !p.insertFailed) p.insert = m_pConnection->Prepare(InsertStatement(), int(p.fill.size()));
    bool ok = p.insert != nullptr;
    if (ok) {
        BindFill(*p.insert, p.fill);
        ok = p.insert->Execute();
    }
    if (!ok) {
        p.insertFailed = !p.insert;
        if (TellLocked()) return FALSE;
        m_bFailureShown = true;
        CString msg;
        msg.Format(
            "(E:615#%d)\nDatensatz%s konnte nicht gespeichert werden.\r\n\r\n'%s'\nOLE DB meldet: %s\r\n\r\n"
            "Der Export wurde abgebrochen.",
            g_nCheckpoint.load(), RecordName().c_str(), InsertStatement().c_str(), ErrorText().c_str());
        ShowList(msg);
        return FALSE;
    }
    return RowDone() ? TRUE : FALSE;
}

BOOL CModulMDB::UpdateRecord() {
    if (!m_pConnection || !m_pConnection->IsOpen()) return TRUE;
    BeginRows();
    Prepared& p = *m_prepared;
    SetCheckpoint(6115);
    // The extra parameter is the key value of the WHERE clause.
    if (!p.update && !p.updateFailed) p.update = m_pConnection->Prepare(UpdateStatement(), int(p.fill.size()) + 1);
    bool ok = p.update != nullptr;
    if (ok) {
        BindFill(*p.update, p.fill);
        const DbColumn* key = KeyColumn();
        if (!key || key->m_strValue.IsEmpty()) p.update->SetNull(int(p.fill.size()));
        else p.update->SetText(int(p.fill.size()), key->m_strValue);
        ok = p.update->Execute();
    }
    if (!ok) {
        p.updateFailed = !p.update;
        if (TellLocked()) return FALSE;
        m_bFailureShown = true;
        CString msg;
        msg.Format(
            "(E:615#%d)\nDatensatz%s konnte nicht geändert werden.\r\n\r\n'%s'\r\n\r\nOLE DB meldet: %s\r\n\r\n"
            "Der Export wurde abgebrochen."_ansi,
            g_nCheckpoint.load(), RecordName().c_str(), UpdateStatement().c_str(), ErrorText().c_str());
        ShowList(msg);
        return FALSE;
    }
    return RowDone() ? TRUE : FALSE;
}

BOOL CModulMDB::WriteRecord() {
    // Only update mode with a key column looks the key up. A failed look-up stops the record, a
    // found row is updated, and anything else is inserted.
    if (m_bUpdate && !m_strKeyColumn.IsEmpty()) {
        BOOL found = FindRecord();
        if (m_bLookupFailed) return FALSE;
        if (found) return UpdateRecord();
    }
    return InsertRecord();
}

// Pending rows are committed and autocommit is restored unless waiting for a lock was given up.
// The statements are released before the connection is closed.
void CModulMDB::Close() {
    SetCheckpoint(6108);
    // a database still locked would only be waited for again: its transaction holds no rows
    if (m_bInTransaction && !m_bLockGivenUp && m_pConnection && m_pConnection->IsOpen()) {
        CommitRows();
        m_pConnection->SetAutoCommit(true);
    }
    m_bInTransaction = false;
    m_nUncommitted = 0;
    m_prepared.reset();
    if (m_pConnection) m_pConnection->Close();
    m_pConnection.reset();
    m_pLockWait.reset();
}

// Example: key column "ID" holding 42 gives ` (ID "42")`, which follows "Datensatz" in the
// messages; empty when there is no key or no value.
CString CModulMDB::RecordName() const {
    const DbColumn* key = KeyColumn();
    if (!key || key->m_strValue.IsEmpty()) return CString();
    return " (" + key->m_strName + " \"" + key->m_strValue + "\")";
}
