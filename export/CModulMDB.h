#pragma once
// The database engine: writes records as rows of one table of a database that
// it reaches through an ODBC connection string: an SQLite file (the SQLite
// ODBC driver creates a missing file) or a database server. It prepares the
// table (drops it on request, creates it, adds the columns it lacks) and then
// inserts each record, or updates the row with the same key.
//
//   CModulMDB mdb;
//   mdb.Reset();
//   mdb.AddColumn("IDX", "AUTOINCREMENT"); ...        // every column first
//   mdb.m_strKeyColumn = "Artikelnummer";
//   if (!mdb.SettingsDialog("mdb.ini", section, file, "Artikel")) return;   // cancelled
//   if (!mdb.OpenDatabase() || !mdb.PrepareTable()) return;                 // reported already
//   for (...) { mdb.ClearValues(); mdb.SetValue(name, value); ...; if (!mdb.WriteRecord()) break; }
//   mdb.Close();
//
// The SQL adapts to the database by marker words in the connection string
// (the driver's or provider's name when the string names one): "MySQL" or
// "MariaDB" (exact case), "Easysoft IB" (exact case), and in any case "SQL
// SERVER", "SQLOLEDB" or "FREETDS", "MSDAORA", "ORAOLEDB" or "ORACLE", and
// "SQLITE".
//
// Values are catalogue data: they reach the database only as bound parameters
// (each statement prepared once per export), an empty value as NULL. Table
// names are written in the database's identifier quoting; column names in the
// bracket form ([name], ']' doubled; SQLite "name") or in the plain form
// (blank + / - ( ) . : replaced by '_') quoted for the database, so no name
// can change a statement. Type texts from settings files must look like a
// type. Rows are written in transactions committed every kCommitEvery rows and
// by Close, so the rows written before a failure or a cancel stay;
// CommittedRows counts only those that reached the database.
//
// The connection string the driver gets is written anew from the entries of
// the one strict reading of connection strings (a string it refuses is
// refused, E:620), names an SQLite file by the file's own name (the string
// itself, Windows-1252, cannot hold every name) and bounds the waits: an
// SQLite file that another program holds locked is waited for at most
// kLockWaitSeconds under a progress window that keeps the program drawn, a
// MySQL or MariaDB server that stops answering for at most
// kServerTimeoutSeconds per call and kConnectTimeoutSeconds while connecting
// (under a progress window too), where the string sets no time of its own.
// Such a server's driver is never let reconnect by itself: a new session has
// lost the rows of the transaction, so a lost connection ends the export.
// A table the engine creates gets an index on its key column, so that
// updating by key costs one look-up per row, not a pass over the table.
//
// Every failure tells the user once (E:610 to E:620) and returns FALSE.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

class CProgressWnd;
class DbConnection;
class DbStatement;
class MdbExportChooser;

// One column (also used for a column group, of which only name and selected count).
struct DbColumn {
    CString m_strName;    // the program's name: key of SetValue and of the profile keys
    CString m_strDbName;  // the column's name in the database; starts as the name
    CString m_strType;    // "VARCHAR(255)", "LONGCHAR", "AUTOINCREMENT", "FLOAT", ...
    int m_bSelected = 1;
    int m_nPosition = 0;  // kept in profiles; the columns reach the database in table order
    CString m_strValue;   // the value of the current record
};

using DbColumnTable = std::vector<std::unique_ptr<DbColumn>>;

class CIniEx;

// The settings an export keeps in "mdb.ini" and in profile files, under the
// same keys in both. The engine and the dialog each hold a copy.
struct MdbSettings {
    int m_nType = 0;             // "Datenbanktyp": index in the dialog's type list
    CString m_strInit;           // "Initialisierung": the connection string
    CString m_strTable;          // "Tabellenname"
    int m_bDropTable = 0;        // "Tabelle löschen": drop an existing table first
    int m_bUpdate = 0;           // "Tabelle aktualisieren": update rows with the same key
    CString m_strAutoIncrement;  // "AUTOINCREMENT Ersatz": SQL type put in place of AUTOINCREMENT
    CString m_strLongChar;       // "LONGCHAR Ersatz": SQL type put in place of LONGCHAR
    int m_bNoBrackets = 0;       // "Keine eckigen Klammern": column names in the plain form
    int m_bDecimalPoint = 0;     // "Dezimaltrennzeichen Punkt": '.' in FLOAT values
    int m_bNoQuotesFloat = 0;    // "Keine Hochkomma bei FLOAT": kept; bound values have no quotes
    CString m_strProfile;        // the file the settings were read from, as messages name it; not stored

    // Missing keys read as 0 or empty.
    void ReadSettings(const CIniEx& ini, const CString& section);
    void WriteSettings(CIniEx& ini, const CString& section) const;
    MdbSettings& Settings() { return *this; }
    const MdbSettings& Settings() const { return *this; }
};

constexpr int kMaxDbColumns = 10000;
// Rows written between two commits.
constexpr int kCommitEvery = 1000;
// How long the export waits for an SQLite file that another program holds
// locked, and how long the driver waits each time before the window is drawn again.
constexpr int kLockWaitSeconds = 10;
constexpr int kLockTryMilliseconds = 200;
// How long a MySQL or MariaDB server may leave a call unanswered, and a
// connection being made.
constexpr int kServerTimeoutSeconds = 60;
constexpr int kConnectTimeoutSeconds = 15;
// The longest path (bytes of UTF-8) the SQLite ODBC driver opens.
constexpr int kSqliteDriverPathLimit = 504;

class CModulMDB : public MdbSettings {
public:
    CModulMDB();
    ~CModulMDB();
    CModulMDB(const CModulMDB&) = delete;
    CModulMDB& operator=(const CModulMDB&) = delete;

    // Deletes every column and column group.
    void Reset();
    // FALSE, and nothing added, when kMaxDbColumns columns exist already.
    BOOL AddColumn(const CString& name, const CString& type);

    // Loads the section's settings, runs the settings dialog (FALSE when the
    // user cancels it; nothing is saved then) and saves the confirmed settings.
    BOOL SettingsDialog(const CString& iniFile, const CString& section, const CString& databaseFile,
                        const CString& defaultTable);
    // The engine's settings in the per-user settings file. LoadProfile is
    // FALSE (and sets the defaults) when the file cannot be opened.
    BOOL LoadProfile(const CString& file, const CString& section);
    BOOL SaveProfile(const CString& file, const CString& section);

    BOOL OpenDatabase();
    BOOL PrepareTable();
    void ClearValues();
    // Sets the value of every column of that name (a FLOAT value gets '.' as
    // decimal point where the database wants it; a VARCHAR(n) value is cut to
    // n characters).
    BOOL SetValue(const CString& name, const CString& value);
    // Updates the row with the same key (update flag set and such a row
    // found), else inserts a row.
    BOOL WriteRecord();
    BOOL FindRecord();
    BOOL InsertRecord();
    BOOL UpdateRecord();
    BOOL TableExists(const CString& name);
    // Commits the rows written, closes and deletes the connection.
    void Close();

    // The database kinds, tested on the connection string each time they are
    // asked (on the driver's or provider's name when the string names one).
    bool IsMySql() const;
    bool IsEasysoftIb() const;
    bool IsSqlServer() const;
    bool IsOracle() const;
    bool IsSqlite() const;
    // Column names in the plain form (MySQL, Easysoft IB, Oracle, or the no-brackets flag).
    bool UsesPlainForm() const { return IsMySql() || IsEasysoftIb() || IsOracle() || m_bNoBrackets; }

    // The names as the statements write them. The plain form replaces each of
    // blank + / - ( ) . : by '_'; either form is then quoted for the database.
    static CString BracketForm(const CString& name);
    static CString PlainForm(const CString& name);
    CString QuotedName(const CString& name) const;
    CString ColumnName(const DbColumn& column) const;
    CString QuotedTable() const;
    // The column's definition in CREATE TABLE and ALTER TABLE.
    CString ColumnDefinition(const DbColumn& column) const;
    // The statements that fill the table, with their placeholders.
    CString InsertStatement() const;
    CString UpdateStatement() const;
    CString FindStatement() const;

    // Whether a type text from a settings file may go into CREATE and ALTER:
    // words, digits, blanks and at most one parenthesised list of numbers.
    static bool IsTypeText(const CString& type);
    // The replacement texts and the selected columns' types; the first one
    // that is no type is shown to the user (E:616) and the result is false.
    bool CheckTypeTexts() const;
    // A database file the SQLite driver can open: its connection string has
    // no quoting, so a ';' in the path would end the file name (the rest
    // becoming further entries). False after telling the user (E:618).
    static bool CheckDatabaseFile(const CString& path);
    // The SQLite file the connection string names, as the file system has it
    // (the chosen database file when the string names that); empty for other
    // databases.
    CString SqliteFile() const;
    // The connection string as the driver gets it (UTF-8): the chosen file by
    // its own name, and the waits bounded where the string does not say.
    std::string DriverConnectionString() const;
    // The E:620 message about a connection string the strict reading refuses:
    // the entry (its password masked) and why, then `closing`.
    static CString RefusedInitText(const CString& entry, const CString& reason, const CString& closing);
    // The user cancelled while the driver was connecting: OpenDatabase was
    // FALSE without a message.
    bool ConnectCancelled() const { return m_bConnectCancelled; }
    // Rows whose transaction was committed (with auto-commit: every row written).
    int CommittedRows() const { return m_nCommitted; }
    // A failure of writing rows (or of committing them) was told to the user.
    bool FailureShown() const { return m_bFailureShown; }

    int GetColumnCount() const { return int(m_columns.size()); }
    DbColumn* GetColumn(int i) { return i >= 0 && i < int(m_columns.size()) ? m_columns[size_t(i)].get() : nullptr; }

    // The settings dialog: the caller hands the function that shows it modally
    // (true for "EXPORT"); without one the dialog is passed over as if confirmed.
    using DialogRunner = std::function<bool(MdbExportChooser& chooser)>;
    void UseDialog(DialogRunner dialog) { m_dialog = std::move(dialog); }
    // Where this engine's connections come from; without a factory, ODBC.
    using ConnectionFactory = std::function<std::unique_ptr<DbConnection>()>;
    void UseConnections(ConnectionFactory connections) { m_connections = std::move(connections); }

    DbColumnTable m_columns;
    DbColumnTable m_groups;     // column groups; the database export defines none
    CString m_strKeyColumn;     // program name of the column whose value identifies a row
    CString m_strDatabaseFile;  // the SQLite file as the file system names it; empty for servers

private:
    struct Prepared;
    const DbColumn* KeyColumn() const;
    CString KeyName() const;  // the key column as WHERE writes it
    // The insert/update columns: selected and not AUTOINCREMENT, in table order.
    std::vector<int> FillColumns() const;
    bool EnsureOpen();
    void NewConnection();
    // The busy wait of the connection: a progress window while it lasts.
    bool WaitForLock(bool done);
    // The connect wait of a server connection: a progress window while it lasts.
    void WaitForConnect(bool done);
    // Why the SQLite driver could not open (or create) the file, as a line
    // starting with '\n' for the message; empty when the file system cannot tell.
    CString SqliteFileReason(const CString& file, bool creating) const;
    // An index on the key column of a table that PrepareTable has just given it.
    void CreateKeyIndex();
    // When the last call gave up waiting for a locked database: tells the
    // user (once) and is true.
    bool TellLocked();
    // " (Artikelnummer "A-1")": the record being written, by its key.
    CString RecordName() const;
    void ShowBox(const CString& text) const;
    void ShowList(const CString& text) const;
    CString ErrorText() const;
    bool BeginRows();
    bool RowDone();
    bool CommitRows();
    void BindFill(DbStatement& stmt, const std::vector<int>& columns) const;

    std::unique_ptr<DbConnection> m_pConnection;
    DialogRunner m_dialog;
    ConnectionFactory m_connections;
    std::unique_ptr<Prepared> m_prepared;
    bool m_bInTransaction = false;
    int m_nUncommitted = 0;
    int m_nCommitted = 0;
    bool m_bFailureShown = false;  // a failure was told: a failed commit after it says nothing more
    bool m_bLockGivenUp = false;   // the wait for a locked database was given up: no commit is tried
    std::unique_ptr<CProgressWnd> m_pLockWait;
    std::chrono::steady_clock::time_point m_lockWaitStart;
    std::unique_ptr<CProgressWnd> m_pConnectWait;
    std::chrono::steady_clock::time_point m_connectWaitStart;
    int m_nConnectSeconds = 0;  // the connect time limit the driver was given
    CString m_strServer;        // the server being connected to, as messages name it
    bool m_bConnectCancelled = false;
    int m_nStepBeforeWait = 0;
    bool m_bLookupFailed = false;
    std::unordered_map<std::string, std::vector<int>> m_byName;  // columns of a name, in table order
};
