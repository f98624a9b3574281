// The database export over a small catalogue built in memory, into real
// SQLite files read back with the sqlite3 client.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "base/CIniEx.h"
#include "export/CModulMDB.h"
#include "export/DatabaseExport.h"
#include "export/MdbExportChooser.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/DbTestSupport.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;

// Appends a structure node with no article number or text; check 1 marks it for export, as
// AddArticle's check does.
void AddNode(CSetCtrl& cat, int type, int level, int check = 1) { fixture::Append(cat, {type, level, "", "", check}); }

// Articles sit at level 2 under a group; the returned product lets a test set further fields
// before exporting.
C_BME_Product& AddArticle(CSetCtrl& cat, const char* pid, const char* text, int check = 1) {
    C_BME_Product& p = fixture::Append(cat, {NODE_ARTICLE, 2, pid, "", check})->m_product;
    p.m_details.m_strDescriptionShort = text;
    return p;
}

// Each test builds its own Fixture, so settings, temp folder and scripted answers start fresh;
// tests assign dialog to act in the settings dialog.
struct Fixture {
    CSetCtrl catalog;
    CBMECatData fields;
    std::shared_ptr<CIniEx> mainIni;
    std::string user, dir;
    ScopedUi<ScriptedUi> ui;
    CModulMDB::DialogRunner dialog;  // the user in the settings dialog

    Fixture() {
        // the settings the program starts with: its seed "mdb.ini"
        user = UseFreshUserFolder(true);
        mainIni = CIniEx::SharedUserFile("Pelmora.ini");
        dir = testenv::MakeTempDir("db");
    }

    // With file true the user picks a file in a save dialog whose preset name is fileBaseName plus
    // ".sqlite"; with false no save dialog is shown and the settings dialog supplies the
    // connection string, as ServerVariantWithoutAFileDialog shows.
    DatabaseExportContext Context(bool file = true) {
        DatabaseExportContext c;
        c.catalog = &catalog;
        c.fields = &fields;
        c.fileDatabase = file;
        c.fileBaseName = "katalog";
        c.mainSettings = mainIni.get();
        c.columnDialog = dialog;
        return c;
    }

    // Queues the path the scripted save dialog will answer with, then runs one export; each call
    // uses up one queued answer.
    DatabaseExportOutcome ExportTo(const std::string& file) {
        ui->ChoosePath(file.c_str());
        return ExportArticlesToDatabase(Context());
    }
};

}  // namespace

TEST(DatabaseExport, TwiceIntoOneFileAddsOrUpdatesByArticleNumber) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddNode(f.catalog, NODE_GROUP, 1);
    AddArticle(f.catalog, "K-1", "Kabel");
    AddArticle(f.catalog, "K-2", "Dose");

    std::string added = f.dir + "/zweimal.sqlite";
    // Without the update setting the second run appends again: IDX goes on from 3, so K-1 and K-2
    // each appear twice.
    EXPECT_EQ(f.ExportTo(added).written, 2);
    EXPECT_EQ(f.ExportTo(added).written, 2);
    EXPECT_EQ(SqliteQuery(added, "SELECT IDX, Artikelnummer FROM Artikel ORDER BY IDX"),
              "1|K-1\n2|K-2\n3|K-1\n4|K-2\n");

    std::vector<ScriptedUi::Call> dialogs = f.ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].request.fileName, "katalog.sqlite");
    EXPECT_EQ(dialogs[0].request.defaultExt, "sqlite");
    EXPECT_EQ(dialogs[0].request.filter, "SQLite-Datenbanken (*.sqlite;*.db)|*.sqlite;*.db|Alle Dateien (*.*)|*.*|");
    // No overwrite question, since a second export into the same file adds to it rather than
    // replacing it.
    EXPECT_FALSE(dialogs[0].request.overwritePrompt);
    // The second save dialog opens in the folder of the file chosen in the first.
    EXPECT_EQ(dialogs[1].request.folder, f.dir.c_str());  // remembered as "db_speichern"

    f.dialog = ([](MdbExportChooser& chooser) {
        chooser.m_bUpdate = 1;
        return true;
    });
    std::string updated = f.dir + "/aktualisiert.sqlite";
    f.ExportTo(updated);
    // Head is the root, the next node the group, the one after it K-1; only its short text changes
    // between the two updating exports, so the result keeps two rows.
    f.catalog.Head()->Next()->Next()->m_product.m_details.m_strDescriptionShort = "Kabel neu";
    f.ExportTo(updated);
    EXPECT_EQ(SqliteQuery(updated, "SELECT IDX, Artikelnummer, Kurztext FROM Artikel ORDER BY IDX"),
              "1|K-1|Kabel neu\n2|K-2|Dose\n");
    EXPECT_TRUE(f.ui->CallsOf(Kind::MessageBox).empty());
    EXPECT_TRUE(f.ui->CallsOf(Kind::MessageList).empty());
}

TEST(DatabaseExport, OnlyCheckedArticlesArriveAndTheShortTextIsCut) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddNode(f.catalog, NODE_GROUP, 1);
    std::string text300(300, 's');
    std::string long400(400, 'l');
    C_BME_Product& a = AddArticle(f.catalog, "A-1", text300.c_str());
    // Langtext becomes 400 'l', then CR LF, then 18 characters, 420 in all, so substr from 401
    // returns just the CR LF and the tail.
    a.m_details.m_strDescriptionLong = (long400 + "\r\nÄrger & Öl für 5 €").c_str();
    // The catalogue holds Windows-1252 text, so the UTF-8 literal is converted first; the query
    // reads it back as UTF-8, which shows the export converts it again.
    a.m_details.m_strDescriptionLong = cp::Utf8ToAnsi(a.m_details.m_strDescriptionLong.view());
    a.m_details.m_strEan = "4001234567890";
    AddArticle(f.catalog, "A-2", "nicht markiert", 0);
    // A checked group after the unchecked A-2; its article "Grüße" becomes IDX 2, so unchecked
    // rows leave no gap in IDX.
    AddNode(f.catalog, NODE_GROUP, 1, 1);
    AddArticle(f.catalog, "Grüße"_ansi, "");  // an empty short text arrives as NULL

    std::string file = f.dir + "/a.sqlite";
    DatabaseExportOutcome out = f.ExportTo(file);
    EXPECT_EQ(out.result, DatabaseExportResult::Written);
    // A-1 and Grüße; A-2 was added with check 0.
    EXPECT_EQ(out.written, 2);
    EXPECT_EQ(SqliteQuery(file,
                          "SELECT IDX, Artikelnummer, length(Kurztext), length(Langtext), substr(Langtext, 401), EAN "
                          "FROM Artikel WHERE IDX = 1"),
              "1|A-1|255|420|\r\nÄrger & Öl für 5 €|4001234567890\n");
    EXPECT_EQ(SqliteQuery(file, "SELECT IDX, Artikelnummer, Kurztext, Langtext, EAN FROM Artikel WHERE IDX > 1"),
              "2|Grüße|NULL|NULL|NULL\n");
}

TEST(DatabaseExport, CancelInTheProgressWindowKeepsTheRowsWritten) {
    Fixture f;
    ScopedRecordingProgress progress;
    // The third pump falls on node 20: node 0 is the root, nodes 1 to 19 hold P0 to P18, so 19
    // rows are written before the break.
    progress->cancelAtPump = 3;  // the node loop pumps at nodes 0, 10, 20, ...
    AddNode(f.catalog, NODE_ROOT, 0);
    for (int i = 0; i < 40; ++i) AddArticle(f.catalog, testenv::Numbered("P", i).c_str(), "x");

    std::string file = f.dir + "/abbruch.sqlite";
    DatabaseExportOutcome out = f.ExportTo(file);
    // A cancel while writing still counts as Written; only the flag tells it apart.
    EXPECT_EQ(out.result, DatabaseExportResult::Written);
    EXPECT_TRUE(out.cancelledWhileWriting);
    EXPECT_EQ(out.written, 19);
    // Compared as text, "P9" sorts above "P18", so max is P9 although P18 was the last row
    // written.
    EXPECT_EQ(SqliteQuery(file, "SELECT count(*), max(Artikelnummer) FROM Artikel"), "19|P9\n");
    std::vector<ScriptedUi::Call> boxes = f.ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ausgabe wird abgebrochen!");
    EXPECT_EQ(progress->titles, std::vector<CString>{"Ausgabedatei wird erzeugt "});
    EXPECT_EQ(progress->texts.front(), "0 Artikel geschrieben");
    EXPECT_EQ(progress->destroyed, 1);
}

TEST(DatabaseExport, CancelledDialogsWriteNothing) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "A", "a");
    // The remembered folder is set beforehand so the check can see it is not cleared when the
    // dialog is cancelled.
    f.mainIni->SetValue("dateipfad", "db_speichern", f.dir.c_str());

    // the file dialog: nothing happens, the folder it showed stays remembered
    DatabaseExportOutcome out = ExportArticlesToDatabase(f.Context());
    EXPECT_EQ(out.result, DatabaseExportResult::Cancelled);
    CString folder;
    f.mainIni->GetValue("dateipfad", "db_speichern", folder);
    EXPECT_EQ(folder, f.dir.c_str());

    // the settings dialog: no database file appears
    f.dialog = ([](MdbExportChooser&) { return false; });
    std::string file = f.dir + "/nie.sqlite";
    EXPECT_EQ(f.ExportTo(file).result, DatabaseExportResult::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(f.ui->CallsOf(Kind::MessageBox).empty());
}

TEST(DatabaseExport, ServerVariantWithoutAFileDialog) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "S-1", "Server");
    std::string file = f.dir + "/eigene.sqlite";
    // "(eigene Initialisierung)" with a connection string of the user's
    f.dialog = ([&](MdbExportChooser& chooser) {
        EXPECT_FALSE(chooser.HasFile());
        chooser.ChangeType(3);
        chooser.m_strInit = ("Driver=SQLite3;Database=" + file).c_str();
        return true;
    });
    DatabaseExportOutcome out = ExportArticlesToDatabase(f.Context(false));
    EXPECT_EQ(out.written, 1);
    EXPECT_TRUE(f.ui->CallsOf(Kind::SaveFile).empty());
    EXPECT_EQ(SqliteQuery(file, "SELECT Artikelnummer FROM Artikel"), "S-1\n");

    // a connection string that opens nothing: one message, the export ends
    f.dialog = ([](MdbExportChooser& chooser) {
        chooser.m_strInit = "Driver=NichtDa;PWD=geheim";
        return true;
    });
    out = ExportArticlesToDatabase(f.Context(false));
    EXPECT_EQ(out.result, DatabaseExportResult::Failed);
    std::vector<ScriptedUi::Call> boxes = f.ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.Left(11), "(E:611#6107");
}

TEST(DatabaseExport, AFileNameWithASemicolonIsRefused) {
    // the SQLite driver reads no quoting in its connection string: the ';' would
    // end the file name and the rows would go into the file "semi"
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "A", "a");
    int dialogs = 0;
    // Counts settings dialogs; zero below shows the path is refused before the settings dialog
    // opens.
    f.dialog = ([&](MdbExportChooser&) { return ++dialogs, true; });
    DatabaseExportOutcome out = f.ExportTo(f.dir + "/semi;Version=2.sqlite");
    EXPECT_EQ(out.result, DatabaseExportResult::Failed);
    EXPECT_EQ(out.written, 0);
    EXPECT_EQ(dialogs, 0);
    // Not even a file named "semi" is created.
    EXPECT_TRUE(std::filesystem::is_empty(f.dir));
    std::vector<ScriptedUi::Call> boxes = f.ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.Left(12), "(E:618#6107)") << boxes[0].text.c_str();
    EXPECT_NE(boxes[0].text.Find((f.dir + "/semi;Version=2.sqlite").c_str()), -1) << boxes[0].text.c_str();

    // the engine refuses it too
    CModulMDB m;
    AddArticleDbColumns(m);
    m.m_strDatabaseFile = (f.dir + "/semi;x.sqlite").c_str();
    m.m_strInit = ("Driver=SQLite3;Database=" + f.dir + "/semi;x.sqlite").c_str();
    EXPECT_FALSE(m.OpenDatabase());
    EXPECT_EQ(f.ui->CallsOf(Kind::MessageBox).size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(f.dir));
}

TEST(DatabaseExport, AProfileThatLoadsCodeIsRefusedBeforeAnythingConnects) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "A", "a");
    const std::string own = f.dir + "/eigene.sqlite", fremd = f.dir + "/fremd.sqlite";
    const std::string profile = f.dir + "/fremd.prf";
    // The profile names a second database plus a LoadExt key; the library it names need not exist,
    // since nothing may connect.
    testenv::WriteFile(profile, "[mdb_out]\nDatenbanktyp=3\nInitialisierung=DRIVER=SQLite3;DATABASE=" + fremd +
                                    ";LoadExt=" + f.dir + "/fremd.so\n");
    f.dialog = ([&](MdbExportChooser& chooser) {
        chooser.ChangeType(3);  // "(eigene Initialisierung)"
        chooser.m_strInit = ("Driver=SQLite3;Database=" + own).c_str();
        // Loading is refused, so the dialog keeps the user's own string, and the export below goes
        // to "own".
        EXPECT_FALSE(chooser.LoadProfile(profile.c_str()));  // "laden"
        return true;                                         // "EXPORT" with the string the dialog still shows
    });
    DatabaseExportOutcome out = ExportArticlesToDatabase(f.Context(false));
    EXPECT_EQ(out.written, 1);
    EXPECT_EQ(SqliteQuery(own, "SELECT Artikelnummer FROM Artikel"), "A\n");
    EXPECT_FALSE(std::filesystem::exists(fremd));
    // The refused string never reaches the saved settings either.
    EXPECT_EQ(testenv::ReadFile(f.user + "/mdb.ini").find("LoadExt"), std::string::npos);
    std::vector<ScriptedUi::Call> boxes = f.ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.Find("\"LoadExt\""), -1) << boxes[0].text.c_str();
}

TEST(DatabaseExport, RowsGoToTheFileTheUserChose) {
    // names that Windows-1252 cannot hold: the connection string shows them with
    // a '?', the driver gets them as they are
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    C_BME_Product& article = AddArticle(f.catalog, "A", "a");
    std::filesystem::create_directory(f.dir + "/Łódź");
    const std::string files[] = {"Ω-Preise.sqlite", "Ω.sqlite", "Σ.sqlite", "Łódź/Łódź.sqlite"};
    // Each export writes a different article number, so each file's content shows which export
    // reached it.
    for (int i = 0; i < 4; ++i) {
        article.m_strSupplierPid = ("Datei " + std::to_string(i)).c_str();
        DatabaseExportOutcome out = f.ExportTo(f.dir + "/" + files[i]);
        EXPECT_EQ(out.result, DatabaseExportResult::Written) << files[i];
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SqliteQuery(f.dir + "/" + files[i], "SELECT Artikelnummer FROM Artikel"),
                  "Datei " + std::to_string(i) + "\n")
            << files[i];
    std::set<std::string> present;
    // Lists every entry under the folder, so a stray file with '?' in its name would make the set
    // differ.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.dir))
        present.insert(entry.path().lexically_relative(f.dir).string());
    EXPECT_EQ(present, (std::set<std::string>{"Ω-Preise.sqlite", "Ω.sqlite", "Σ.sqlite", "Łódź", "Łódź/Łódź.sqlite"}));
    EXPECT_TRUE(f.ui->CallsOf(Kind::MessageBox).empty());
}

namespace {

// Another program holding an SQLite file locked: the sqlite3 client in an
// open transaction, until the object goes.
class LockHolder {
public:
    // The client's stdout and stderr go to a ".said" file; the constructor polls it every 10 ms
    // until the printed marker appears, so the exclusive lock is held before the constructor
    // returns.
    explicit LockHolder(const std::string& file) {
        std::string said = file + ".said";
        m_pipe = popen(("sqlite3 '" + file + "' > '" + said + "' 2>&1").c_str(), "w");
        std::fputs("BEGIN EXCLUSIVE;\nINSERT INTO andere VALUES (1);\n.print gesperrt\n", m_pipe);
        std::fflush(m_pipe);
        while (testenv::ReadFile(said).find("gesperrt") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LockHolder() {
        // Closing the pipe ends the client's input; the open transaction is never committed, so
        // its INSERT is rolled back, which the last query of the test shows as count 0.
        if (m_pipe) pclose(m_pipe);  // the client ends, the transaction with it
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    FILE* m_pipe = nullptr;
};

}  // namespace

TEST(DatabaseExport, ALockedFileGivesOneMessageAfterABoundedWait) {
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "A", "a");
    const std::string file = f.dir + "/gesperrt.sqlite";
    // The table must exist for the lock holder's INSERT to succeed.
    SqliteQuery(file, "CREATE TABLE andere (x)");
    {
        LockHolder other(file);
        // waited for to the end, and given up with the button of the waiting window
        for (int cancelAt : {0, 2}) {
            // Clears earlier calls so each round counts only its own message boxes.
            f.ui->Clear();
            ScopedRecordingProgress progress;
            progress->cancelAtPump = cancelAt;
            DatabaseExportOutcome out = f.ExportTo(file);
            EXPECT_EQ(out.result, DatabaseExportResult::Failed);
            EXPECT_EQ(out.written, 0);
            std::vector<ScriptedUi::Call> boxes = f.ui->CallsOf(Kind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u) << cancelAt;
            EXPECT_EQ(boxes[0].text.Left(12), "(E:619#6109)") << boxes[0].text.c_str();  // waited to read the columns
            EXPECT_NE(boxes[0].text.Find(("Die Datenbank (" + file + ") wird von einem anderen Programm benutzt").c_str()),
                      -1)
                << boxes[0].text.c_str();
            // meanwhile a window says why, and the program is drawn
            ASSERT_FALSE(progress->texts.empty());
            EXPECT_EQ(progress->texts[0], "Die Datenbank wird von einem anderen Programm benutzt.\nWarten (noch 10 s) ...");
            EXPECT_GE(progress->pumps, 2);
            // Every waiting window opened is closed again, whether the wait ran out or was
            // cancelled.
            EXPECT_EQ(progress->created, progress->destroyed);
            if (cancelAt) {
                EXPECT_EQ(progress->pumps, cancelAt);
            }
        }
    }
    // the other program has let go
    f.ui->Clear();
    // The lock holder is gone at the end of the block, so the same file now takes the row.
    EXPECT_EQ(f.ExportTo(file).written, 1);
    EXPECT_EQ(SqliteQuery(file, "SELECT count(*) FROM andere; SELECT Artikelnummer FROM Artikel"), "0\nA\n");
}
