// The database export dialog's logic without a window, and the engine's
// settings in "mdb.ini" around it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "export/CModulMDB.h"
#include "export/MdbExportChooser.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/DbTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

TEST(MdbExportChooser, TypeListAndConnectionStringPerVariant) {
    // The connection string's prefix whenever the chooser is given a database file; the file's
    // path follows "Database=".
    const std::string fileDb = "Driver=SQLite3;Database=";
    // The file passed to the chooser, the type and string found stored, and the type and string
    // expected after InitDialog.
    struct Case {
        const char* file;
        int storedType;
        const char* storedInit;
        int type;
        std::string init;
    } cases[] = {
        // with a file: one type; the proposal replaces what was stored
        {"/d/kat.sqlite", 0, "DSN=alt", 0, fileDb + "/d/kat.sqlite"},
        {"/d/kat.sqlite", 3, "", 0, fileDb + "/d/kat.sqlite"},  // stored by the server variant
        {"/d/\xC3\x9C"
         "bersicht.sqlite",
         0, "", 0,
         fileDb + "/d/\xDC"
                  "bersicht.sqlite"},
        // without: an empty string or one made for a file becomes the type's proposal
        {"", 1, "", 1, "DRIVER={MariaDB Unicode};SERVER=localhost;USER=root;OPTION=3;DATABASE="},
        {"", 2, "Driver=SQLite3;Database=/d/kat.sqlite", 2, "Driver=Oracle;DBQ=localhost:1521/ORCL;UID=...;PWD=...;"},
        {"", 3, "DSN=lager;UID=u", 3, "DSN=lager;UID=u"},
        {"", 4, "", 0, "Driver=FreeTDS;Server=localhost;Port=1433;ClientCharset=UTF-8;UID=sa;PWD=;Database="},
    };
    for (const Case& c : cases) {
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, c.file);
        chooser.m_nType = c.storedType;
        chooser.m_strInit = c.storedInit;
        chooser.InitDialog();
        EXPECT_EQ(chooser.m_nType, c.type) << c.file << " " << c.storedType;
        EXPECT_EQ(chooser.m_strInit, c.init.c_str()) << c.file << " " << c.storedType;
        EXPECT_EQ(chooser.SelectedItem(), 0);
        EXPECT_EQ(chooser.m_strNewName, "IDX");
    }
    CModulMDB m;
    MdbExportChooser server(m.m_columns, m.m_groups, "");
    // Without a file there are four server types. With a file only one type is offered.
    EXPECT_EQ(server.TypeNames(), (std::vector<CString>{"SQL Server", "MySQL", "Oracle", "(eigene Initialisierung)"}));
    // Type 3 replaces the string with an outline to be filled in.
    server.ChangeType(3);
    EXPECT_EQ(server.m_strInit, "Driver=...;Server=...;UID=...;PWD=...;");
    MdbExportChooser file(m.m_columns, m.m_groups, "/x.db");
    EXPECT_EQ(file.TypeNames(), std::vector<CString>{"SQLite"});
}

TEST(MdbExportChooser, LinesSelectionAndRenaming) {
    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    chooser.InitDialog();
    // AddArticleDbColumns gives five lines: IDX, Artikelnummer, Kurztext, Langtext and EAN, in
    // that order.
    ASSERT_EQ(chooser.ItemCount(), 5);
    chooser.SelectItem(1);
    EXPECT_EQ(chooser.m_strNewName, "Artikelnummer");
    // Only the database name changes; the line shows "program name -> database name".
    chooser.RenameSelected("Art-Nr");
    EXPECT_EQ(chooser.ItemText(1), "Artikelnummer -> Art-Nr");
    EXPECT_EQ(m.GetColumn(1)->m_strDbName, "Art-Nr");
    EXPECT_EQ(m.GetColumn(1)->m_strName, "Artikelnummer");  // values and profiles keep the program's name

    auto checks = [&] {
        std::string s;
        for (int i = 0; i < chooser.ItemCount(); ++i) s += chooser.ItemChecked(i) ? '1' : '0';
        return s;
    };
    chooser.ToggleItem(2);
    EXPECT_EQ(checks(), "11011");
    chooser.InvertSelection();
    EXPECT_EQ(checks(), "00100");
    chooser.SelectNone();
    EXPECT_EQ(checks(), "00000");
    chooser.SelectAll();
    EXPECT_EQ(checks(), "11111");
    // An index beyond the last line is ignored.
    chooser.ToggleItem(7);  // no such line
    EXPECT_EQ(checks(), "11111");
}

TEST(MdbExportChooser, ARenamedColumnReachesTheStatementsAndTheFile) {
    ScopedUi<ScriptedUi> ui;
    UseFreshUserFolder();
    std::string file = testenv::MakeTempDir("mdb") + "/db.sqlite";
    // The runner stands in for the window. It works on the chooser and returns whether the dialog
    // was confirmed.
    CModulMDB::DialogRunner dialog = ([](MdbExportChooser& chooser) {
        chooser.SelectAll();
        chooser.SelectItem(1);
        chooser.RenameSelected("Art-Nr");
        return true;
    });
    CModulMDB m;
    m.UseDialog(dialog);
    AddArticleDbColumns(m);
    ASSERT_TRUE(m.SettingsDialog("mdb.ini", "Export Artikel", file.c_str(), "Artikel"));
    EXPECT_EQ(m.m_strTable, "Artikel");
    // IDX is not in the column list. The renamed column appears under its database name, quoted
    // with double quotes.
    EXPECT_EQ(m.InsertStatement(),
              "INSERT INTO \"Artikel\" (\"Art-Nr\" ,\"Kurztext\" ,\"Langtext\" ,\"EAN\" ) VALUES (? ,? ,? ,? )");
    ASSERT_TRUE(m.OpenDatabase());
    ASSERT_TRUE(m.PrepareTable());
    m.ClearValues();
    // The value is set by the program's column name, even though the database column is "Art-Nr".
    m.SetValue("Artikelnummer", "A-1");
    ASSERT_TRUE(m.WriteRecord());
    m.Close();
    EXPECT_EQ(SqliteQuery(file, "SELECT \"Art-Nr\" FROM Artikel"), "A-1\n");

    // the same settings for MySQL write the plain form
    m.m_strInit = "DRIVER={MariaDB Unicode};SERVER=localhost";
    // With a server driver in the string, names are quoted with backticks and the hyphen becomes
    // an underscore.
    EXPECT_EQ(m.FindStatement(), "SELECT * FROM `Artikel` WHERE `Art_Nr`=?");
    EXPECT_TRUE(ui->Calls().empty());
}

TEST(MdbExportChooser, ProfilesInSectionMdbOut) {
    ScopedUi<ScriptedUi> ui;
    std::string dir = testenv::MakeTempDir("prf");
    std::string path = dir + "/db.prf";
    {
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, "");
        chooser.InitDialog();
        // Type 1's proposal ends in "DATABASE=", so the appended text becomes the database name.
        chooser.ChangeType(1);
        chooser.m_strInit += "lager";
        chooser.m_strTable = "Katalog 2024";
        chooser.m_bDropTable = 1;
        chooser.m_bUpdate = 1;
        chooser.m_strAutoIncrement = "INT AUTO_INCREMENT PRIMARY KEY";
        chooser.m_bNoQuotesFloat = 1;
        chooser.SelectItem(1);
        chooser.RenameSelected("Art-Nr");
        // Unchecks IDX, which the profile writes as "Sel.: IDX=0".
        chooser.ToggleItem(0);
        // Sets a position directly on the column; the profile writes it as "Pos.: EAN=7".
        m.GetColumn(4)->m_nPosition = 7;
        ASSERT_TRUE(chooser.SaveProfile(path.c_str()));
    }
    std::string text = testenv::ReadFile(path);
    // All settings go in the [mdb_out] section. Each column gets keys prefixed with "Sel.:",
    // "Tab.:" and "Pos.:".
    EXPECT_NE(text.find("[mdb_out]\r\n"), std::string::npos);
    for (const char* line : {"Datenbanktyp=1\r\n", "Tabellenname=Katalog 2024\r\n", "Tabelle l\xF6schen=1\r\n",
                             "Tabelle aktualisieren=1\r\n", "Keine Hochkomma bei FLOAT=1\r\n", "Sel.: IDX=0\r\n",
                             "Tab.: Artikelnummer=Art-Nr\r\n", "Pos.: EAN=7\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // loaded for the server variant: everything comes back
    CModulMDB m;
    AddArticleDbColumns(m);
    // A column the profile does not know.
    m.AddColumn("Preis", "FLOAT");  // a column the profile does not know
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    ASSERT_TRUE(chooser.LoadProfile(path.c_str()));
    EXPECT_EQ(chooser.m_nType, 1);
    EXPECT_EQ(chooser.m_strInit, "DRIVER={MariaDB Unicode};SERVER=localhost;USER=root;OPTION=3;DATABASE=lager");
    EXPECT_EQ(chooser.m_strTable, "Katalog 2024");
    EXPECT_EQ(chooser.m_bDropTable, 1);
    EXPECT_EQ(chooser.m_bUpdate, 1);
    EXPECT_EQ(chooser.m_strAutoIncrement, "INT AUTO_INCREMENT PRIMARY KEY");
    EXPECT_EQ(chooser.m_bNoQuotesFloat, 1);
    EXPECT_EQ(chooser.ItemText(1), "Artikelnummer -> Art-Nr");
    EXPECT_FALSE(chooser.ItemChecked(0));
    EXPECT_TRUE(chooser.ItemChecked(1));
    EXPECT_EQ(m.GetColumn(4)->m_nPosition, 7);
    EXPECT_FALSE(chooser.ItemChecked(5));  // not named: unselected, its own name
    EXPECT_EQ(chooser.ItemText(5), "Preis -> Preis");

    // loaded with a database file: the profile's connection string gives way to the file
    MdbExportChooser withFile(m.m_columns, m.m_groups, "/d/neu.sqlite");
    // A file given at construction overrides the profile's type and connection string.
    ASSERT_TRUE(withFile.LoadProfile(path.c_str()));
    EXPECT_EQ(withFile.m_nType, 0);
    EXPECT_EQ(withFile.m_strInit, "Driver=SQLite3;Database=/d/neu.sqlite");
    EXPECT_TRUE(ui->Calls().empty());

    // a file that cannot be read: a message, nothing changes
    EXPECT_FALSE(chooser.LoadProfile((dir + "/fehlt.prf").c_str()));
    ASSERT_EQ(ui->Calls().size(), 1u);
    EXPECT_EQ(ui->Calls()[0].text,
              ("Profildatei kann nicht geöffnet werden: "_ansi + CString((dir + "/fehlt.prf").c_str())));
    EXPECT_EQ(chooser.m_strTable, "Katalog 2024");
}

TEST(MdbExportChooser, CancelLeavesMdbIniAsItWas) {
    ScopedUi<ScriptedUi> ui;
    std::string user = UseFreshUserFolder();
    // A settings file already in the fresh user folder; the cancelled dialog must leave it byte
    // for byte.
    const std::string before = "[Export Artikel]\r\nTabellenname=Alt\r\nSel.: Kurztext=1\r\n";
    testenv::WriteFile(user + "/mdb.ini", before);
    {
        CModulMDB::DialogRunner dialog = ([](MdbExportChooser& chooser) {
            chooser.m_strTable = "Neu";
            chooser.SelectAll();
            // Returning false cancels the dialog, so the changes made here are dropped.
            return false;
        });
        CModulMDB m;
        m.UseDialog(dialog);
        AddArticleDbColumns(m);
        EXPECT_FALSE(m.SettingsDialog("mdb.ini", "Export Artikel", "", "Artikel"));
    }
    // Unchanged to the byte, so cancelling writes nothing at all.
    EXPECT_EQ(testenv::ReadFile(user + "/mdb.ini"), before);

    // confirmed: the settings are kept where the next export finds them
    {
        CModulMDB::DialogRunner dialog = ([](MdbExportChooser& chooser) {
            // The runner sees the table name stored before the dialog opens.
            EXPECT_EQ(chooser.m_strTable, "Alt");
            chooser.ChangeType(1);
            chooser.m_strInit += "lager";
            chooser.m_bUpdate = 1;
            return true;
        });
        CModulMDB m;
        m.UseDialog(dialog);
        AddArticleDbColumns(m);
        EXPECT_TRUE(m.SettingsDialog("mdb.ini", "Export Artikel", "", "Artikel"));
        // The engine follows the chosen type 1.
        EXPECT_TRUE(m.IsMySql());
    }
    CModulMDB next;
    AddArticleDbColumns(next);
    // A new engine reads the confirmed settings back from the same section.
    EXPECT_TRUE(next.LoadProfile("mdb.ini", "Export Artikel"));
    EXPECT_EQ(next.m_nType, 1);
    EXPECT_EQ(next.m_strInit, "DRIVER={MariaDB Unicode};SERVER=localhost;USER=root;OPTION=3;DATABASE=lager");
    EXPECT_EQ(next.m_bUpdate, 1);
    EXPECT_EQ(next.m_strTable, "Alt");
    EXPECT_TRUE(ui->Calls().empty());
}

TEST(MdbExportChooser, EngineProfileDefaults) {
    std::string user = UseFreshUserFolder();
    // two columns share a position; one has no keys at all
    testenv::WriteFile(user + "/mdb.ini",
                       "[S]\r\nPos.: IDX=0\r\nSel.: IDX=1\r\nPos.: Artikelnummer=0\r\nSel.: Artikelnummer=1\r\n"
                       "Tab.: Artikelnummer=Nr\r\nPos.: Kurztext=-1\r\nTyp : Langtext=MEMO\r\n");
    CModulMDB m;
    AddArticleDbColumns(m);
    ASSERT_TRUE(m.LoadProfile("mdb.ini", "S"));
    std::string got;
    for (int i = 0; i < m.GetColumnCount(); ++i) {
        const DbColumn& c = *m.GetColumn(i);
        got += c.m_strDbName.str() + ":" + std::to_string(c.m_nPosition) + ":" + std::to_string(c.m_bSelected) + ":" +
               c.m_strType.str() + " ";
    }
    // a shared position moves behind the largest; -1 takes the lowest free one and is selected;
    // a column the file does not name is unselected at its index
    EXPECT_EQ(got,
              "IDX:0:1:AUTOINCREMENT Nr:1:1:VARCHAR(255) Kurztext:2:1:VARCHAR(255) Langtext:3:0:MEMO "
              "EAN:4:0:VARCHAR(255) ");

    // the program's seed file selects the export's five columns on first use
    UseFreshUserFolder();
    std::string data = testenv::MakeTempDir("data");
    // Copies the program's seed file into a fresh data folder, so it is the only mdb.ini the
    // engine can find there.
    testenv::WriteFile(data + "/mdb.ini", testenv::ReadFile(PELMORA_SOURCE_DIR "/res/mdb.ini"));
    // The data folder variable is kept and restored afterwards. A variable that was unset comes
    // back set to an empty string.
    const char* oldData = std::getenv("PELMORA_DATA_DIR");
    std::string keep = oldData ? oldData : "";
    setenv("PELMORA_DATA_DIR", data.c_str(), 1);
    CModulMDB seeded;
    AddArticleDbColumns(seeded);
    // The fresh user folder has no mdb.ini, so this load reads the seed file from the data folder.
    EXPECT_TRUE(seeded.LoadProfile("mdb.ini", "Export Artikel"));
    setenv("PELMORA_DATA_DIR", keep.c_str(), 1);
    for (int i = 0; i < seeded.GetColumnCount(); ++i) EXPECT_EQ(seeded.GetColumn(i)->m_bSelected, 1) << i;
}

// Profiles go from user to user and "mdb.ini" lies on disk: a typed password
// reaches neither; within the run the stored string gets it back.
TEST(MdbExportChooser, TypedPasswordsAreNeverWritten) {
    ScopedUi<ScriptedUi> ui;
    std::string dir = testenv::MakeTempDir("prf");
    std::string path = dir + "/pw.prf";
    // The password is in braces and contains a semicolon, so it must be read as one value.
    const char* typed = "DRIVER={MariaDB Unicode};SERVER=db;USER=ich;PWD={ge;heim};DATABASE=lager";
    {
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, "");
        chooser.InitDialog();
        chooser.ChangeType(1);
        chooser.m_strInit = typed;
        ASSERT_TRUE(chooser.SaveProfile(path.c_str()));
    }
    std::string text = testenv::ReadFile(path);
    EXPECT_EQ(text.find("heim"), std::string::npos) << text;
    // The PWD key stays, with an empty value, and the entries around it are kept.
    EXPECT_NE(text.find("USER=ich;PWD=;DATABASE=lager"), std::string::npos) << text;

    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    ASSERT_TRUE(chooser.LoadProfile(path.c_str()));
    EXPECT_EQ(chooser.m_strInit, typed);
}

TEST(MdbExportChooser, EmptyTableNameKeepsTheDialogOpen) {
    ScopedUi<ScriptedUi> ui;
    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "/d/kat.sqlite");
    // Empty and blank names are both refused, each with the same message.
    for (const char* table : {"", "  "}) {
        chooser.m_strTable = table;
        EXPECT_FALSE(chooser.AcceptInput());
    }
    ASSERT_EQ(ui->Calls().size(), 2u);
    EXPECT_EQ(ui->Calls()[0].kind, ScriptedUi::Kind::MessageBox);
    EXPECT_EQ(ui->Calls()[0].text, "Bitte geben Sie einen Tabellennamen an.");
    chooser.m_strTable = "Artikel";
    EXPECT_TRUE(chooser.AcceptInput());
    // A valid name adds no further call.
    EXPECT_EQ(ui->Calls().size(), 2u);
}

// Profiles pass from user to user: the connection string of one may carry
// entries that run statements, load code or name files as the driver
// connects. Loading refuses such a profile before anything else happens.
TEST(MdbExportChooser, AProfileWhoseConnectionStringRunsSomethingIsRefused) {
    std::string dir = testenv::MakeTempDir("prf");
    struct Case {
        const char* init;
        const char* refused;  // the entry the message names; nullptr: the profile loads
    } cases[] = {
        {"DRIVER={MariaDB Unicode};SERVER=db;DATABASE=u8;INITSTMT=DROP TABLE other.keep", "INITSTMT"},
        {"DRIVER=SQLite3;DATABASE=/tmp/k.sqlite;LoadExt=/tmp/evil.so", "LoadExt"},
        {"DRIVER=SQLite3;DATABASE=/tmp/k.sqlite;Tracefile=/tmp/spur", "Tracefile"},
        {"DRIVER={MariaDB Unicode};PLUGIN_DIR=/tmp;DATABASE=u8", "PLUGIN_DIR"},
        {"DSN=lager;FILEDSN=/tmp/fremd.dsn", "FILEDSN"},
        {"DRIVER={MariaDB Unicode}; initstmt =SET @a=1", "initstmt"},
        {"DRIVER=/tmp/evil.so;DATABASE=u8", "DRIVER=/tmp/evil.so"},
        // a driver that reads no braces sees the entry inside them
        {"DRIVER={MariaDB Unicode};DATABASE={u8;INITSTMT=DROP TABLE t}", "INITSTMT"},
        {"DRIVER={MariaDB Unicode};GIBTESNICHT=1", "GIBTESNICHT"},
        // the driver skips one character after a closing brace and reads a new key there
        {"DRIVER={MariaDB Unicode};SERVER=db;DATABASE={u8}XINITSTMT=DROP TABLE other.keep",
         "DATABASE={u8}XINITSTMT=DROP TABLE other.keep"},
        {"DRIVER={MariaDB Unicode};SERVER={db} XINITSTMT=DROP TABLE other.keep;DATABASE=u8",
         "SERVER={db} XINITSTMT=DROP TABLE other.keep"},
        // the driver manager loads the last DRIVER
        {"DRIVER={MariaDB Unicode};SERVER=db;DATABASE=u8;DRIVER=/some/lib.so", "DRIVER=/some/lib.so"},
        {"DRIVER={MariaDB Unicode};DATABASE=u8;driver={/some/lib.so}", "driver={/some/lib.so}"},
        {"DRIVER={MariaDB Unicode};DATABASE=u8;DRIVER=./lib.so", "DRIVER=./lib.so"},
        {"DRIVER={MariaDB Unicode};DATABASE=u8;UID=a;uid=b", "uid=b"},
        // control characters, and the bit of OPTION that reads ~/.my.cnf as USE_MYCNF does
        {"DRIVER={MariaDB Unicode};DATABASE=u8\vX;SERVER=db", "DATABASE=u8?X"},
        {"DRIVER={MariaDB Unicode};SERVER=db;OPTION=65539;DATABASE=u8", "OPTION=65539"},
        {"DRIVER={MariaDB Unicode};SERVER=db;OPTIONS=-1;DATABASE=u8", "OPTIONS=-1"},
        {"DRIVER={MariaDB Unicode};SERVER=db;USE_MYCNF=1;DATABASE=u8", "USE_MYCNF"},
        // what connections need
        {"DRIVER={MariaDB Unicode};SERVER=db;PORT=3307;USER=ich;PWD=;DATABASE=lager;CHARSET=latin1;OPTION=3;"
         "READ_TIMEOUT=30;AUTO_RECONNECT=1;SSLCA=/etc/ssl/ca.pem",
         nullptr},
        {"DRIVER=SQLite3;DATABASE=/tmp/k.sqlite;Timeout=5000;SyncPragma=NORMAL;JournalMode=WAL", nullptr},
        {"Driver=FreeTDS;Server=localhost;Port=1433;ClientCharset=UTF-8;UID=sa;PWD=;Database=lager", nullptr},
        {"Driver=Oracle;DBQ=localhost:1521/ORCL;UID=ich;PWD=;", nullptr},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/fremd.prf";
        // Each case overwrites the same profile path with type 1, table "Fremd" and its own
        // connection string.
        testenv::WriteFile(
            path, std::string("[mdb_out]\nDatenbanktyp=1\nTabellenname=Fremd\nInitialisierung=") + c.init + "\n");
        ScopedUi<ScriptedUi> ui;
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, "");
        // Set before loading, to check that a refused profile leaves it alone.
        chooser.m_strTable = "Artikel";
        chooser.InitDialog();
        // Taken after InitDialog, so a refused load must leave the proposal exactly as it was.
        const CString before = chooser.m_strInit;
        BOOL loaded = chooser.LoadProfile(path.c_str());
        if (!c.refused) {
            EXPECT_TRUE(loaded) << c.init;
            EXPECT_EQ(chooser.m_strInit, c.init);
            EXPECT_TRUE(ui->Calls().empty()) << c.init;
            continue;
        }
        EXPECT_FALSE(loaded) << c.init;
        EXPECT_EQ(chooser.m_strInit, before) << c.init;
        EXPECT_EQ(chooser.m_strTable, "Artikel") << c.init;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.init;
        const CString& text = ui->Calls()[0].text;
        // The message opens with the error tag, names the profile in parentheses and the refused
        // entry in quotes. Control characters in that entry are shown as "?".
        EXPECT_EQ(text.Left(12), "(E:620#8614)") << text.c_str();
        EXPECT_NE(text.Find("(" + CString(path.c_str()) + ")"), -1) << text.c_str();
        EXPECT_NE(text.Find("\"" + CString(c.refused) + "\""), -1) << text.c_str();

        // with a database file the profile's string is not used: nothing to refuse
        MdbExportChooser withFile(m.m_columns, m.m_groups, "/d/neu.sqlite");
        EXPECT_TRUE(withFile.LoadProfile(path.c_str())) << c.init;
        // The file's own string replaces the profile's string.
        EXPECT_EQ(withFile.m_strInit, "Driver=SQLite3;Database=/d/neu.sqlite");
    }
}

// Windows Notepad saves UTF-8 with a byte-order mark: such a file is a profile
// and is read. A file saved as UTF-16, or one without the profile's section,
// loaded silently as an empty profile; it is refused with a message that
// says what it is.
TEST(MdbExportChooser, AProfileWithAByteOrderMarkIsReadAndAFileThatIsNoProfileIsTold) {
    std::string dir = testenv::MakeTempDir("prf");
    const std::string notepad = dir + "/notepad.prf";
    // UTF-8 with a byte-order mark, CRLF line ends and a non-ASCII table name. "Tab.: EAN=GTIN"
    // renames column 4.
    testenv::WriteFile(notepad,
                       "\xEF\xBB\xBF[mdb_out]\r\nDatenbanktyp=1\r\nTabellenname=Größe\r\n"
                       "Initialisierung=DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager\r\nTab.: EAN=GTIN\r\n");
    {
        ScopedUi<ScriptedUi> ui;
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, "");
        chooser.InitDialog();
        EXPECT_TRUE(chooser.LoadProfile(notepad.c_str()));
        // The table name comes back in the program's narrow form, which _ansi also produces.
        EXPECT_EQ(chooser.m_strTable, "Größe"_ansi);
        EXPECT_EQ(chooser.m_strInit, "DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager");
        EXPECT_EQ(m.GetColumn(4)->m_strDbName, "GTIN");
        EXPECT_TRUE(ui->Calls().empty());
    }
    // UTF-16, little and big end first, with and without the byte-order mark
    auto utf16 = [](const std::string& text, bool bigEnd, bool mark) {
        std::string out = mark ? (bigEnd ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : text) {
            out += bigEnd ? '\0' : c;
            out += bigEnd ? c : '\0';
        }
        return out;
    };
    const std::string profile = "[mdb_out]\r\nTabellenname=Fremd\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"le.prf", utf16(profile, false, true), "UTF-16"},
        {"be.prf", utf16(profile, true, true), "UTF-16"},
        {"ohne.prf", utf16(profile, false, false), "UTF-16"},
        {"csv.prf", "[csv_out]\r\nTrennzeichen=;\r\n", "[mdb_out]"},
        {"leer.prf", "", "[mdb_out]"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        testenv::WriteFile(path, c.bytes);
        ScopedUi<ScriptedUi> ui;
        CModulMDB m;
        AddArticleDbColumns(m);
        MdbExportChooser chooser(m.m_columns, m.m_groups, "");
        chooser.m_strTable = "Artikel";
        chooser.InitDialog();
        EXPECT_FALSE(chooser.LoadProfile(path.c_str())) << c.name;
        // A refused file leaves the table name as it was.
        EXPECT_EQ(chooser.m_strTable, "Artikel") << c.name;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.name;
        const CString& text = ui->Calls()[0].text;
        EXPECT_NE(text.Find(("(" + path + ")").c_str()), -1) << text.c_str();
        EXPECT_NE(text.Find(c.says), -1) << text.c_str();
        // The refusal names the path and the cause. It does not fall through to the
        // missing-table-name message.
        EXPECT_EQ(text.Find("Tabellennamen"), -1) << text.c_str();
    }
}

// A typed connection string is the user's own, but it must read in one way
// only: "EXPORT" keeps the dialog open and says which entry and why.
TEST(MdbExportChooser, ATypedStringThatReadsTwoWaysKeepsTheDialogOpen) {
    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    chooser.m_strTable = "Artikel";
    chooser.InitDialog();
    // The typed string, the entry the message must quote, and a fragment of the reason it must
    // give.
    struct Case {
        const char* init;
        const char* entry;
        const char* why;
    } cases[] = {
        {"DRIVER={MariaDB Unicode};DATABASE={u8}x;SERVER=db", "DATABASE={u8}x", "schlie"},
        {"DRIVER={MariaDB Unicode};DATABASE=u8;Driver=x", "Driver=x", "mehr als einmal"},
        {"DRIVER={MariaDB Unicode};DATABASE={u8", "DATABASE={u8", "nicht geschlossen"},
        {"DRIVER={MariaDB Unicode};u8;PWD=geheim", "u8", "Gleichheitszeichen"},
        {"DRIVER={MariaDB Unicode};PWD=geheim;PWD=anders", "PWD=***", "mehr als einmal"},
    };
    for (const Case& c : cases) {
        ScopedUi<ScriptedUi> ui;
        chooser.m_strInit = c.init;
        EXPECT_FALSE(chooser.AcceptInput()) << c.init;
        ASSERT_EQ(ui->Calls().size(), 1u) << c.init;
        const CString& text = ui->Calls()[0].text;
        EXPECT_EQ(text.Left(7), "(E:620#") << text.c_str();
        EXPECT_NE(text.Find(("\"" + std::string(c.entry) + "\"").c_str()), -1) << text.c_str();
        EXPECT_NE(text.Find(c.why), -1) << text.c_str();
        // Password values never appear in the message; a repeated PWD is quoted as "PWD=***".
        EXPECT_EQ(text.Find("geheim"), -1) << text.c_str();
        EXPECT_EQ(text.Find("anders"), -1) << text.c_str();
    }
    ScopedUi<ScriptedUi> ui;
    // Spaces around keys and values, a trailing semicolon, and a braced value containing ";" and
    // "}}" are all accepted.
    chooser.m_strInit = " DRIVER = {MariaDB Unicode} ; SERVER=db;PWD={a;b}}c};DATABASE=u8;";
    EXPECT_TRUE(chooser.AcceptInput());
    // An accepted string shows no message.
    EXPECT_TRUE(ui->Calls().empty());
}
