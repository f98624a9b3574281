// The document: settings, path and title rules, work files, the two roads of
// loading a BMEcat file, and the document manager's file dialogs.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/CommandTable.h"
#include "model/CatalogFixture.h"
#include "model/FakeTree.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UiServices.h"
#include "support/FakeCommandContext.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;

// Every test gets its own per-user folder, so settings files start empty.
std::string FreshUserFolder() {
    std::string dir = testenv::MakeTempDir("user");
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    return dir;
}

void WriteSettings(const std::string& dir, const std::string& text) { testenv::WriteFile(dir + "/Pelmora.ini", text); }

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/gui/fixtures/" + name; }

// A copy of the fixture in a folder of its own (the load remembers folders).
std::string CopyFixture(const char* name, const std::string& dir) {
    std::string path = dir + "/" + name;
    testenv::WriteFile(path, testenv::ReadFile(Fixture(name)));
    return path;
}

// A document with a tree, as the tree view gives it one.
struct DocWithTree {
    DocWithTree() {
        doc.SetCatalogTree(&tree);
        doc.RebuildCatalogTree();
    }
    ~DocWithTree() { doc.SetCatalogTree(nullptr); }
    int TopLevelItems() const { return int(tree.top.size()); }
    FakeTree tree;
    CQuirvelDoc doc;
};

// Ctrl+S as the command table runs it.
bool SaveCommand(CQuirvelDoc& doc) {
    FakeCommandContext context(doc);
    return commands::Run(context, ID_FILE_SAVE);
}

std::string Bytes(const std::function<void(CArchive&)>& write) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        write(ar);
    }
    auto data = mem.Data();
    return std::string(data.begin(), data.end());
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------------

TEST(DocRules, PathsOpenedAsBmecatFiles) {
    struct Case {
        const char* path;
        bool bmecat;
    } cases[] = {
        {"/data/katalog.xml", true},
        {"/data/Katalog.XML", true},
        {"a.Xml", true},
        {"/data/katalog.xml.bak", false},
        {".xml", false},
        {".xmlkatalog", false},
        {"/data/a.xml.xml", true},
        {"/data/katalog.pmw", false},
        {"xml", false},
    };
    for (const Case& c : cases) EXPECT_EQ(docrules::IsBmecatPath(c.path), c.bmecat) << c.path;
}

TEST(DocRules, GaebExtensionsAreRefusedForSaving) {
    struct Case {
        const char* path;
        bool refused;
    } cases[] = {
        {"/w/katalog.d81", true},
        {"/w/katalog.X83", true},
        {"/w/k.P84", true},
        {"/w/katalog.d8", false},      // three characters
        {"/w/d81katalog.pmw", false},  // d8 elsewhere in the name
        {".d81", false},               // nothing in front
        {"/w/katalog.pmw", false},
    };
    for (const Case& c : cases) EXPECT_EQ(docrules::IsGaebSavePath(c.path), c.refused) << c.path;
}

TEST(DocRules, ExtensionsAndFoldersCutOnlyInTheFileName) {
    EXPECT_EQ(docrules::StripExtension("/home/k/katalog.xml"), "/home/k/katalog");
    EXPECT_EQ(docrules::StripExtension("/home/v1.2/katalog"), "/home/v1.2/katalog");
    EXPECT_EQ(docrules::StripExtension("a.b.c"), "a.b");
    EXPECT_EQ(paths::DirName("/home/k/katalog.xml", paths::DirOf::Remembered), "/home/k");
    EXPECT_EQ(paths::DirName("katalog.xml", paths::DirOf::Remembered), "");
    EXPECT_EQ(docrules::FolderWithSeparator("/home/k/katalog.xml"), "/home/k/");
    EXPECT_EQ(docrules::FolderWithSeparator("katalog.xml"), "");
}

// ---- settings ----------------------------------------------------------------------------------

TEST(DocSettings, PresetsAndClamping) {
    struct Case {
        const char* ini;
        int autosave, autosaveInterval, updateInterval, maxDragDrop, firstStart, undoLevels;
    } cases[] = {
        {"", 1, 15, 14, 1000, 1, 0},
        {"[einstellungen]\r\nautosave_intervall=0\r\n", 0, 15, 14, 1000, 1, 0},
        {"[einstellungen]\r\nautosave_intervall=-4\r\nautosave=1\r\n", 0, 15, 14, 1000, 1, 0},
        {"[einstellungen]\r\nautosave_intervall=7\r\n", 1, 7, 14, 1000, 1, 0},
        {"[update]\r\ninterval=2\r\n", 1, 15, 3, 1000, 1, 0},
        {"[update]\r\ninterval=3\r\n", 1, 15, 3, 1000, 1, 0},
        {"[einstellungen]\r\nmax_dragdrop=0\r\n", 1, 15, 14, 100000, 1, 0},
        {"[einstellungen]\r\nmax_dragdrop=5\r\nerster_start=0\r\nundo_ebenen=9\r\n", 1, 15, 14, 5, 0, 0},
    };
    ScopedUi<ScriptedUi> ui;
    for (const Case& c : cases) {
        std::string dir = FreshUserFolder();
        WriteSettings(dir, c.ini);
        CQuirvelDoc doc;
        EXPECT_EQ(doc.Settings().autosave, c.autosave) << c.ini;
        EXPECT_EQ(doc.Settings().autosaveInterval, c.autosaveInterval) << c.ini;
        EXPECT_EQ(doc.Settings().updateInterval, c.updateInterval) << c.ini;
        EXPECT_EQ(doc.Settings().maxDragDrop, c.maxDragDrop) << c.ini;
        EXPECT_EQ(doc.Settings().firstStart, c.firstStart) << c.ini;
        EXPECT_EQ(doc.Settings().undoLevels, c.undoLevels) << c.ini;
        EXPECT_EQ(doc.Settings().autosaveMax, 100);
        EXPECT_EQ(doc.Settings().autoUpdate, 1);
    }
    EXPECT_TRUE(ui->Calls().empty());
}

TEST(DocSettings, WrittenBackWhenTheDocumentGoes) {
    ScopedUi<ScriptedUi> ui;
    std::string dir = FreshUserFolder();
    WriteSettings(dir, "; kept\r\n[einstellungen]\r\nnormal_beendet=0\r\n[window]\r\nlen=44\r\nNormPosRight=900\r\n");
    {
        CQuirvelDoc doc;
        EXPECT_EQ(doc.Settings().normalExit, 0);
        EXPECT_EQ(doc.GetWindowPlacement().length, 44u);
        EXPECT_EQ(doc.GetWindowPlacement().normRight, 900);
        doc.Settings().treeLevel = 3;
        doc.Settings().thousandsSeparator = true;
    }
    CIniEx ini;
    ASSERT_TRUE(ini.Open((dir + "/Pelmora.ini").c_str(), FALSE, FALSE));
    CString v;
    ini.GetValue("einstellungen", "normal_beendet", v);
    EXPECT_EQ(v, "1");
    ini.GetValue("einstellungen", "anzeige_bis_ebene", v);
    EXPECT_EQ(v, "3");
    ini.GetValue("einstellungen", "tausender_trennzeichen", v);
    EXPECT_EQ(v, "1");
    ini.GetValue("window", "NormPosRight", v);
    EXPECT_EQ(v, "900");
    ini.GetValue("update", "interval", v);
    EXPECT_EQ(v, "14");
    EXPECT_NE(testenv::ReadFile(dir + "/Pelmora.ini").find("; kept"), std::string::npos);
}

// ---- title -------------------------------------------------------------------------------------

TEST(DocTitle, CaptionAndBaseName) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    CQuirvelDoc doc;
    CString shown;
    doc.SetCaptionCallback([&](const CString& c) { shown = c; });
    EXPECT_EQ(doc.GetTitleText().Left(9), "Pelmora (");
    doc.SetTitle("Unbenannt");
    EXPECT_EQ(shown, doc.GetTitleText());
    EXPECT_EQ(doc.GetFileBaseName(), "*");

    doc.SetPathName("/work/v1.2/katalog.pmw", FALSE);
    EXPECT_EQ(shown, "/work/v1.2/katalog.pmw - " + doc.GetTitleText());
    EXPECT_EQ(doc.GetFileBaseName(), "katalog");

    doc.SetTitle("");
    EXPECT_EQ(shown, doc.GetTitleText());
    EXPECT_EQ(doc.GetFileBaseName(), "*");
}

// ---- work files --------------------------------------------------------------------------------

TEST(DocWorkFile, SaveAndOpenKeepTheCatalogue) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("wf");
    std::string path = dir + "/k.pmw";
    CQuirvelDoc doc;
    fixture::Build(doc.EditCatalogue(),
                   {{NODE_ROOT, 0, "", "", 2}, {NODE_ARTICLE, 1, "a", "", 1}, {NODE_ARTICLE, 1, "b", "", 0}});
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path.c_str());

    CQuirvelDoc other;
    ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
    EXPECT_EQ(fixture::Describe(other.EditCatalogue()), fixture::Describe(doc.EditCatalogue()));
    EXPECT_TRUE(ui->CallsOf(Kind::MessageBox).empty());

    // a GAEB extension is refused and nothing is written
    std::string gaeb = dir + "/k.d81";
    EXPECT_FALSE(doc.OnSaveDocument(gaeb.c_str()));
    EXPECT_FALSE(paths::FileExists(gaeb.c_str()));
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_NE(ui->CallsOf(Kind::MessageBox)[0].text.Find("GAEB"), -1);
}

TEST(DocWorkFile, VersionWordDecidesWhetherTheFileIsRead) {
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("ver");
    // an empty catalogue written as format 7; format 1 lacks the picture folder
    CSetCtrl empty;
    std::string v7 = Bytes([&](CArchive& ar) { StoreWorkFile(ar, empty); });
    auto withVersion = [&](uint32_t v) {
        std::string b = v7;
        if (v < 2) b.erase(5, 1);  // the empty picture-folder string
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        uint32_t version;
        bool read;
    } cases[] = {{0, false}, {1, true}, {7, true}, {8, false}};
    for (const Case& c : cases) {
        ScopedUi<ScriptedUi> ui;
        std::string path = dir + "/v" + std::to_string(c.version) + ".pmw";
        testenv::WriteFile(path, withVersion(c.version));
        CQuirvelDoc doc;
        fixture::Build(doc.EditCatalogue(), {{NODE_ROOT, 0, "", "", 1}, {NODE_ARTICLE, 1, "old", "", 1}});
        doc.SetPathName("/old/k.pmw", FALSE);
        doc.SetModifiedFlag();
        CDocManagerEx manager(&doc);
        ui->Answer(IDNO);  // do not save the old catalogue
        EXPECT_EQ(manager.OpenDocumentFile(path.c_str()) != FALSE, c.read) << c.version;
        auto boxes = ui->CallsOf(Kind::MessageBox);
        if (c.read) {
            EXPECT_EQ(doc.Catalogue().NodeCount(), 0);
            EXPECT_EQ(doc.GetPathName(), path.c_str());
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(boxes.size(), 1u);  // only the save question
        } else {
            EXPECT_EQ(doc.Catalogue().NodeCount(), 2) << c.version;
            EXPECT_EQ(doc.GetPathName(), "/old/k.pmw");
            EXPECT_TRUE(doc.IsModified());
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text.Left(8), "(E:201)\n");
        }
    }
}

// A damaged or cut-off work file is a file of the wrong format, as one of an
// unknown version is: the (E:201) message, not the error report of a program
// fault; the catalogue, the path and the modified flag stay.
TEST(DocWorkFile, DamagedFileIsAWrongFormatAndKeepsEverything) {
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("broken");
    CSetCtrl full;
    fixture::Build(full, {{NODE_ROOT, 0, "", "", 1}, {NODE_ARTICLE, 1, "x", "", 1}, {NODE_GROUP, 1, "g", "", 0}});
    std::string bytes = Bytes([&](CArchive& ar) { StoreWorkFile(ar, full); });
    std::vector<std::string> damaged;
    for (size_t cut = 4; cut < bytes.size(); cut += 7) damaged.push_back(bytes.substr(0, cut));
    const size_t cuts = damaged.size();
    for (size_t at = 4; at < bytes.size(); at += 5) {
        std::string b = bytes;
        b[at] = char(0xFF);
        damaged.push_back(b);
    }
    std::string path = dir + "/cut.pmw";

    int refused = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
        ScopedUi<ScriptedUi> ui;
        testenv::WriteFile(path, damaged[i]);
        DocWithTree d;
        fixture::Append(d.doc.EditCatalogue(), {NODE_ARTICLE, 1, "kept", "", 1});
        d.doc.SetPathName("/old/k.pmw", FALSE);
        d.doc.SetModifiedFlag();
        if (d.doc.OnOpenDocument(path.c_str())) {
            // a changed byte inside a text can still make a good file
            EXPECT_GE(i, cuts) << "a cut-off file was taken";
            continue;
        }
        ++refused;
        EXPECT_EQ(d.doc.Catalogue().NodeCount(), 2) << i;
        EXPECT_TRUE(d.doc.IsModified());
        EXPECT_EQ(d.doc.GetPathName(), "/old/k.pmw");
        EXPECT_EQ(d.TopLevelItems(), 1);  // the tree still shows the kept catalogue
        EXPECT_TRUE(ui->CallsOf(Kind::Error).empty()) << "damaged file " << i << " reported as a program fault";
        auto boxes = ui->CallsOf(Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u) << i;  // reported once
        EXPECT_EQ(boxes[0].text.Left(8), "(E:201)\n") << i;
    }
    EXPECT_GE(refused, int(cuts));
}

// ---- BMEcat files ------------------------------------------------------------------------------

TEST(DocBmecat, LoadThroughTheCommandNamesAnUntitledDocument) {
    ScopedUi<ScriptedUi> ui;
    std::string user = FreshUserFolder();
    std::string dir = testenv::MakeTempDir("load");
    std::string xml = CopyFixture("small.xml", dir);
    DocWithTree d;
    int refreshed = 0;
    struct CountingView : CView {
        explicit CountingView(int& n) : n(n) {}
        void OnInitialUpdate() override { ++n; }
        int& n;
    } view(refreshed);
    view.AttachDocument(&d.doc);

    ui->ChoosePath(xml.c_str());
    d.doc.OnLoadBmecat();
    auto dialogs = ui->CallsOf(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].request.filter, "BMEcat-Dateien (*.xml)(*.xml)|*.xml|Alle Dateien (*.*)|*.*|");
    EXPECT_EQ(dialogs[0].request.fileName, "*.xml");

    // root, group "Sortiment" with two groups, three articles
    EXPECT_EQ(d.doc.Catalogue().NodeCount(), 7);
    EXPECT_EQ(d.doc.GetPathName(), (dir + "/small.pmw").c_str());
    EXPECT_EQ(d.doc.GetFileBaseName(), "small");
    EXPECT_EQ(d.doc.Catalogue().m_strPictureFolder, (dir + "/").c_str());
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(refreshed, 1);
    // no ETIM.mod in the data folder: the message list names it
    auto lists = ui->CallsOf(Kind::MessageList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists[0].text.Find("ETIM.mod ETIM-Merkmalsdatei konnte nicht geladen werden!"), -1);
    EXPECT_EQ(lists[0].caption, "Beim Einlesen der Datei wurden folgende Fehler / Unterschiede festgestellt:");
    CString remembered;
    d.doc.SettingsFile().GetValue("dateipfad", "bmecat_laden", remembered);
    EXPECT_EQ(remembered, dir.c_str());

    // a document that had another name takes the catalogue's: a save never
    // writes this catalogue over the work file of the one before
    d.doc.SetPathName("/eigen/name.pmw", FALSE);
    d.doc.SetModifiedFlag(FALSE);
    ui->ChoosePath(xml.c_str());
    d.doc.OnLoadBmecat();
    EXPECT_EQ(d.doc.GetPathName(), (dir + "/small.pmw").c_str());
    EXPECT_EQ(d.doc.Catalogue().NodeCount(), 7);
    (void)user;
}

TEST(DocBmecat, CancelAndNoLeaveTheCatalogueAlone) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("no");
    std::string xml = CopyFixture("small.xml", dir);
    DocWithTree d;
    fixture::Append(d.doc.EditCatalogue(), {NODE_ARTICLE, 1, "mine", "", 1});
    d.doc.EditCatalogue().m_strPictureFolder = "/old/pictures/";
    d.doc.SetModifiedFlag();

    d.doc.OnLoadBmecat();  // no path queued: the dialog is cancelled
    EXPECT_EQ(d.doc.Catalogue().NodeCount(), 2);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_TRUE(d.doc.GetPathName().IsEmpty());

    ui->ChoosePath(xml.c_str()).Answer(IDNO);
    d.doc.OnLoadBmecat();
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.Find("Achtung Sie haben die Datei ge\xE4ndert!\nDie bestehenden Daten"), 0);
    EXPECT_EQ(d.doc.Catalogue().NodeCount(), 2);
    EXPECT_EQ(d.doc.Catalogue().m_strPictureFolder, "/old/pictures/");
    CString remembered;
    d.doc.SettingsFile().GetValue("dateipfad", "bmecat_laden", remembered);
    EXPECT_EQ(remembered, dir.c_str());  // the dialog's folder is kept all the same
}

TEST(DocBmecat, FrameworkOpenNamesTheWorkFileAndValidates) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("open");
    std::string xml = CopyFixture("small.xml", dir);
    DocWithTree d;
    CDocManagerEx manager(&d.doc);
    ASSERT_TRUE(manager.OpenDocumentFile(xml.c_str()));
    EXPECT_EQ(d.doc.Catalogue().NodeCount(), 7);
    EXPECT_EQ(d.doc.GetPathName(), (dir + "/small.pmw").c_str());
    EXPECT_FALSE(d.doc.IsModified());
    // pictures named relative to the catalogue are found beside it
    EXPECT_EQ(d.doc.Catalogue().m_strPictureFolder, (dir + "/").c_str());
    // schema messages may come, the ETIM dictionary is not asked for on this road
    for (const auto& call : ui->CallsOf(Kind::MessageList)) EXPECT_EQ(call.text.Find("ETIM.mod"), -1);
}

// Opening a catalogue checks it against the schema of its BMEcat version from
// the archive the program ships; the validator's verdict stands in the message list.
TEST(DocBmecat, FrameworkOpenChecksTheCatalogueAgainstItsVersionsSchema) {
    if (proc::FindInPath("xmllint").IsEmpty()) GTEST_SKIP() << "xmllint is not installed";
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();  // no registry store: xmllint's folder is the built-in answer
    // the archive the build puts beside the program, in this test's data folder
    const std::string shipped = PELMORA_SCHEMA_ARCHIVE;
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    const std::string archive = paths::Join(paths::DataFolder(), "xsd.zip").str();
    std::filesystem::copy_file(shipped, archive, std::filesystem::copy_options::overwrite_existing);
    struct Removed {
        std::string path;
        ~Removed() { std::remove(path.c_str()); }
    } removed{archive};

    const std::string fixtures = std::string(TEST_SOURCE_DIR) + "/reader/fixtures/";
    std::string v12 = testenv::ReadFile(fixtures + "schema_12.xml");
    std::string v2005 = testenv::ReadFile(fixtures + "schema_2005.xml");
    struct Case {
        const char* what;
        std::string xml;
        bool valid;
    } cases[] = {
        {"1.2", v12, true},
        {"2005", v2005, true},
        {"1.2 with a decimal comma", std::string(v12).replace(v12.find("12.50"), 5, "12,50"), false},
        {"2005 with a decimal comma", std::string(v2005).replace(v2005.find("12.50"), 5, "12,50"), false},
    };
    for (const Case& k : cases) {
        std::string dir = testenv::MakeTempDir("schema-open");
        testenv::WriteFile(dir + "/katalog.xml", k.xml);
        DocWithTree d;
        CDocManagerEx manager(&d.doc);
        size_t before = ui->CallsOf(Kind::MessageList).size();
        ASSERT_TRUE(manager.OpenDocumentFile((dir + "/katalog.xml").c_str())) << k.what;
        EXPECT_EQ(d.doc.Catalogue().NodeCount(), 4) << k.what << ": root, two groups, one article";
        auto lists = ui->CallsOf(Kind::MessageList);
        ASSERT_EQ(lists.size(), before + 1) << k.what;
        std::string text = lists.back().text.str();
        EXPECT_NE(text.find(std::string("Überprüfung auf XML-Schema: "_ansi)), std::string::npos)
            << k.what << ": " << text;
        if (k.valid) {
            EXPECT_NE(text.find("katalog.xml validates\r\nXML data is valid"), std::string::npos)
                << k.what << ": " << text;
        } else {
            EXPECT_NE(text.find("katalog.xml:41: Schemas validity error : Element '{"), std::string::npos);
            EXPECT_NE(text.find("}PRICE_AMOUNT'"), std::string::npos) << k.what << ": " << text;
            EXPECT_EQ(text.find("XML data is valid"), std::string::npos) << k.what << ": " << text;
        }
    }
}

// A document named after the catalogue it read carries a name the user never
// chose. Its first plain save (the save command, or Yes to the question at
// closing) asks before it replaces a work file of that name, No being the
// default, and on No offers "Speichern unter" instead. Once saved there the
// name is the user's; a name the user chose is saved without a question.
TEST(DocBmecat, FirstSaveUnderTheCataloguesNameAsksBeforeReplacingAWorkFile) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    const std::string dir = testenv::MakeTempDir("madeup");
    const std::string xml = CopyFixture("small.xml", dir), pmw = dir + "/small.pmw";
    const std::string edits = "the work file with the user's edits";
    const CString question =
        "small.pmw ist bereits vorhanden.\nM\xF6"
        "chten Sie sie ersetzen?";

    using Road = std::function<bool(DocWithTree&, CDocManagerEx&)>;
    const std::pair<const char*, Road> roads[] = {
        {"BMEcat laden",
         [&](DocWithTree& d, CDocManagerEx&) {
             ui->ChoosePath(xml.c_str());
             d.doc.OnLoadBmecat();
             return d.doc.GetPathName() == pmw.c_str();
         }},
        {"open", [&](DocWithTree&, CDocManagerEx& m) { return m.OpenDocumentFile(xml.c_str()) != FALSE; }},
        {"open job", [&](DocWithTree& d, CDocManagerEx&) { return d.doc.OpenDocument(xml.c_str()); }},
    };
    // true when the document was saved (closing: the program may end)
    using Save = std::function<bool(CQuirvelDoc&, int replace)>;
    const std::pair<const char*, Save> saves[] = {
        {"save command",
         [&](CQuirvelDoc& doc, int replace) {
             ui->Answer(replace);
             EXPECT_TRUE(SaveCommand(doc));
             return !doc.IsModified();
         }},
        {"closing",
         [&](CQuirvelDoc& doc, int replace) {
             ui->Answer(IDYES).Answer(replace);
             return doc.SaveModified() != FALSE;
         }},
    };
    for (const auto& [roadName, road] : roads) {
        for (const auto& [saveName, save] : saves) {
            SCOPED_TRACE(std::string(roadName) + ", " + saveName);
            testenv::WriteFile(pmw, edits);
            DocWithTree d;
            CDocManagerEx manager(&d.doc);
            ASSERT_TRUE(road(d, manager));
            ASSERT_EQ(d.doc.GetPathName(), pmw.c_str());
            d.doc.SetModifiedFlag();
            ui->Clear();

            // No: "Speichern unter" on the proposed name; cancelled, nothing is written
            EXPECT_FALSE(save(d.doc, IDNO));
            auto asked = ui->CallsOf(Kind::MessageBox);
            ASSERT_EQ(asked.size(), std::string(saveName) == "closing" ? 2u : 1u);
            EXPECT_EQ(asked.back().text, question);
            EXPECT_TRUE(asked.back().style & MB_RISKS_DATA);
            EXPECT_EQ(DefaultAnswer(asked.back().style), IDNO);
            auto dialogs = ui->CallsOf(Kind::SaveFile);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].request.fileName, pmw.c_str());
            EXPECT_EQ(testenv::ReadFile(pmw), edits);
            EXPECT_TRUE(d.doc.IsModified());

            // Yes replaces it; from then on the name is the user's
            EXPECT_TRUE(save(d.doc, IDYES));
            EXPECT_NE(testenv::ReadFile(pmw), edits);
            EXPECT_EQ(d.doc.GetPathName(), pmw.c_str());
            d.doc.SetModifiedFlag();
            ui->Clear();
            EXPECT_TRUE(save(d.doc, IDNO));
            EXPECT_EQ(ui->CallsOf(Kind::MessageBox).size(), std::string(saveName) == "closing" ? 1u : 0u);
            EXPECT_TRUE(ui->CallsOf(Kind::SaveFile).empty());
        }
    }

    // No, then another name in "Speichern unter": the work file stays
    testenv::WriteFile(pmw, edits);
    const std::string other = dir + "/anders.pmw";
    DocWithTree d;
    CDocManagerEx manager(&d.doc);
    ASSERT_TRUE(roads[0].second(d, manager));
    ui->Clear();
    ui->Answer(IDNO).ChoosePath(other.c_str());
    SaveCommand(d.doc);
    EXPECT_EQ(testenv::ReadFile(pmw), edits);
    EXPECT_TRUE(paths::FileExists(other.c_str()));
    EXPECT_EQ(d.doc.GetPathName(), other.c_str());

    // a work file the user opened, and a name with no file there yet, are saved without a question
    ASSERT_TRUE(manager.OpenDocumentFile(other.c_str()));
    std::remove(pmw.c_str());
    DocWithTree fresh;
    CDocManagerEx freshManager(&fresh.doc);
    ASSERT_TRUE(roads[1].second(fresh, freshManager));
    ui->Clear();
    SaveCommand(d.doc);
    SaveCommand(fresh.doc);
    EXPECT_TRUE(ui->Calls().empty());
    EXPECT_TRUE(paths::FileExists(pmw.c_str()));

    // a job names its target itself: "/out:pmw:" writes it without a question
    testenv::WriteFile(pmw, edits);
    CQuirvelDoc job({"/in:bmecat:" + xml, "/out:pmw:" + pmw});
    FakeTree tree;
    job.SetCatalogTree(&tree);
    job.RebuildCatalogTree();
    ui->Clear();
    job.RunJobs();
    job.SetCatalogTree(nullptr);
    EXPECT_EQ(job.BatchExitCode(), 0);
    EXPECT_TRUE(ui->CallsOf(Kind::MessageBox).empty());
    EXPECT_NE(testenv::ReadFile(pmw), edits);
}

TEST(DocBmecat, OpenBeforeTheTreeExistsGoesInFrontOfTheJobs) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    std::string dir = testenv::MakeTempDir("queue");
    std::string xml = CopyFixture("small.xml", dir);
    std::string args0 = "/in:bmecat:" + dir + "/other.xml";
    std::string args1 = "/out:pmw:" + dir + "/Out.pmw";
    CQuirvelDoc doc({args0, args1});
    ASSERT_EQ(doc.Batch().Line().jobs.size(), 2u);
    EXPECT_TRUE(doc.Batch().Line().batch);
    CString upperCase = (dir + "/Small.XML").c_str();
    testenv::WriteFile(upperCase.c_str(), testenv::ReadFile(xml));
    ASSERT_TRUE(doc.OnOpenDocument(upperCase));
    ASSERT_EQ(doc.Batch().Line().jobs.size(), 3u);
    EXPECT_EQ(doc.Batch().Line().jobs[0].type, JOB_OPEN_DOCUMENT);
    EXPECT_EQ(doc.Batch().Line().jobs[0].path, upperCase);  // the letter case is kept
    EXPECT_EQ(doc.Batch().Line().jobs[1].type, JOB_LOAD_BMECAT);
    EXPECT_EQ(doc.Batch().Line().jobs[2].type, JOB_SAVE_DOCUMENT);
    EXPECT_EQ(doc.Batch().Line().jobs[2].path, (dir + "/Out.pmw").c_str());
    EXPECT_EQ(doc.Catalogue().NodeCount(), 0);  // nothing read yet
}

TEST(DocBmecat, ShellFileIsTakenOutOfTheJobTable) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    CQuirvelDoc doc({"/in:pmw:/a/b.pmw", "/data/k.xml", "/auto"});
    EXPECT_EQ(doc.TakeShellFile(), "/data/k.xml");
    ASSERT_EQ(doc.Batch().Line().jobs.size(), 1u);
    EXPECT_EQ(doc.Batch().Line().jobs[0].path, "/a/b.pmw");
    EXPECT_EQ(doc.TakeShellFile(), "");
    EXPECT_TRUE(doc.IsUnattended());
}

// ---- command-line jobs -------------------------------------------------------------------------

TEST(DocJobs, ExitStatusCountsFailedAndDroppedJobs) {
    std::string dir = testenv::MakeTempDir("jobs");
    setenv("PELMORA_USER_DIR", (dir + "/user").c_str(), 1);
    ScopedUi<ScriptedUi> ui;
    std::string xml = dir + "/small.xml";
    testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));

    // more jobs than the table holds: the run reports failure before anything ran
    std::vector<std::string> many(32, "/out:csv:data:" + dir + "/x.csv");
    EXPECT_EQ(CQuirvelDoc(many).BatchExitCode(), 1);

    // A load counts as failed when its file is no well-formed XML, holds no
    // BMECAT element or cannot be read; a catalogue without articles and one
    // whose DOCTYPE names a DTD that is not beside it load fine.
    const std::string small = testenv::ReadFile(xml);
    auto file = [&](const char* name, const std::string& bytes) {
        testenv::WriteFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    };
    const std::string nothing = file("leer.xml", "");
    const std::string notCatalogue = file("nc.xml", "<notacatalogue/>\n");
    const std::string truncated = file("cut.xml", small.substr(0, small.size() / 2));
    const std::string syntax = file(
        "syntax.xml", small.substr(0, small.find("</HEADER>")) + "<X></Y>" + small.substr(small.find("</HEADER>")));
    const std::string noArticles = file("ohne.xml",
                                        "<?xml version=\"1.0\"?>\n<BMECAT version=\"2005\"><HEADER/>"
                                        "<T_NEW_CATALOG/></BMECAT>\n");
    const std::string missingDtd =
        file("dtd.xml",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE BMECAT SYSTEM \"bmecat_new_catalog_1_2.dtd\">\n"
             "<BMECAT version=\"1.2\"><HEADER/><T_NEW_CATALOG><ARTICLE><SUPPLIER_AID>A</SUPPLIER_AID>"
             "</ARTICLE></T_NEW_CATALOG></BMECAT>\n");
    const std::string fifo = dir + "/pipe.xml", fifoPmw = dir + "/pipe.pmw";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(fifoPmw.c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 0},
        {{"/in:pmw:" + xml}, 0},
        // a BMEcat file that cannot be read fails on the open road as on the load road
        {{"/in:pmw:" + dir + "/fehlt.xml"}, 1},
        {{"/in:bmecat:" + dir + "/fehlt.xml"}, 1},
        {{"/in:pmw:" + dir + "/fehlt.pmw"}, 1},
        {{"/in:bmecat:" + nothing}, 1},
        {{"/in:bmecat:" + notCatalogue}, 1},
        {{"/in:pmw:" + notCatalogue}, 1},
        {{"/in:bmecat:" + truncated}, 1},
        {{"/in:pmw:" + truncated}, 1},
        {{"/in:bmecat:" + syntax}, 1},
        {{"/in:bmecat:" + fifo}, 1},
        {{"/in:pmw:" + fifo}, 1},
        {{"/in:pmw:" + fifoPmw}, 1},
        {{"/in:bmecat:" + noArticles}, 0},
        {{"/in:bmecat:" + missingDtd}, 0},
        {{"/in:pmw:" + missingDtd}, 0},
    };
    for (const Case& c : cases) {
        FakeTree tree;
        CQuirvelDoc doc(c.args);
        doc.SetCatalogTree(&tree);
        doc.RebuildCatalogTree();
        doc.RunJobs();
        EXPECT_EQ(doc.BatchExitCode(), c.status) << (c.args.empty() ? "" : c.args[0]);
        doc.SetCatalogTree(nullptr);
    }
}

// ---- document manager --------------------------------------------------------------------------

TEST(DocManager, WorkFileDialogsRememberTheirFolder) {
    ScopedUi<ScriptedUi> ui;
    std::string user = FreshUserFolder();
    CQuirvelDoc doc;
    CDocManagerEx manager(&doc);
    CString name;
    ui->ChoosePath("/arbeit/kataloge/k.pmw");
    ASSERT_TRUE(manager.DoPromptFileName(name, TRUE));
    EXPECT_EQ(name, "/arbeit/kataloge/k.pmw");
    auto ini = CIniEx::SharedUserFile("dateipfad.ini");
    CString folder;
    ini->GetValue("dateipfad", "arbeitsdatei", folder);
    EXPECT_EQ(folder, "/arbeit/kataloge");

    // the next dialog starts there; cancelling it forgets the folder
    name.Empty();
    EXPECT_FALSE(manager.DoPromptFileName(name, TRUE));
    auto dialogs = ui->CallsOf(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].request.folder, "/arbeit/kataloge");
    EXPECT_EQ(dialogs[1].request.filter, "Dateityp Pelmora (*.pmw)|*.pMW|Alle Dateien (*.*)|*.*||");
    ini->GetValue("dateipfad", "arbeitsdatei", folder);
    EXPECT_EQ(folder, "");

    // with "dateipfad_alle_gleich" the dialog gets no folder, but it is still written
    ini->SetValueInt("einstellungen", "dateipfad_alle_gleich", 1);
    ini->SetValue("dateipfad", "arbeitsdatei", "/vorher");
    name = "/neu/ort/x.pmw";
    EXPECT_FALSE(manager.DoPromptFileName(name, FALSE));  // a cancelled Save As
    auto saves = ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].request.folder, "");
    EXPECT_TRUE(saves[0].request.overwritePrompt);
    ini->GetValue("dateipfad", "arbeitsdatei", folder);
    EXPECT_EQ(folder, "/neu/ort");
    (void)user;
}

TEST(DocManager, RecentFilesThatFailLeaveTheListUnlessTheUserCancelled) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    CQuirvelDoc doc;
    CDocManagerEx manager(&doc);
    std::vector<CString> recent = {"/gibt/es/nicht.pmw"};
    manager.m_fnRecentPath = [&](int i) { return i < int(recent.size()) ? recent[i] : CString(); };
    manager.m_fnRemoveRecent = [&](int i) { recent.erase(recent.begin() + i); };

    doc.SetModifiedFlag();
    ui->Answer(IDCANCEL);
    EXPECT_FALSE(manager.OpenRecentFile(0));
    EXPECT_EQ(recent.size(), 1u);

    doc.SetModifiedFlag(FALSE);
    EXPECT_FALSE(manager.OpenRecentFile(0));
    EXPECT_TRUE(recent.empty());
}

// A catalogue named by a relative path (as on the command line) and the work
// file saved from it go to the recent files by their full paths, whether the
// save is the save command or the Yes to the question at closing; the list
// then reads as a new run in another folder needs it.
TEST(DocManager, SavedWorkFileGoesToTheRecentFilesByItsFullPath) {
    ScopedUi<ScriptedUi> ui;
    FreshUserFolder();
    const std::string dir = testenv::MakeTempDir("recent");
    CopyFixture("small.xml", dir);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    using Save = std::function<bool(CQuirvelDoc&)>;
    const std::pair<const char*, Save> saves[] = {
        {"save command", [](CQuirvelDoc& doc) { return SaveCommand(doc) && !doc.IsModified(); }},
        {"closing",
         [&](CQuirvelDoc& doc) {
             ui->Answer(IDYES);
             return doc.SaveModified() != FALSE;
         }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        std::filesystem::remove(dir + "/small.pmw");
        DocWithTree d;
        CDocManagerEx manager(&d.doc);
        std::vector<CString> recent;
        manager.m_fnAddRecent = [&recent](const CString& path) { recent.push_back(path); };
        ASSERT_TRUE(manager.OpenDocumentFile("small.xml"));
        EXPECT_EQ(recent, (std::vector<CString>{(dir + "/small.xml").c_str()}));
        d.doc.SetModifiedFlag();
        ASSERT_TRUE(save(d.doc));
        ASSERT_TRUE(paths::FileExists((dir + "/small.pmw").c_str()));
        EXPECT_EQ(recent, (std::vector<CString>{(dir + "/small.xml").c_str(), (dir + "/small.pmw").c_str()}));
    }
    std::filesystem::current_path(before);
}
