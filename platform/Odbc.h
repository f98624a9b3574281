#pragma once
// Database access through ODBC (unixODBC): a connection opened with a
// connection string, statements run directly or prepared once and run again
// and again with bound parameters, the tables and columns of the database,
// transactions, and the text of the last error.
//
// On this side every text is a Windows-1252 CString. Towards the driver the
// connection string, statements and names travel as UTF-8 (the narrow entry
// points, which every driver has and which the SQLite and MariaDB drivers read
// as UTF-8) and parameter values as UTF-16 (SQL_C_WCHAR), so every character
// the program holds reaches the database as itself. A MySQL or MariaDB server
// gets everything as UTF-8 (values as SQL_C_CHAR) on a session switched to
// utf8mb4 whatever character set the connection string or the server chose:
// its driver turns UTF-16 values into the session's character set its own
// way, replacing or refusing characters that latin1 holds. Such a session
// is also strict, so a value the column cannot hold fails its statement
// instead of being changed. The driver's messages come back as UTF-8 and are
// converted.
//
// Failures a user must hear about in their own words: an SQLite database that
// another program holds locked (each call waits a little, then asks the busy
// wait whether to try again), and a server that did not answer within the
// READ_TIMEOUT of the connection string (the message says so). A MySQL or
// MariaDB commit succeeds only on the session that did the work: a driver
// that reconnected in between (AUTO_RECONNECT) lost that work.
//
// DbConnection is what the database engine works with; MakeOdbcConnection
// gives the real one. Tests put a recording connection in its place for
// database kinds that have no server here.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/CodePage.h"

// A statement prepared once; parameters are set per run.
class DbStatement {
public:
    virtual ~DbStatement() = default;
    // Parameter n (0-based) of the next Execute: a text, or NULL.
    virtual void SetText(int n, const CString& value) = 0;
    virtual void SetNull(int n) = 0;
    // Runs the statement with the parameters set. False on failure; the
    // connection's LastError then says why.
    virtual bool Execute() = 0;
    // After Execute of a query: whether it gave at least one row.
    virtual bool HasRow() = 0;
};

class DbConnection {
public:
    virtual ~DbConnection() = default;

    // Opens the database (an open connection is closed first) with the
    // connection string as the driver reads it: UTF-8, so that a file name
    // can be the file system's own. False on failure.
    virtual bool OpenUtf8(const std::string& connectionString) = 0;
    bool Open(const CString& connectionString) { return OpenUtf8(cp::AnsiToUtf8(connectionString.view())); }
    virtual bool IsOpen() const = 0;
    // An unfinished transaction is rolled back.
    virtual void Close() = 0;

    // Runs one statement that returns no rows.
    virtual bool Execute(const CString& sql) = 0;
    // The first field of every row of a query.
    virtual bool QueryFirstColumn(const CString& sql, std::vector<CString>& values) = 0;
    // The names of the tables (views and system tables included) of the
    // database the connection works in.
    virtual bool TableNames(std::vector<CString>& names) = 0;
    // TABLE_NAME and COLUMN_NAME of every row the driver's column schema gives
    // for the table name (which the driver reads as a pattern: callers compare
    // the table names themselves).
    virtual bool Columns(const CString& table, std::vector<std::pair<CString, CString>>& columns) = 0;
    // A statement with `parameters` placeholders; null on failure.
    virtual std::unique_ptr<DbStatement> Prepare(const CString& sql, int parameters) = 0;

    // With auto-commit off, changes wait for Commit.
    virtual bool SetAutoCommit(bool on) = 0;
    virtual bool Commit() = 0;

    // The driver's messages about the last failed call, one a line.
    virtual CString LastError() const = 0;

    // What made the last failed call fail, where the connection can tell.
    enum class Failure {
        Other,
        Locked,    // another program holds the database locked, and the wait was given up
        NoAnswer,  // the server did not answer within the read timeout
    };
    virtual Failure LastFailure() const { return Failure::Other; }

    // While another program holds the database locked, a call waits a
    // little, calls wait(false) and tries again as long as that returns
    // true; a call that waited calls wait(true) when it ends, whichever way.
    // Without a wait such a call fails as Locked at once.
    using BusyWait = std::function<bool(bool done)>;
    virtual void SetBusyWait(BusyWait wait) {}
};

std::unique_ptr<DbConnection> MakeOdbcConnection();

// One key=value entry of a connection string.
struct ConnectionEntry {
    CString key;     // without the blanks around it
    CString value;   // as it stands, the braces of a braced value included
    int valueStart;  // where the value stands in the text
    int valueEnd;
};
// The entries in the way ODBC reads them: separated by ';', a value that
// begins with '{' running to its closing '}' ("}}" inside it stands for '}'),
// a piece without '=' skipped.
std::vector<ConnectionEntry> ConnectionEntries(const CString& text);
// The first entry whose key is `key` (any letter case); null when none is.
const ConnectionEntry* FindConnectionEntry(const std::vector<ConnectionEntry>& entries, const char* key);
// The keys of the text in either reading a driver may give it: the entries
// above, and every piece between two ';' read as key=value whether braces
// enclose it or not (drivers that know no braces read it so).
std::vector<CString> ConnectionKeys(const CString& text);

// The text with the value of every PWD= and Password= entry (any letter case)
// replaced by "***", for messages that may quote a connection string.
CString MaskConnectionSecrets(const CString& text);
// The same walk with any replacement ("" leaves the key with an empty value).
CString ReplaceConnectionSecrets(const CString& text, const CString& replacement);
