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
// gets its values as UTF-8 (SQL_C_CHAR) on a utf8mb4 connection instead: its
// driver garbles some characters sent as UTF-16. The driver's messages come
// back as UTF-8 and are converted.
//
// DbConnection is what the database engine works with; MakeOdbcConnection
// gives the real one. Tests put a recording connection in its place for
// database kinds that have no server here.

#include <memory>
#include <utility>
#include <vector>

#include "platform/CString.h"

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

    // Opens the database (an open connection is closed first). False on failure.
    virtual bool Open(const CString& connectionString) = 0;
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
};

std::unique_ptr<DbConnection> MakeOdbcConnection();

// The text with the value of every PWD= and Password= entry (any letter case)
// replaced by "***", for messages that may quote a connection string.
CString MaskConnectionSecrets(const CString& text);
// The same walk with any replacement ("" leaves the key with an empty value).
CString ReplaceConnectionSecrets(const CString& text, const CString& replacement);
