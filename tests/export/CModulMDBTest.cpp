// The database engine: database kinds, the names and statements it writes,
// real SQLite files read back with the sqlite3 client, and its failures.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/CModulMDB.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/DbTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;

// Returns a path for a SQLite file in a folder from MakeTempDir; the file itself is not created
// here, so an engine opening it starts on a missing file.
std::string NewSqliteFile() { return testenv::MakeTempDir("mdb") + "/db.sqlite"; }

// A connection string naming the SQLite3 driver and the file; the std::string reaches CString
// through c_str.
CString SqliteString(const std::string& file) { return ("Driver=SQLite3;Database=" + file).c_str(); }

// The engine with the article columns for a new SQLite file, its messages caught.
struct SqliteEngine {
    // Declared first, so the scripted UI is in place before m is built and, members being
    // destroyed in reverse order, still records what m shows while it is destroyed.
    ScopedUi<ScriptedUi> ui;
    std::string file = NewSqliteFile();
    CModulMDB m;
    SqliteEngine() {
        // Adds the article columns; the cases below use them as IDX, Artikelnummer, Kurztext,
        // Langtext and EAN at indices 0 to 4.
        AddArticleDbColumns(m);
        m.m_strInit = SqliteString(file);
    }
};

}  // namespace

TEST(CModulMDB, DatabaseKindsFromTheConnectionString) {
    struct Case {
        const char* connection;
        // One expected result for each kind check; in every case at most one of them is true.
        bool mysql, easysoft, sqlServer, oracle, sqlite;
    } cases[] = {
        {"DRIVER={MySQL ODBC 3.51 Driver};SERVER=x;DATABASE=a", true, false, false, false, false},
        {"DRIVER={mysql odbc 3.51 driver};SERVER=x", false, false, false, false, false},  // the marker's case counts
        {"DRIVER={MariaDB Unicode};SERVER=localhost;USER=root", true, false, false, false, false},
        {"DSN=MariaDB-Lager;UID=u", true, false, false, false, false},  // no driver named: the whole string
        {"Provider=sqloledb;", false, false, true, false, false},       // any case
        {"Driver={SQL Server};Server=s", false, false, true, false, false},
        {"Driver=freetds;Server=s", false, false, true, false, false},
        {"Provider=MSDAORA;", false, false, false, true, false},
        {"Driver=Oracle;DBQ=x", false, false, false, true, false},
        {"DRIVER={Easysoft IB6 ODBC};DB=x", false, true, false, false, false},
        {"Driver=SQLite3;Database=/daten/sqlite.db", false, false, false, false, true},
        // a file name holding marker words does not change the kind
        {"Driver=SQLite3;Database=/daten/MySQL Oracle FreeTDS.sqlite", false, false, false, false, true},
        {" driver = x; Driver=SQLite3;Database=a", false, false, false, false, true},
    };
    // Traced: "DSN=MariaDB-Lager;UID=u" names no driver, so the whole string is searched and
    // IsMySql holds; in the SQLite cases only the driver entry decides, so marker words inside the
    // file path change nothing.
    for (const Case& c : cases) {
        CModulMDB m;
        m.m_strInit = c.connection;
        EXPECT_EQ(m.IsMySql(), c.mysql) << c.connection;
        EXPECT_EQ(m.IsEasysoftIb(), c.easysoft) << c.connection;
        EXPECT_EQ(m.IsSqlServer(), c.sqlServer) << c.connection;
        EXPECT_EQ(m.IsOracle(), c.oracle) << c.connection;
        EXPECT_EQ(m.IsSqlite(), c.sqlite) << c.connection;
        // UsesPlainForm is expected for exactly the cases where IsMySql, IsEasysoftIb or IsOracle
        // holds.
        EXPECT_EQ(m.UsesPlainForm(), c.mysql || c.easysoft || c.oracle) << c.connection;
    }
}

TEST(CModulMDB, NamesCannotChangeAStatement) {
    // the plain form replaces just the eight characters; quoting does the rest
    struct Case {
        // name is the input; bracket and plain are what BracketForm and PlainForm return for it.
        const char* name;
        const char* bracket;
        const char* plain;
    } cases[] = {
        {"Neue Spalte", "[Neue Spalte]", "Neue_Spalte"},
        {"a+b/c-d(e)f.g:h", "[a+b/c-d(e)f.g:h]", "a_b_c_d_e_f_g_h"},
        {"x]; DROP TABLE t; --", "[x]]; DROP TABLE t; --]", "x];_DROP_TABLE_t;___"},
        {"Art`Nr\"'", "[Art`Nr\"']", "Art`Nr\"'"},
        {"Größe_1"_ansi, "[Größe_1]"_ansi, "Größe_1"_ansi},
    };
    // Traced: "x]; DROP TABLE t; --" stays one name either way: bracketed, its ']' becomes "]]";
    // in the plain form its blanks and '-' become '_' while ']' and ';' stay.
    for (const Case& c : cases) {
        EXPECT_EQ(CModulMDB::BracketForm(c.name), c.bracket);
        EXPECT_EQ(CModulMDB::PlainForm(c.name), c.plain);
    }
    // tables and columns in the database's own quoting, its quote character doubled
    struct Quoting {
        // connection picks the kind; noBrackets goes to m_bNoBrackets; table and column are the
        // expected QuotedTable and ColumnName results.
        const char* connection;
        int noBrackets;
        const char* table;   // of the name Ar`t]"
        const char* column;  // of the name a b`]"
    } kinds[] = {
        {"DRIVER={MariaDB Unicode}", 0, "`Ar``t]\"`", "`a_b``]\"`"},
        {"Driver=SQLite3;Database=a", 0, "\"Ar`t]\"\"\"", "\"a b`]\"\"\""},
        {"Driver=SQLite3;Database=a", 1, "\"Ar`t]\"\"\"", "\"a_b`]\"\"\""},
        {"Provider=sqloledb;", 0, "[Ar`t]]\"]", "[a b`]]\"]"},
        {"Provider=sqloledb;", 1, "[Ar`t]]\"]", "\"a_b`]\"\"\""},
        {"Driver=Oracle", 0, "\"Ar`t]\"\"\"", "\"a_b`]\"\"\""},
        {"Driver={PostgreSQL Unicode}", 0, "\"Ar`t]\"\"\"", "[a b`]]\"]"},
    };
    for (const Quoting& k : kinds) {
        CModulMDB m;
        m.m_strInit = k.connection;
        m.m_bNoBrackets = k.noBrackets;
        // Names holding a backtick, ']' and '"' show each kind doubling only its own quote
        // character and leaving the others as they are.
        m.m_strTable = "Ar`t]\"";
        m.AddColumn("a b`]\"", "VARCHAR(255)");
        EXPECT_EQ(m.QuotedTable(), k.table) << k.connection;
        // Traced: in backtick quoting the column becomes the plain a_b with its backtick doubled;
        // under bracket quoting, the no-brackets flag moves the column, not the table, into double
        // quotes.
        EXPECT_EQ(m.ColumnName(*m.GetColumn(0)), k.column) << k.connection;
    }
}

namespace {

// The statements that add the three columns after the key column, and the
// INSERT of a row, in a kind's quoting of the table and form of the names.
// Bracket: [Neue Spalte]; Quoted: "Neue Spalte"; a quote character before
// the plain form: `Neue_Spalte` or "Neue_Spalte".
enum NameForm : char { Bracket = '[', Quoted = 'Q', PlainBacktick = '`', PlainDouble = '"' };

// Builds the expected name text: Bracket and Quoted keep blanks, while the plain forms turn blanks
// into '_' and wrap the name in the enum value itself, which is the quote character.
std::string Name(const char* name, NameForm form) {
    std::string n = name;
    if (form == Bracket) return "[" + n + "]";
    if (form == Quoted) return "\"" + n + "\"";
    // Only blanks are replaced, which covers the three names used here: "Neue Spalte", "Langtext"
    // and "Preis".
    for (char& c : n)
        if (c == ' ') c = '_';
    return char(form) + n + char(form);
}

// The three ALTERs for the columns after IDX, in table order; only Langtext's type differs between
// kinds.
std::vector<std::string> AddedColumns(const std::string& table, NameForm form, const char* longText) {
    const std::string alter = "ALTER TABLE " + table + " ADD ";
    return {alter + Name("Neue Spalte", form) + " VARCHAR(255)", alter + Name("Langtext", form) + " " + longText,
            alter + Name("Preis", form) + " FLOAT"};
}

// The INSERT lists the three columns but not IDX and binds each value to a '?'; the " ," spacing
// is what the engine writes.
std::string Insert(const std::string& table, NameForm form) {
    return "INSERT INTO " + table + " (" + Name("Neue Spalte", form) + " ," + Name("Langtext", form) + " ," +
           Name("Preis", form) + " ) VALUES (? ,? ,? )";
}

}  // namespace

TEST(CModulMDB, StatementsPerDatabaseKind) {
    struct Case {
        const char* connection;
        int noBrackets;
        const char* autoIncrement;
        const char* longChar;
        const char* table;
        std::vector<std::string> before;  // what runs before the ALTERs (the look at the table, CREATE)
        NameForm definitions;             // the names in CREATE and ALTER
        const char* longText;             // the type of the LONGCHAR column
        NameForm insert;                  // the names in the INSERT
    } cases[] = {
        // SQL Server: definitions in the bracket form even with the no-brackets flag
        {"Provider=sqloledb;",
         1,
         "",
         "",
         "[Artikel]",
         {"CREATE TABLE [Artikel] ([IDX] INT IDENTITY(1,1) NOT NULL)"},
         Bracket,
         "TEXT",
         PlainDouble},
        {"Driver=FreeTDS;Server=s",
         0,
         "INTEGER",
         "NTEXT",
         "[Artikel]",
         {"CREATE TABLE [Artikel] ([IDX] INTEGER)"},
         Bracket,
         "NTEXT",
         Bracket},
        {"DRIVER={MariaDB Unicode};SERVER=s",
         0,
         "",
         "",
         "`Artikel`",
         {"SHOW COLUMNS FROM `Artikel`",
          "CREATE TABLE `Artikel` (`IDX` MEDIUMINT NOT NULL AUTO_INCREMENT, PRIMARY KEY (`IDX`))"},
         PlainBacktick,
         "LONGTEXT",
         PlainBacktick},
        {"Provider=MSDAORA;",
         0,
         "NUMBER",
         "CLOB",
         "\"Artikel\"",
         {"CREATE TABLE \"Artikel\" (\"IDX\" NUMBER)"},
         PlainDouble,
         "CLOB",
         PlainDouble},
        // Easysoft IB: definitions as SQL Server has them, filling in the plain form
        {"DRIVER={Easysoft IB6 ODBC}",
         0,
         "INTEGER",
         "",
         "\"Artikel\"",
         {"CREATE TABLE \"Artikel\" ([IDX] INTEGER)"},
         Bracket,
         "TEXT",
         PlainDouble},
        // SQLite reads no brackets: names in double quotes
        {"Driver=SQLite3;Database=x",
         0,
         "",
         "",
         "\"Artikel\"",
         {"CREATE TABLE \"Artikel\" (\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT)"},
         Quoted,
         "TEXT",
         Quoted},
        {"Driver=SQLite3;Database=x",
         1,
         "",
         "",
         "\"Artikel\"",
         {"CREATE TABLE \"Artikel\" (\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT)"},
         PlainDouble,
         "LONGTEXT",
         PlainDouble},
    };
    // Each case gets its own scripted UI, log and recorded connections, so log->executed holds
    // only this case's statements.
    for (const Case& c : cases) {
        ScopedUi<ScriptedUi> ui;
        auto log = std::make_shared<DbLog>();
        auto connections = RecordingConnections(log, false);
        CModulMDB m;
        m.UseConnections(connections);
        // IDX with the type AUTOINCREMENT goes into the CREATE; the three others each get an
        // ALTER.
        m.AddColumn("IDX", "AUTOINCREMENT");
        m.AddColumn("Neue Spalte", "VARCHAR(255)");
        m.AddColumn("Langtext", "LONGCHAR");
        m.AddColumn("Preis", "FLOAT");
        m.m_strTable = "Artikel";
        m.m_strInit = c.connection;
        m.m_bNoBrackets = c.noBrackets;
        // The replacement texts show up in the statements: "INTEGER" and "NTEXT" in the FreeTDS
        // case, "NUMBER" and "CLOB" in the MSDAORA case; left empty, a kind's own definition is
        // written.
        m.m_strAutoIncrement = c.autoIncrement;
        m.m_strLongChar = c.longChar;
        ASSERT_TRUE(m.OpenDatabase());
        ASSERT_TRUE(m.PrepareTable());
        std::vector<std::string> definitions = c.before;
        for (std::string& alter : AddedColumns(c.table, c.definitions, c.longText)) definitions.push_back(alter);
        // The log must hold exactly the statements before plus the three ALTERs, in that order.
        EXPECT_EQ(log->executed, definitions) << c.connection;
        // WriteRow sets the values by name and writes the row; the INSERT it runs is the last
        // entry of the log, and "12,5" reaches the FLOAT column as "12.5".
        EXPECT_TRUE(WriteRow(m, {{"Neue Spalte", "O'Neil"}, {"Preis", "12,5"}}));
        EXPECT_EQ(log->executed.back(), Insert(c.table, c.insert)) << c.connection;
        // values only as parameters: the quote stays single, the empty one is NULL
        EXPECT_EQ(log->parameters.back(), (std::vector<std::string>{"O'Neil", "NULL", "12.5"})) << c.connection;
        m.Close();
        // No kind shows any message along this path.
        EXPECT_TRUE(ui->Calls().empty());
    }
}

TEST(CModulMDB, ValueConversions) {
    struct Case {
        const char* connection;
        int decimalPoint;
        // floatValue is what the FLOAT column stores for "12,5".
        const char* floatValue;
    } cases[] = {
        {"DRIVER={MariaDB Unicode}", 0, "12.5"},    {"Provider=sqloledb;", 0, "12.5"},
        {"DRIVER={Easysoft IB6 ODBC}", 0, "12.5"},  {"Provider=MSDAORA;", 0, "12.5"},
        {"Driver=SQLite3;Database=a", 0, "12.5"},   {"Driver={PostgreSQL Unicode}", 0, "12,5"},
        {"Driver={PostgreSQL Unicode}", 1, "12.5"},
    };
    // Traced: the five listed kinds turn "12,5" into "12.5"; a driver of no listed kind keeps the
    // comma unless m_bDecimalPoint is 1.
    for (const Case& c : cases) {
        CModulMDB m;
        m.AddColumn("Preis", "FLOAT");
        m.AddColumn("Preis", "VARCHAR(255)");  // same name: set too, not converted
        m.m_strInit = c.connection;
        m.m_bDecimalPoint = c.decimalPoint;
        // The one call sets both columns named Preis.
        m.SetValue("Preis", "12,5");
        EXPECT_EQ(m.GetColumn(0)->m_strValue, c.floatValue) << c.connection;
        EXPECT_EQ(m.GetColumn(1)->m_strValue, "12,5") << c.connection;
    }
    CModulMDB m;
    m.AddColumn("Kurz", "VARCHAR(255)");
    m.AddColumn("Fuenf", "VARCHAR(5)");
    m.AddColumn("Lang", "LONGCHAR");
    std::string long300(300, 'x');
    // Values are cut to the declared VARCHAR length: 300 bytes become 255 and "O'Neil" in
    // VARCHAR(5) becomes "O'Nei"; the LONGCHAR column keeps all 300.
    m.SetValue("Kurz", long300.c_str());
    m.SetValue("Fuenf", "O'Neil");
    m.SetValue("Lang", long300.c_str());
    // No column has this name, and no column's value changes.
    m.SetValue("Unbekannt", "nichts");
    EXPECT_EQ(m.GetColumn(0)->m_strValue.GetLength(), 255);
    EXPECT_EQ(m.GetColumn(1)->m_strValue, "O'Nei");
    EXPECT_EQ(m.GetColumn(2)->m_strValue.GetLength(), 300);
    // ClearValues empties the LONGCHAR column as well.
    m.ClearValues();
    EXPECT_TRUE(m.GetColumn(2)->m_strValue.IsEmpty());
}

TEST(CModulMDB, RowsInARealSqliteFile) {
    SqliteEngine engine;
    // References into the engine's members, bound in their declaration order.
    auto& [ui, file, m] = engine;
    m.AddColumn("Preis", "FLOAT");
    // Column 4's database name is changed, so the value set as "EAN" lands in the table column
    // "Neue Spalte".
    m.GetColumn(4)->m_strDbName = "Neue Spalte";  // EAN
    m.m_strDatabaseFile = file.c_str();
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    // 290 'k' and then ten digits: a 255-character cut ends among the k's, while Langtext keeps
    // the full length of 300.
    std::string long300 = std::string(290, 'k') + "0123456789";
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "A1"},
                             {"Kurztext", "O'Neil"},
                             {"Langtext", long300.c_str()},
                             {"EAN", "400"},
                             {"Preis", "12,5"}}));
    // Second row: the 300-character Kurztext is cut to 255, Langtext carries non-ASCII text and a
    // CR LF, and Preis and EAN stay unset.
    ASSERT_TRUE(WriteRow(
        m, {{"Artikelnummer", "A2"}, {"Kurztext", long300.c_str()}, {"Langtext", "Größe € 5\r\nZeile 2"_ansi}}));
    m.Close();
    EXPECT_TRUE(ui->Calls().empty());

    EXPECT_EQ(
        SqliteQuery(file,
                    "SELECT IDX, Artikelnummer, Kurztext, length(Langtext), \"Neue Spalte\", Preis, typeof(Preis) "
                    "FROM Artikel WHERE IDX = 1"),
        "1|A1|O'Neil|300|400|12.5|real\n");
    // substr from character 250 of a 255-character value gives six characters, all 'k'; Langtext
    // comes back in UTF-8 with its CR LF.
    EXPECT_EQ(SqliteQuery(file,
                          "SELECT length(Kurztext), substr(Kurztext, 250), Langtext, \"Neue Spalte\", Preis "
                          "FROM Artikel WHERE IDX = 2"),
              "255|kkkkkk|Größe € 5\r\nZeile 2|NULL|NULL\n");
    // The renamed column is defined as VARCHAR(255) under its double-quoted name.
    EXPECT_NE(SqliteQuery(file, ".schema Artikel").find("\"Neue Spalte\" VARCHAR(255)"), std::string::npos);
}

TEST(CModulMDB, TheTableIsPreparedOnlyAsFarAsNeeded) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    auto log = std::make_shared<DbLog>();
    // The recorded statements still reach the real SQLite file, as the query at the end of this
    // case shows.
    auto connections = RecordingConnections(log, true);
    m.UseConnections(connections);

    // drop flag without a table: nothing dropped, no message, the table is created
    m.m_bDropTable = 1;
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    // the table with its first column, the four others, the key's index
    EXPECT_EQ(log->executed.size(), 6u);
    EXPECT_EQ(log->executed[0], "CREATE TABLE \"Artikel\" (\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT)");
    // The key's index is named after the table and the key column joined by '_'.
    EXPECT_EQ(log->executed[5], "CREATE INDEX \"Artikel_Artikelnummer\" ON \"Artikel\" (\"Artikelnummer\")");
    // One row "alt" that the later drop has to remove.
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "alt"}}));
    m.Close();

    // an existing table with every column: no CREATE, no ALTER
    log->executed.clear();
    m.m_bDropTable = 0;
    // Reopened without the drop flag, on the table that now has all five columns.
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    EXPECT_TRUE(log->executed.empty());
    // a column the table lacks is added, the others stay
    m.AddColumn("Preis", "FLOAT");
    ASSERT_TRUE(m.PrepareTable());
    EXPECT_EQ(log->executed, std::vector<std::string>{"ALTER TABLE \"Artikel\" ADD \"Preis\" FLOAT"});
    m.Close();

    // drop flag with the table: dropped and made anew, the old row is gone
    log->executed.clear();
    m.m_bDropTable = 1;
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    ASSERT_GE(log->executed.size(), 2u);
    // The drop runs first, then the table is made anew as at the start.
    EXPECT_EQ(log->executed[0], "DROP TABLE \"Artikel\"");
    EXPECT_EQ(log->executed[1], "CREATE TABLE \"Artikel\" (\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT)");
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "neu"}}));
    m.Close();
    // Only the new row is left, and IDX starts again at 1 in the new table.
    EXPECT_EQ(SqliteQuery(file, "SELECT IDX, Artikelnummer FROM Artikel"), "1|neu\n");
    EXPECT_TRUE(ui->Calls().empty());
}

TEST(CModulMDB, UpdateByKeyAndTransactions) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    auto log = std::make_shared<DbLog>();
    auto connections = RecordingConnections(log, true);
    m.UseConnections(connections);
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    // 2500 rows with keys from Numbered("N", i); "N7" below is the row from i = 7, which has IDX
    // 8.
    for (int i = 0; i < 2500; ++i) {
        std::string nr = testenv::Numbered("N", i);
        ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", nr.c_str()}, {"Kurztext", "alt"}}));
    }
    m.Close();
    EXPECT_EQ(log->commits, 3);           // after 1,000 and 2,000 rows and at the end
    EXPECT_EQ(log->prepared.size(), 1u);  // the INSERT, once
    EXPECT_EQ(SqliteQuery(file, "SELECT count(*), max(IDX) FROM Artikel"), "2500|2500\n");

    // From here on each row's key is looked up first, and a found row is updated in place.
    m.m_bUpdate = 1;
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "N7"}, {"Kurztext", "neu"}}));
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "X1"}, {"Kurztext", "neu"}}));
    ASSERT_TRUE(WriteRow(m, {{"Kurztext", "ohne Nummer"}}));  // an empty key finds nothing
    m.Close();
    ASSERT_EQ(log->prepared.size(), 4u);  // then the look-up, the UPDATE and the INSERT
    // The UPDATE sets every selected column but IDX, the key included, and matches the key by its
    // table-qualified name.
    EXPECT_EQ(log->prepared[2],
              "UPDATE \"Artikel\" SET \"Artikelnummer\"=? ,\"Kurztext\"=? ,\"Langtext\"=? ,\"EAN\"=? "
              "WHERE \"Artikel\".\"Artikelnummer\"=?");
    // Traced: N7 keeps IDX 8 with the new text; X1 is not found and is inserted as 2501; the row
    // without a key is inserted as 2502 with a NULL key.
    EXPECT_EQ(
        SqliteQuery(file, "SELECT IDX, Artikelnummer, Kurztext FROM Artikel WHERE Kurztext <> 'alt' ORDER BY IDX"),
        "8|N7|neu\n2501|X1|neu\n2502|NULL|ohne Nummer\n");
    EXPECT_TRUE(ui->Calls().empty());
}

TEST(CModulMDB, RowsBeforeAFailedRowStay) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    // The table exists beforehand with all five article columns and Kurztext NOT NULL.
    SqliteQuery(file,
                "CREATE TABLE Artikel (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Artikelnummer VARCHAR(255), "
                "Kurztext VARCHAR(255) NOT NULL, Langtext TEXT, EAN VARCHAR(255))");
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    int written = 0;
    for (int i = 0; i < 2000; ++i) {
        // Row 1500 has an empty Kurztext, written as NULL, which breaks the constraint; the loop
        // stops at the first false.
        if (!WriteRow(m, {{"Artikelnummer", "A"}, {"Kurztext", i == 1500 ? "" : "k"}})) break;
        ++written;
    }
    m.Close();
    EXPECT_EQ(written, 1500);
    // All 1500 rows stay, the 500 written after the commit at 1,000 rows included.
    EXPECT_EQ(SqliteQuery(file, "SELECT count(*) FROM Artikel"), "1500\n");
    ASSERT_EQ(ui->Calls().size(), 1u);
    EXPECT_EQ(ui->Calls()[0].kind, Kind::MessageList);
    // The message names the key, the statement and the driver's text, then ends with the abort
    // sentence.
    EXPECT_EQ(
        ui->Calls()[0].text,
        "(E:615#6115)\nDatensatz (Artikelnummer \"A\") konnte nicht gespeichert werden.\r\n\r\n"
        "'INSERT INTO \"Artikel\" (\"Artikelnummer\" ,\"Kurztext\" ,\"Langtext\" ,\"EAN\" ) VALUES (? ,? ,? ,? )'\n"
        "OLE DB meldet: [SQLite]NOT NULL constraint failed: Artikel.Kurztext (19)\r\n\r\nDer Export wurde abgebrochen.");
}

TEST(CModulMDB, EachFailureShowsOneMessageAndReturnsFalse) {
    // setUp breaks one thing for the case; kind is the message call expected.
    struct Case {
        const char* name;
        std::function<void(const std::string& file, CModulMDB& m)> setUp;
        Kind kind;
        const char* start;  // the message starts so
        const char* holds;  // and holds this (the statement, the name)
    } cases[] = {
        // the driver says only "connect failed": the message names the path and what is wrong with it
        {"E:610 a file in a missing folder",
         [](const std::string& file, CModulMDB& m) {
             // The folders named in this path do not exist.
             m.m_strDatabaseFile = (file + ".d/fehlt/neu.sqlite").c_str();
             m.m_strInit = SqliteString(m.m_strDatabaseFile.str());
         },
         Kind::MessageBox, "(E:610#6107)\nDie Datenbank (/",
         ".sqlite.d/fehlt/neu.sqlite) konnte nicht erzeugt werden.\nDen Ordner /"},
        {"E:610 a folder as the file, typed into the connection string",
         [](const std::string& file, CModulMDB& m) {
             // A folder stands where the database file should be, and only the connection string
             // names it.
             std::filesystem::create_directory(file + ".d");
             m.m_strInit = SqliteString(file + ".d");
         },
         Kind::MessageBox, "(E:610#6107)\nDie Datenbank (/", ".sqlite.d) konnte nicht erzeugt werden.\n/"},
        {"E:610 a path longer than the SQLite driver opens",
         [](const std::string& file, CModulMDB& m) {
             // Two folders of 200 characters and a 100-character file name make a path the message
             // reports by its length.
             std::string dir = file + ".d/" + std::string(200, 'a') + "/" + std::string(200, 'b');
             std::filesystem::create_directories(dir);
             m.m_strDatabaseFile = (dir + "/" + std::string(100, 'c') + ".sqlite").c_str();
             m.m_strInit = SqliteString(m.m_strDatabaseFile.str());
         },
         Kind::MessageBox, "(E:610#6107)\nDie Datenbank (/", " Bytes lang; der SQLite-Treiber "},
        {"E:611 no such driver", [](const std::string&, CModulMDB& m) { m.m_strInit = "Driver=NichtDa;Server=x"; },
         Kind::MessageBox,
         "(E:611#6107)\nDie Datenbank konnte zum Schreiben nicht geöffnet werden.\nOLE DB meldet: ", "NichtDa"},
        {"E:612 a view cannot be dropped as a table",
         [](const std::string& file, CModulMDB& m) {
             // A view, not a table, holds the name; with the drop flag, DROP TABLE on it fails.
             SqliteQuery(file, "CREATE VIEW Artikel AS SELECT 1 AS Artikelnummer");
             m.m_bDropTable = 1;
         },
         Kind::MessageBox, "(E:612#6109)\nDie Tabelle konnte nicht gelöscht werden.\nOLE DB meldet: ", "view"},
        {"E:613 a refused CREATE",
         [](const std::string& file, CModulMDB&) {
             // An index already holds the name Artikel, so the CREATE TABLE cannot take it.
             SqliteQuery(file, "CREATE TABLE t (x); CREATE INDEX Artikel ON t (x)");
         },
         Kind::MessageList,
         "(E:613#6110)\r\nDie Tabelle (Artikel) konnte nicht neu angelegt werden.\r\nOLE DB meldet: ",
         "\r\n\r\nCREATE TABLE \"Artikel\" (\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT)\r\n\r\nDer Export wurde abgebrochen."},
        {"E:614 SQLite adds no key column to a table",
         [](const std::string& file, CModulMDB&) {
             // The table lacks IDX, and adding a key column by ALTER is refused.
             SqliteQuery(file, "CREATE TABLE Artikel (Artikelnummer TEXT, Kurztext TEXT, Langtext TEXT, EAN TEXT)");
         },
         Kind::MessageList, "(E:614#6110)\r\nEine neue Spalte (IDX) konnte nicht angelegt werden.\r\nOLE DB meldet: ",
         "ALTER TABLE \"Artikel\" ADD \"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT"},
        {"E:615 a refused look-up",
         [](const std::string&, CModulMDB& m) {
             // With update by key, the look-up runs before any row is written.
             m.m_bUpdate = 1;
             m.GetColumn(1)->m_bSelected = 0;  // the key column never reaches the table
         },
         Kind::MessageList,
         "(E:615#6115)\nDatensatz (Artikelnummer \"A1\") konnte nicht ausgelesen werden.\r\n\r\n"
         "'SELECT * FROM \"Artikel\" WHERE \"Artikel\".\"Artikelnummer\"=?'\r\n\r\nOLE DB meldet: ",
         "no such column"},
        {"E:615 a refused UPDATE",
         [](const std::string& file, CModulMDB& m) {
             // A trigger aborts every UPDATE with the text 'gesperrt'; row A1 already exists, so
             // the update path is taken.
             SqliteQuery(
                 file,
                 "CREATE TABLE Artikel (IDX INTEGER PRIMARY KEY AUTOINCREMENT, Artikelnummer TEXT, Kurztext TEXT, "
                 "Langtext TEXT, EAN TEXT); INSERT INTO Artikel (Artikelnummer) VALUES ('A1'); "
                 "CREATE TRIGGER nein BEFORE UPDATE ON Artikel BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;");
             m.m_bUpdate = 1;
         },
         Kind::MessageList,
         "(E:615#6115)\nDatensatz (Artikelnummer \"A1\") konnte nicht geändert werden.\r\n\r\n'UPDATE \"Artikel\" SET ",
         "gesperrt"},
    };
    for (const Case& c : cases) {
        SqliteEngine engine;
        auto& [ui, file, m] = engine;
        // Set before setUp, which may replace it.
        m.m_strDatabaseFile = file.c_str();
        c.setUp(file, m);
        // The chain stops at the first false, so each case reaches one failing step and one
        // message.
        bool ok = m.OpenDatabase() && m.PrepareTable() && WriteRow(m, {{"Artikelnummer", "A1"}, {"Kurztext", "k"}});
        m.Close();
        EXPECT_FALSE(ok) << c.name;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.name;
        const ScriptedUi::Call& call = ui->Calls()[0];
        EXPECT_EQ(call.kind, c.kind) << c.name;
        if (c.kind == Kind::MessageList) {
            EXPECT_EQ(call.caption, "Folgender Fehler ist aufgetreten:") << c.name;
        }
        // The expected start is written in UTF-8 and converted, because the messages hold
        // Windows-1252 text.
        CString start = cp::Utf8ToAnsi(c.start);
        EXPECT_EQ(call.text.Left(start.GetLength()), start) << c.name << "\n" << call.text.c_str();
        EXPECT_NE(call.text.Find(c.holds), -1) << c.name << "\n" << call.text.c_str();
        // 29 is the length of the sentence every failure message ends with.
        EXPECT_EQ(call.text.Right(29), "Der Export wurde abgebrochen.") << c.name;
    }
}

TEST(CModulMDB, MessagesNeverShowAPassword) {
    ScopedUi<ScriptedUi> ui;
    auto log = std::make_shared<DbLog>();
    // The open is made to fail with a driver text that repeats the connection string, password
    // included.
    log->failOpen = true;
    log->errorText = "Anmeldung verweigert (DRIVER={MariaDB Unicode};USER=root;PWD=geheim;DATABASE=x)";
    auto connections = RecordingConnections(log, false);
    CModulMDB m;
    m.UseConnections(connections);
    AddArticleDbColumns(m);
    m.m_strInit = "DRIVER={MariaDB Unicode};USER=root;PWD=geheim;DATABASE=x";
    EXPECT_FALSE(m.OpenDatabase());
    ASSERT_EQ(ui->Calls().size(), 1u);
    EXPECT_EQ(ui->Calls()[0].text.Find("geheim"), -1);
    // The password's value is replaced with *** and the rest of the text is kept.
    EXPECT_NE(ui->Calls()[0].text.Find("PWD=***;DATABASE=x)"), -1) << ui->Calls()[0].text.c_str();
}

namespace {

// Every character of Windows-1252 from the blank on, 0x20 to 0xFF.
CString AllCharacters() {
    CString all;
    // 224 single bytes, 0x20 to 0xFF.
    for (int c = 0x20; c <= 0xFF; ++c) all += char(c);
    return all;
}

}  // namespace

TEST(CModulMDB, EveryCharacterArrivesAndTheCutCountsCharacters) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    const CString all = AllCharacters();
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    // Artikelnummer gets 224 characters and fits its 255; Kurztext gets 448 and is cut; Langtext
    // holds all of them.
    ASSERT_TRUE(
        WriteRow(m, {{"Artikelnummer", all.c_str()}, {"Kurztext", (all + all).c_str()}, {"Langtext", all.c_str()}}));
    m.Close();
    EXPECT_TRUE(ui->Calls().empty());
    const std::string utf8 = cp::AnsiToUtf8(all.view());
    // The expected cut is the first 255 Windows-1252 characters, converted afterwards, so the cut
    // counts characters, not the longer UTF-8 bytes.
    const std::string cut = cp::AnsiToUtf8((all + all).Left(255).view());
    EXPECT_EQ(SqliteQuery(file, "SELECT Artikelnummer, length(Kurztext), Kurztext, Langtext FROM Artikel"),
              utf8 + "|255|" + cut + "|" + utf8 + "\n");
}

TEST(CModulMDB, HostileNamesInARealSqliteFile) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    // A table y with one row, which must still hold "bleibt" at the end.
    SqliteQuery(file, "CREATE TABLE y (v TEXT); INSERT INTO y VALUES ('bleibt')");
    // Table and column names carrying statement text, ']', quotes, '[' and '?' must arrive as
    // nothing but names.
    m.m_strTable = "x; DROP TABLE y; --";
    m.GetColumn(1)->m_strDbName = "Art]Nr'; DROP TABLE y; --";
    m.GetColumn(2)->m_strDbName = "Lang]text";
    m.GetColumn(3)->m_strDbName = "a\"b [c]";
    m.GetColumn(4)->m_strDbName = "e?f";
    m.m_strDatabaseFile = file.c_str();
    for (int run = 0; run < 2; ++run) {  // the second run finds every column and updates by key
        // Run 0 inserts A1 and A2; run 1 updates A1 and inserts A3.
        m.m_bUpdate = run;
        ASSERT_TRUE(m.OpenDatabase());
        ASSERT_TRUE(m.PrepareTable());
        ASSERT_TRUE(
            WriteRow(m, {{"Artikelnummer", "A1"}, {"Kurztext", run ? "neu" : "k"}, {"Langtext", "l"}, {"EAN", "4"}}));
        ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", run ? "A3" : "A2"}, {"Kurztext", "k2"}}));
        m.Close();
    }
    EXPECT_TRUE(ui->Calls().empty());
    // Three rows: A1 updated to "neu" in place, A2 from the first run, A3 from the second.
    EXPECT_EQ(SqliteQuery(file, "SELECT * FROM \"x; DROP TABLE y; --\" ORDER BY 1"),
              "1|A1|neu|l|4\n2|A2|k2|NULL|NULL\n3|A3|k2|NULL|NULL\n");
    // The column names come back exactly as set, in table order after IDX.
    EXPECT_EQ(SqliteQuery(file, "SELECT name FROM pragma_table_info('x; DROP TABLE y; --')"),
              "IDX\nArt]Nr'; DROP TABLE y; --\nLang]text\na\"b [c]\ne?f\n");
    EXPECT_EQ(SqliteQuery(file, "SELECT v FROM y"), "bleibt\n");
}

TEST(CModulMDB, TypeTextsFromSettingsFilesMustBeTypes) {
    // Accepted: words with optional digit arguments in one pair of parentheses, plain keywords
    // after them, and the empty text.
    for (const char* type :
         {"VARCHAR(255)", "DECIMAL(10, 2)", "INT IDENTITY(1,1) NOT NULL", "MEDIUMINT NOT NULL AUTO_INCREMENT",
          "LONGTEXT", "", "VARCHAR (40) CHARACTER SET utf8mb4", "FLOAT"})
        EXPECT_TRUE(CModulMDB::IsTypeText(type)) << type;
    // Each refused text breaks one rule: a second statement, unbalanced or repeated parentheses,
    // non-digit or empty arguments, a quoted DEFAULT, comments, a comma outside parentheses, a
    // backtick, a line break or a non-ASCII letter.
    for (const char* type : {"LONGTEXT; DROP TABLE other.keep; --", "VARCHAR(255", "VARCHAR(255))", "TEXT) ; x",
                             "INT(1)(2)", "INT(a)", "INT(1,)", "INT(,1)", "INT()", "TEXT DEFAULT 'x'", "TEXT -- x",
                             "TEXT /* x */", "INT, b INT", "TEXT`", "INT\nNOT NULL", "GRÖSSE"})
        EXPECT_FALSE(CModulMDB::IsTypeText(cp::Utf8ToAnsi(type))) << type;

    // from the engine's settings file: refused before anything is executed, naming key and file
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"LONGCHAR Ersatz", "LONGTEXT; DROP TABLE y; --"},
        {"AUTOINCREMENT Ersatz", "INTEGER PRIMARY KEY); DROP TABLE y; --"},
        {"Typ : Kurztext", "TEXT); DROP TABLE y; --"},
    };
    for (const Case& c : cases) {
        // Each case writes its own mdb.ini into a fresh user folder.
        std::string user = UseFreshUserFolder();
        testenv::WriteFile(user + "/mdb.ini",
                           std::string("[Export Artikel]\nTabellenname=Artikel\nSel.: Artikelnummer=1\n"
                                       "Sel.: Kurztext=1\nSel.: Langtext=1\n") +
                               c.key + "=" + c.value + "\n");
        SqliteEngine engine;
        auto& [ui, file, m] = engine;
        auto log = std::make_shared<DbLog>();
        auto connections = RecordingConnections(log, true);
        m.UseConnections(connections);
        // Loading takes the bad value without complaint; the refusal comes only at PrepareTable.
        ASSERT_TRUE(m.LoadProfile("mdb.ini", "Export Artikel"));
        m.m_strInit = SqliteString(file);
        EXPECT_TRUE(m.OpenDatabase());
        EXPECT_FALSE(m.PrepareTable()) << c.key;
        m.Close();
        // Nothing was executed, not even a CREATE.
        EXPECT_TRUE(log->executed.empty()) << c.key;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.key;
        EXPECT_EQ(ui->Calls()[0].kind, Kind::MessageBox);
        const CString& text = ui->Calls()[0].text;
        // The message names the key in quotes, the full path of the file and the refused value.
        EXPECT_EQ(text.Left(12), "(E:616#6109)") << text.c_str();
        EXPECT_NE(text.Find(("\"" + std::string(c.key) + "\"").c_str()), -1) << text.c_str();
        EXPECT_NE(text.Find((user + "/mdb.ini").c_str()), -1) << text.c_str();
        EXPECT_NE(text.Find(c.value), -1) << text.c_str();
    }
}

TEST(CModulMDB, AnEmptyTableNameIsRefused) {
    // An empty name and an all-blank one are both refused.
    for (const char* table : {"", "   "}) {
        SqliteEngine engine;
        auto& [ui, file, m] = engine;
        auto log = std::make_shared<DbLog>();
        auto connections = RecordingConnections(log, true);
        m.UseConnections(connections);
        m.m_strTable = table;
        ASSERT_TRUE(m.OpenDatabase());
        EXPECT_FALSE(m.PrepareTable());
        m.Close();
        // PrepareTable refuses before running any statement.
        EXPECT_TRUE(log->executed.empty());
        ASSERT_EQ(ui->Calls().size(), 1u);
        EXPECT_EQ(ui->Calls()[0].text,
                  "(E:617#6109)\nEs ist kein Tabellenname angegeben.\n\nDer Export wurde abgebrochen.");
    }
}

// What the driver gets: the chosen SQLite file by its own name (the connection
// string holds it in Windows-1252, where Ω becomes '?'), and waits bounded
// where the string sets none of its own.
TEST(CModulMDB, TheDriverGetsTheFileByItsOwnNameAndBoundedWaits) {
    // init goes to m_strInit, file to m_strDatabaseFile, and driver is the expected
    // DriverConnectionString result.
    struct Case {
        const char* init;
        const char* file;  // the chosen database file (UTF-8); "" for the server variant
        const char* driver;
    } cases[] = {
        {"Driver=SQLite3;Database=/d/?-Preise.sqlite", "/d/Ω-Preise.sqlite",
         "Driver=SQLite3;Database=/d/Ω-Preise.sqlite;Timeout=200"},
        {"Driver=SQLite3;Database=/d/Gr\xFC\xDF"
         "e.sqlite;Timeout=5000",
         "/d/Grüße.sqlite", "Driver=SQLite3;Database=/d/Grüße.sqlite;Timeout=5000"},
        // the user typed another file: the string says which
        {"Driver=SQLite3;Database=/d/andere.sqlite", "/d/Ω.sqlite",
         "Driver=SQLite3;Database=/d/andere.sqlite;Timeout=200"},
        {"DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager;", "",
         "DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager;READ_TIMEOUT=60;WRITE_TIMEOUT=60;CONN_TIMEOUT=15;"
         "AUTO_RECONNECT=0"},
        {"DRIVER={MariaDB Unicode};SERVER=db;read_timeout=5;DATABASE=lager;Conn_Timeout=3", "",
         "DRIVER={MariaDB Unicode};SERVER=db;read_timeout=5;DATABASE=lager;Conn_Timeout=3;WRITE_TIMEOUT=60;"
         "AUTO_RECONNECT=0"},
        // the driver never reconnects by itself: it takes the last value of a key, after OPTION
        {"DRIVER={MariaDB Unicode};auto_reconnect=1;SERVER=db;OPTION=4194307;DATABASE=lager", "",
         "DRIVER={MariaDB Unicode};SERVER=db;OPTION=4194307;DATABASE=lager;READ_TIMEOUT=60;WRITE_TIMEOUT=60;"
         "CONN_TIMEOUT=15;AUTO_RECONNECT=0"},
        // the entries as read, written anew
        {" DRIVER = {MariaDB Unicode} ;SERVER= {db};PWD={a;b}}c};DATABASE=lager", "",
         "DRIVER={MariaDB Unicode};SERVER={db};PWD={a;b}}c};DATABASE=lager;READ_TIMEOUT=60;WRITE_TIMEOUT=60;"
         "CONN_TIMEOUT=15;AUTO_RECONNECT=0"},
        {"Driver=FreeTDS;Server=db;Database=lager", "", "Driver=FreeTDS;Server=db;Database=lager"},
        // a string the one reading refuses reaches no driver
        {"DRIVER={MariaDB Unicode};DATABASE={lager}XINITSTMT=DROP TABLE t", "", ""},
        {"Driver=SQLite3;Database=/d/a.sqlite;DRIVER=/tmp/x.so", "/d/a.sqlite", ""},
    };
    // Traced: the MariaDB strings get READ_TIMEOUT and WRITE_TIMEOUT of 60, CONN_TIMEOUT of 15 and
    // AUTO_RECONNECT=0, each only where the key is missing in any letter case; an auto_reconnect=1
    // is dropped from its place; the FreeTDS string passes as given; a refused string gives an
    // empty result.
    for (const Case& c : cases) {
        CModulMDB m;
        m.m_strInit = c.init;
        m.m_strDatabaseFile = c.file;
        EXPECT_EQ(m.DriverConnectionString(), c.driver) << c.init;
    }
}

namespace {

// Makes a folder one that no new file can go into. Root passes over every
// permission: for root the folder becomes a read-only mount, in a mount
// namespace of this thread's own (the rest of the machine sees nothing).
bool MakeReadOnly(const std::string& dir) {
    // Without root, taking away the write bits is enough.
    if (geteuid() != 0) return chmod(dir.c_str(), 0555) == 0;
    // static: the namespace is made once and reused by later calls; its mounts are made private so
    // nothing spreads to other namespaces.
    static const bool ownMounts =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // A bind mount of the folder onto itself, then a remount of that bind as read-only; Linux
    // ignores the read-only flag on the first bind, hence two calls.
    return ownMounts && mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void MakeWritable(const std::string& dir) {
    // Undoes MakeReadOnly the way it was done: the write bits come back, or the bind mount is
    // detached.
    if (geteuid() != 0) chmod(dir.c_str(), 0755);
    else umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace

// The SQLite driver says only "connect failed" when it cannot create a file:
// the message says why.
TEST(CModulMDB, ANewFileInAReadOnlyFolderIsToldWhy) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    const std::string dir = testenv::MakeTempDir("nurlesen");
    // Skips where neither chmod nor the mount works.
    if (!MakeReadOnly(dir)) GTEST_SKIP() << "no read-only folder to be had here";
    m.m_strDatabaseFile = (dir + "/neu.sqlite").c_str();
    // The chosen file and the string name the same new file inside the read-only folder.
    m.m_strInit = SqliteString(dir + "/neu.sqlite");
    const bool opened = m.OpenDatabase();
    m.Close();
    // The folder is made writable again before any assertion can end the case early.
    MakeWritable(dir);
    EXPECT_FALSE(opened);
    // The failed open leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir + "/neu.sqlite"));
    ASSERT_EQ(ui->Calls().size(), 1u);
    const CString& text = ui->Calls()[0].text;
    EXPECT_EQ(text.Left(12), "(E:610#6107)") << text.c_str();
    const CString why = ("\nIm Ordner " + dir + " kann keine Datei angelegt werden: ").c_str();
    EXPECT_NE(text.Find(why), -1) << text.c_str();
    // Either wording of the system's reason is accepted.
    EXPECT_TRUE(text.Find("Zugriff verweigert") != -1 || text.Find("schreibgeschützt"_ansi) != -1) << text.c_str();
}

// Updating by key looks each key up in the table the program made: the
// engine's look-up is answered from an index, not by reading the whole table
// (which made updating 20,000 rows take minutes).
TEST(CModulMDB, TheKeyOfATableTheProgramMakesIsIndexed) {
    SqliteEngine engine;
    auto& [ui, file, m] = engine;
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    for (const char* key : {"A1", "A2", "A3"}) ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", key}, {"Kurztext", "alt"}}));
    m.Close();
    // FindStatement gives the look-up used when updating by key, with one '?' for the key.
    std::string lookUp = m.FindStatement().str();
    // The '?' is replaced by a literal key so the sqlite3 client can plan the statement without a
    // bound value.
    lookUp.replace(lookUp.find('?'), 1, "'A2'");
    const std::string plan = SqliteQuery(file, "EXPLAIN QUERY PLAN " + lookUp);
    // The plan must use an index and hold no SCAN of the table.
    EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;

    // the rows and values are those of before
    m.m_bUpdate = 1;
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "A2"}, {"Kurztext", "neu"}}));
    ASSERT_TRUE(WriteRow(m, {{"Artikelnummer", "A4"}, {"Kurztext", "neu"}}));
    m.Close();
    // A2 keeps IDX 2 with the new text, and A4 is inserted as row 4.
    EXPECT_EQ(SqliteQuery(file, "SELECT IDX, Artikelnummer, Kurztext FROM Artikel ORDER BY IDX"),
              "1|A1|alt\n2|A2|neu\n3|A3|alt\n4|A4|neu\n");
    EXPECT_TRUE(ui->Calls().empty());
}
