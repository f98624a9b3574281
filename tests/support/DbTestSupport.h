#pragma once
// Database test helpers: a connection that records every statement (in front
// of a real ODBC connection, or standing alone for database kinds that have no
// server here), and reading a database back with its own command-line client.
//
//   auto log = std::make_shared<DbLog>();
//   engine.UseConnections(RecordingConnections(log, /*real=*/true));   // its connections record
//   ...
//   EXPECT_EQ(log->executed, ...);
//
//   std::string rows = SqliteQuery(file, "SELECT ...");   // '|' between fields, one row a line

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/CModulMDB.h"
#include "platform/CodePage.h"
#include "platform/Odbc.h"
#include "platform/Process.h"
#include "support/TestEnv.h"

struct DbLog {
    std::vector<std::string> opened;    // the connection strings as the driver got them (UTF-8)
    std::vector<std::string> executed;  // Execute, and every run of a prepared statement (its text)
    std::vector<std::string> prepared;
    std::vector<std::vector<std::string>> parameters;  // per run of a prepared statement; "NULL" for null
    int commits = 0;
    // for a connection without a database behind it
    std::vector<std::string> tables;
    std::vector<std::pair<std::string, std::string>> columns;  // table, column
    bool failOpen = false;
    std::string failOn;  // a statement holding this text fails
    std::string errorText = "Fehler des Treibers";
    bool rowFound = false;  // what a look-up finds
};

class RecordingDbConnection : public DbConnection {
public:
    RecordingDbConnection(std::shared_ptr<DbLog> log, std::unique_ptr<DbConnection> inner)
        : m_log(std::move(log)), m_inner(std::move(inner)) {}

    bool OpenUtf8(const std::string& cs) override {
        m_log->opened.push_back(cs);
        if (m_inner) return m_inner->OpenUtf8(cs);
        m_open = !m_log->failOpen;
        return m_open;
    }
    bool IsOpen() const override { return m_inner ? m_inner->IsOpen() : m_open; }
    void Close() override {
        if (m_inner) m_inner->Close();
        m_open = false;
    }
    bool Execute(const CString& sql) override {
        m_log->executed.push_back(sql.str());
        if (m_inner) return m_inner->Execute(sql);
        return !Fails(sql);
    }
    bool QueryFirstColumn(const CString& sql, std::vector<CString>& values) override {
        m_log->executed.push_back(sql.str());
        if (m_inner) return m_inner->QueryFirstColumn(sql, values);
        values.clear();
        for (auto& [t, c] : m_log->columns) values.push_back(c.c_str());
        return !Fails(sql);
    }
    bool TableNames(std::vector<CString>& names) override {
        if (m_inner) return m_inner->TableNames(names);
        names.clear();
        for (auto& t : m_log->tables) names.push_back(t.c_str());
        return true;
    }
    bool Columns(const CString& table, std::vector<std::pair<CString, CString>>& columns) override {
        if (m_inner) return m_inner->Columns(table, columns);
        columns.clear();
        for (auto& [t, c] : m_log->columns) columns.emplace_back(t.c_str(), c.c_str());
        return true;
    }
    std::unique_ptr<DbStatement> Prepare(const CString& sql, int parameters) override;
    bool SetAutoCommit(bool on) override { return m_inner ? m_inner->SetAutoCommit(on) : true; }
    bool Commit() override {
        ++m_log->commits;
        return m_inner ? m_inner->Commit() : true;
    }
    CString LastError() const override { return m_inner ? m_inner->LastError() : CString(m_log->errorText.c_str()); }
    Failure LastFailure() const override { return m_inner ? m_inner->LastFailure() : Failure::Other; }
    void SetBusyWait(BusyWait wait) override {
        if (m_inner) m_inner->SetBusyWait(std::move(wait));
    }
    void SetConnectWait(ConnectWait wait) override {
        if (m_inner) m_inner->SetConnectWait(std::move(wait));
    }

    bool Fails(const CString& sql) const { return !m_log->failOn.empty() && sql.Find(m_log->failOn.c_str()) >= 0; }
    DbLog& Log() { return *m_log; }

private:
    std::shared_ptr<DbLog> m_log;
    std::unique_ptr<DbConnection> m_inner;
    bool m_open = false;
};

class RecordingDbStatement : public DbStatement {
public:
    RecordingDbStatement(RecordingDbConnection& owner, CString sql, int parameters, std::unique_ptr<DbStatement> inner)
        : m_owner(owner), m_sql(std::move(sql)), m_values(size_t(parameters), "NULL"), m_inner(std::move(inner)) {}
    void SetText(int n, const CString& value) override {
        if (n >= 0 && n < int(m_values.size())) m_values[size_t(n)] = value.str();
        if (m_inner) m_inner->SetText(n, value);
    }
    void SetNull(int n) override {
        if (n >= 0 && n < int(m_values.size())) m_values[size_t(n)] = "NULL";
        if (m_inner) m_inner->SetNull(n);
    }
    bool Execute() override {
        m_owner.Log().executed.push_back(m_sql.str());
        m_owner.Log().parameters.push_back(m_values);
        if (m_inner) return m_inner->Execute();
        return !m_owner.Fails(m_sql);
    }
    bool HasRow() override { return m_inner ? m_inner->HasRow() : m_owner.Log().rowFound; }

private:
    RecordingDbConnection& m_owner;
    CString m_sql;
    std::vector<std::string> m_values;
    std::unique_ptr<DbStatement> m_inner;
};

inline std::unique_ptr<DbStatement> RecordingDbConnection::Prepare(const CString& sql, int parameters) {
    m_log->prepared.push_back(sql.str());
    std::unique_ptr<DbStatement> inner;
    if (m_inner) {
        inner = m_inner->Prepare(sql, parameters);
        if (!inner) return nullptr;
    } else if (Fails(sql)) {
        return nullptr;
    }
    return std::make_unique<RecordingDbStatement>(*this, sql, parameters, std::move(inner));
}

// Connections for an engine (CModulMDB::UseConnections) or an export's
// context: each records into log; with real set, an ODBC connection does the
// work behind it.
inline CModulMDB::ConnectionFactory RecordingConnections(std::shared_ptr<DbLog> log, bool real) {
    return [log, real]() -> std::unique_ptr<DbConnection> {
        return std::make_unique<RecordingDbConnection>(log, real ? MakeOdbcConnection() : nullptr);
    };
}

// Output of a program run (standard output and error together); "" when it failed to start.
inline std::string RunAndRead(const char* program, const std::vector<CString>& args, bool* ok = nullptr) {
    std::string out = testenv::MakeTempDir("run") + "/out.txt";
    proc::RunOptions options;
    options.outputFile = out.c_str();
    options.timeoutMs = 60000;
    proc::RunResult r = proc::Run(program, args, options);
    if (ok) *ok = r.Succeeded();
    return testenv::ReadFile(out);
}

// The rows of a query, read with the sqlite3 client: fields separated by '|',
// one row a line, NULL as "NULL", text as UTF-8.
inline std::string SqliteQuery(const std::string& file, const std::string& sql) {
    return RunAndRead("sqlite3",
                      {"-batch", "-noheader", "-nullvalue", "NULL", "-separator", "|", file.c_str(), sql.c_str()});
}

// The database export's five columns, key Artikelnummer, table "Artikel".
inline void AddArticleDbColumns(CModulMDB& m) {
    m.Reset();
    m.AddColumn("IDX", "AUTOINCREMENT");
    m.AddColumn("Artikelnummer", "VARCHAR(255)");
    m.AddColumn("Kurztext", "VARCHAR(255)");
    m.AddColumn("Langtext", "LONGCHAR");
    m.AddColumn("EAN", "VARCHAR(255)");
    m.m_strKeyColumn = "Artikelnummer";
    m.m_strTable = "Artikel";
}

// One record: the values set by column name, then written.
inline bool WriteRow(CModulMDB& m, std::initializer_list<std::pair<const char*, const char*>> values) {
    m.ClearValues();
    for (auto& [name, value] : values) m.SetValue(name, value);
    return m.WriteRecord() != FALSE;
}

// Settings files of the calling test alone; with seeded, "mdb.ini" starts as
// the program's seed file.
inline std::string UseFreshUserFolder(bool seeded = false) {
    std::string dir = testenv::MakeTempDir("user");
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    if (seeded) testenv::WriteFile(dir + "/mdb.ini", testenv::ReadFile(PELMORA_SOURCE_DIR "/res/mdb.ini"));
    return dir;
}
