// The feature and the reference export over small catalogues built in memory,
// compared byte for byte; also as command-line jobs 18 and 19.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/CIniEx.h"
#include "document/CommandLine.h"
#include "export/FeatureExport.h"
#include "export/RecordExport.h"
#include "export/ReferenceExport.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using fixture::AddNode;

// Adds an article node and sets its supplier product id. Level 2 and check 1 are the defaults, so
// a call with only a pid gives a checked article one level below a level-1 group. The pointer is
// returned so callers can go on filling the product, as BuildCatalog does with feature blocks and
// references.
CSet* AddArticle(CSetCtrl& cat, const char* pid, int level = 2, int check = 1) {
    CSet* a = AddNode(cat, NODE_ARTICLE, level, check);
    a->m_product.m_strSupplierPid = pid;
    return a;
}

// One feature's four strings in the order name, value, unit, details, so the brace lists in
// BuildCatalog read like the rows of the expected file.
struct F {
    const char *name, *value, *unit, *details;
};

// Appends one feature block to the product. Each entry of the list becomes one feature of the
// block, in list order, and kFeatureFile shows that order as the columns "1.", "2." and "3.
// Merkmal".
void AddBlock(C_BME_Product& p, const char* system, const char* groupId, const char* groupName,
              std::initializer_list<F> features) {
    C_BME_Product_Features block;
    // Fields are blanked before any is set, so the ones this helper does not set start out empty.
    block.BlankFields();
    block.m_strReferenceFeatureSystemName = system;
    block.m_strReferenceFeatureGroupId = groupId;
    block.m_strReferenceFeatureGroupName = groupName;
    for (const F& f : features) {
        C_BME_Feature feature;
        feature.BlankFields();
        feature.m_strFName = f.name;
        feature.m_strFValue = f.value;
        feature.m_strFUnit = f.unit;
        feature.m_strFValueDetails = f.details;
        block.m_featureList.Add(&feature);
    }
    p.m_features.Add(&block);
}

// Appends one reference. As kReferenceFile's second line shows, a quantity of 0 comes out as an
// empty cell and not as "0".
void AddReference(C_BME_Product& p, const char* type, int quantity, const char* to, const char* descr) {
    C_BME_Product_Reference r;
    r.BlankFields();
    r.m_strReferenceType = type;
    r.m_nReferenceQuantity = quantity;
    r.m_strProdIdTo = to;
    r.m_strReferenceDescr = descr;
    p.m_references.Add(&r);
}

// Root, a group, an article with two feature blocks (three features and one)
// and two references, an unchecked article with features and a reference, an
// article without either.
void BuildCatalog(CSetCtrl& cat) {
    // The root at level 0 and group "10" at level 1 come first; AddArticle's default level 2
    // places the following articles below the group.
    AddNode(cat, NODE_ROOT, 0);
    CSet* g = AddNode(cat, NODE_GROUP, 1);
    g->m_pGroup->m_strGroupId = "10";

    C_BME_Product& a = AddArticle(cat, "K-100")->m_product;
    // Three features in this block make three the largest block count. That sets the file's width
    // to 5 + 3*4 = 17 columns and its settings section to "Export Merkmal (3)". The semicolon and
    // the quotes in the details check the quoting: the separator stays inside the quotes, and
    // inner quotes are doubled in kFeatureFile.
    AddBlock(a, "ETIM-7.0", "EC000057", "Kabel",
             {{"EF000001", "3", "", ""},
              {"Querschnitt", "1,5", "mm²"_ansi, "Kupfer; massiv"},
              {"Farbe", "grau", "", "\"RAL 7035\""}});
    // A block with one feature and no group id or name. Its record gets empty cells for the group
    // and is padded with eight empty cells up to the three-feature width.
    AddBlock(a, "proficl@ss", "", "", {{"Länge"_ansi, "100", "m", ""}});
    AddReference(a, "accessories", 2, "S-1", "Dose");
    // Quantity 0 and an empty description are both written as "" in the reference file.
    AddReference(a, "similar", 0, "K-200", "");

    // Its block and its reference reach neither file, so both exports count 2 records, all from
    // K-100.
    C_BME_Product& b = AddArticle(cat, "K-200", 2, 0)->m_product;  // unchecked: no record
    AddBlock(b, "ETIM-7.0", "", "", {{"a", "1", "", ""}, {"b", "2", "", ""}});
    AddReference(b, "x", 1, "K-100", "");

    // K-100's first reference names S-1, but the reference file carries only the text "S-1" in its
    // target column.
    AddArticle(cat, "S-1", 1);  // nothing to write
}

// Each test builds its own catalogue, field set and temporary folder. mainIni is the shared user
// settings file in which an interactive export records the folder it wrote to, as
// EndMessagesCountRecords checks.
struct Fixture {
    CSetCtrl catalog;
    CBMECatData fields;
    std::shared_ptr<CIniEx> mainIni = CIniEx::SharedUserFile("pelmora_test_main.ini");
    std::string dir = testenv::MakeTempDir("fx");

    // With batch true the export writes to batchPath and shows no dialog or message. With batch
    // false the path comes from the save dialog, which ScriptedUi answers.
    ArticleExportContext Context(bool batch, const std::string& path = std::string()) {
        ArticleExportContext c;
        c.catalog = &catalog;
        c.fields = &fields;
        c.batch = batch;
        // Only the pointer from path.c_str() is kept, so it is valid only as long as the string
        // passed in. In each call that uses a temporary, the export runs within that same full
        // expression.
        c.batchPath = path.c_str();
        c.fileBaseName = "katalog";
        c.mainSettings = mainIni.get();
        return c;
    }
};

// The five base columns, then four columns for each feature from 1 to 3. Every cell is quoted,
// cells are separated by ";", and each line ends with CRLF.
const std::string kFeatureHeader =
    "\"Artikelnummer\";\"Produktmerkmale\";\"Klassifikationssystem\";\"Identifikator der referenzierten Gruppe\";"
    "\"Name der referenzierten Gruppe\";"
    "\"1. Merkmal: Merkmalsname\";\"1. Merkmal: Merkmalswert\";\"1. Merkmal: Merkmalseinheit\";"
    "\"1. Merkmal: Details zu Merkmalswert\";"
    "\"2. Merkmal: Merkmalsname\";\"2. Merkmal: Merkmalswert\";\"2. Merkmal: Merkmalseinheit\";"
    "\"2. Merkmal: Details zu Merkmalswert\";"
    "\"3. Merkmal: Merkmalsname\";\"3. Merkmal: Merkmalswert\";\"3. Merkmal: Merkmalseinheit\";"
    "\"3. Merkmal: Details zu Merkmalswert\"\r\n";

// The second block carries its number and only its own feature in group 1.
const std::string kFeatureFile =
    kFeatureHeader +
    "\"K-100\";\"1\";\"ETIM-7.0\";\"EC000057\";\"Kabel\";\"EF000001\";\"3\";\"\";\"\";\"Querschnitt\";\"1,5\";"
    "\"mm\xB2\";\"Kupfer; massiv\";\"Farbe\";\"grau\";\"\";\"\"\"RAL 7035\"\"\"\r\n"
    "\"K-100\";\"2\";\"proficl@ss\";\"\";\"\";\"L\xE4nge\";\"100\";\"m\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n";

// Six columns. The second counts the article's references from 1, and a zero quantity is written
// as "".
const std::string kReferenceFile =
    "\"Artikelnummer\";\"Produktreferenz\";\"Verweisart\";\"Anzahl\";\"Bezugsprodukt\";\"Beschreibung\"\r\n"
    "\"K-100\";\"1\";\"accessories\";\"2\";\"S-1\";\"Dose\"\r\n"
    "\"K-100\";\"2\";\"similar\";\"\";\"K-200\";\"\"\r\n";

TEST(FeatureReferenceExport, BatchFilesByteForByte) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildCatalog(f.catalog);

    // Batch mode writes straight to the given path.
    ArticleExportOutcome out = ExportFeatures(f.Context(true, f.dir + "/m.csv"));
    EXPECT_EQ(out.result, ArticleExportResult::Written);
    EXPECT_EQ(out.written, 2);  // records (blocks), not articles
    EXPECT_EQ(testenv::ReadFile(f.dir + "/m.csv"), kFeatureFile);

    out = ExportReferences(f.Context(true, f.dir + "/v.csv"));
    EXPECT_EQ(out.result, ArticleExportResult::Written);
    EXPECT_EQ(out.written, 2);
    EXPECT_EQ(testenv::ReadFile(f.dir + "/v.csv"), kReferenceFile);

    EXPECT_TRUE(ui->Calls().empty());  // batch: no dialog, no message
    // The export records each column's zero-based index in csv.ini under "Pos.: <column>" in the
    // layout's section. The 3rd feature's name follows the 5 base columns (0..4) and two features
    // of four columns each (5..12), so its index is 13. "Beschreibung" is the sixth reference
    // column, so its index is 5.
    auto csvIni = CIniEx::SharedUserFile("csv.ini");
    EXPECT_EQ(csvIni->GetRawValue("Export Merkmal (3)", "Pos.: 3. Merkmal: Merkmalsname"), "13");
    EXPECT_EQ(csvIni->GetRawValue("Export Verweise", "Pos.: Beschreibung"), "5");
}

TEST(FeatureReferenceExport, FeatureLayoutFollowsTheLargestBlock) {
    CBMECatData fields;
    // The width is 5 base columns plus 4 per feature: for 12 features that is 5 + 48 = 53, and the
    // last column is the 12th feature's details.
    EXPECT_EQ(FeatureColumns(fields, 12).size(), 5u + 48u);
    EXPECT_EQ(FeatureColumns(fields, 12).back(), "12. Merkmal: Details zu Merkmalswert");
    // The section name carries the largest block count, so each width keeps its own column
    // settings.
    EXPECT_EQ(FeatureSection(12), "Export Merkmal (12)");

    // no features anywhere: the five base columns, no record
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddArticle(f.catalog, "A", 1);
    ArticleExportOutcome out = ExportFeatures(f.Context(true, f.dir + "/leer.csv"));
    EXPECT_EQ(out.written, 0);
    EXPECT_EQ(testenv::ReadFile(f.dir + "/leer.csv"),
              "\"Artikelnummer\";\"Produktmerkmale\";\"Klassifikationssystem\";"
              "\"Identifikator der referenzierten Gruppe\";\"Name der referenzierten Gruppe\"\r\n");
    // The section for width 0 is created even though no record was written.
    EXPECT_TRUE(CIniEx::SharedUserFile("csv.ini")->FindSection("Export Merkmal (0)") >= 0);
}

// A stand-in for the document that does what its job runner does.
class HeadlessDocument : public BatchJobTarget {
public:
    // Holds the fixture by reference, so the fixture must outlive the document.
    Fixture& f;
    explicit HeadlessDocument(Fixture& fixture) : f(fixture) {}
    // The jobs here only export, so opening, saving and reading a catalogue report failure.
    bool OpenDocument(const CString&) override { return false; }
    bool SaveDocument(const CString&) override { return false; }
    bool LoadBmecat(const CString&) override { return false; }
    // Maps the two job types onto the exports. A job succeeds only when the outcome is Written;
    // any other type fails.
    bool RunExport(int type, const CString& path) override {
        ArticleExportContext ctx = f.Context(true, path.str());
        if (type == JOB_EXPORT_FEATURES) return ExportFeatures(ctx).result == ArticleExportResult::Written;
        if (type == JOB_EXPORT_REFERENCES) return ExportReferences(ctx).result == ArticleExportResult::Written;
        return false;
    }
};

TEST(FeatureReferenceExport, CommandLineJobs18And19) {
    Fixture f;
    BuildCatalog(f.catalog);
    BatchSession session;
    // The reference job comes first and the feature job second, each with its own target path.
    // Both run, and each file still matches the one written in BatchFilesByteForByte.
    session.Parse({"/out:csv:verw:" + f.dir + "/V.csv", "/out:csv:merk:" + f.dir + "/M.csv", "/auto"});
    HeadlessDocument doc(f);
    BatchRunResult r = session.Run(doc);
    EXPECT_EQ(r.run, 2);
    // Exit code 0 after both jobs report success.
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(testenv::ReadFile(f.dir + "/M.csv"), kFeatureFile);
    EXPECT_EQ(testenv::ReadFile(f.dir + "/V.csv"), kReferenceFile);
}

TEST(FeatureReferenceExport, EndMessagesCountRecords) {
    // Which export runs, the file name the save dialog returns, and whether the end message asks a
    // yes/no question. The cases expect the question for ".csv" and ".xlsx", but not for ".txt" or
    // for ".CSV" in capitals.
    struct Case {
        bool features;
        const char* file;
        bool asks;
    };
    for (Case c : {Case{true, "m.csv", true}, Case{true, "m.txt", false}, Case{false, "v.xlsx", true},
                   Case{false, "v.CSV", false}}) {
        ScopedUi<ScriptedUi> ui;
        Fixture f;
        BuildCatalog(f.catalog);
        std::string path = f.dir + "/" + c.file;
        // Scripts the next file dialog's answer and declines the question, so the test only checks
        // the message.
        ui->ChoosePath(path.c_str());
        ui->Answer(IDNO);
        // Context(false) has no batch path, so the export asks for the file through the scripted
        // dialog.
        ArticleExportOutcome out = c.features ? ExportFeatures(f.Context(false)) : ExportReferences(f.Context(false));
        ASSERT_EQ(out.result, ArticleExportResult::Written) << c.file;
        auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        std::string text =
            c.features ? "2 Merkmale wurden in die Datei geschrieben." : "2 Verweise wurden in die Datei geschrieben.";
        if (c.asks) {
            text += "\n\nSoll Excel jetzt automatisch gestartet werden?";
            EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION);
        } else {
            EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONINFORMATION);
        }
        EXPECT_EQ(boxes[0].text, text.c_str()) << c.file;
        // After an interactive export, the folder of the chosen file is stored in the main
        // settings.
        EXPECT_EQ(f.mainIni->GetRawValue("dateipfad", "excel_speichern"), f.dir.c_str());
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

// Like the article export, the two ask about starting Excel only after writing
// at least one record.
TEST(FeatureReferenceExport, NoRecordNoQuestion) {
    for (bool features : {true, false}) {
        ScopedUi<ScriptedUi> ui;
        Fixture f;
        AddNode(f.catalog, NODE_ROOT, 0);
        // A checked article that yields no record, so the count is 0.
        AddArticle(f.catalog, "A", 1);  // checked, but without features or references
        std::string path = f.dir + "/leer.csv";
        ui->ChoosePath(path.c_str());
        ArticleExportOutcome out = features ? ExportFeatures(f.Context(false)) : ExportReferences(f.Context(false));
        ASSERT_EQ(out.result, ArticleExportResult::Written);
        EXPECT_EQ(out.written, 0);
        auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, CString(features ? "0 Merkmale wurden in die Datei geschrieben."
                                                  : "0 Verweise wurden in die Datei geschrieben."));
        // Even for a ".csv" file the message is informational, because there are no records to
        // open.
        EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONINFORMATION);
    }
}

// A fixed value ("Wert: " key) stands in every record that sets its column,
// also where the record's own value is empty.
TEST(FeatureReferenceExport, FixedValuesReplaceEmptyValuesToo) {
    Fixture f;
    BuildCatalog(f.catalog);
    auto ini = CIniEx::SharedUserFile("csv.ini");
    ini->SetValue("Export Verweise", "Wert: Beschreibung", "keine");  // "Dose" and an empty one
    ini->SetValue("Export Verweise", "Wert: Anzahl", "1");            // 2 and 0, an empty cell
    ini->SetValue("Export Merkmal (3)", "Wert: 1. Merkmal: Merkmalseinheit", "-");
    ArticleExportOutcome refs = ExportReferences(f.Context(true, f.dir + "/v.csv"));
    ArticleExportOutcome feats = ExportFeatures(f.Context(true, f.dir + "/m.csv"));
    // csv.ini is shared by later tests, so the fixed values are cleared right after both exports
    // and before any ASSERT can end the test early.
    ini->SetValue("Export Verweise", "Wert: Beschreibung", "");
    ini->SetValue("Export Verweise", "Wert: Anzahl", "");
    ini->SetValue("Export Merkmal (3)", "Wert: 1. Merkmal: Merkmalseinheit", "");
    ASSERT_EQ(refs.result, ArticleExportResult::Written);
    ASSERT_EQ(feats.result, ArticleExportResult::Written);
    EXPECT_EQ(testenv::ReadFile(f.dir + "/v.csv"),
              "\"Artikelnummer\";\"Produktreferenz\";\"Verweisart\";\"Anzahl\";\"Bezugsprodukt\";\"Beschreibung\"\r\n"
              "\"K-100\";\"1\";\"accessories\";\"1\";\"S-1\";\"keine\"\r\n"
              "\"K-100\";\"2\";\"similar\";\"1\";\"K-200\";\"keine\"\r\n");
    std::string m = testenv::ReadFile(f.dir + "/m.csv");
    // The fixed unit for feature 1 applies to every record. In the first block it fills an empty
    // unit, and in the second it replaces "m".
    EXPECT_NE(m.find("\"EF000001\";\"3\";\"-\";\"\""), std::string::npos) << m;    // its unit is empty
    EXPECT_NE(m.find("\"L\xE4nge\";\"100\";\"-\";\"\""), std::string::npos) << m;  // "m"
}

TEST(FeatureReferenceExport, CancelWhileWritingKeepsTheRecordsSoFar) {
    ScopedUi<ScriptedUi> ui;
    ScopedRecordingProgress progress;
    progress->cancelAtPump = 2;  // at node 10
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    // 25 checked articles at level 1, each with one reference, so every article writes exactly one
    // record. The same pid on all of them makes no difference to the count.
    for (int i = 0; i < 25; ++i) AddReference(AddArticle(f.catalog, "A", 1)->m_product, "t", 1, "B", "");
    std::string path = f.dir + "/c.csv";
    ui->ChoosePath(path.c_str());
    ArticleExportOutcome out = ExportReferences(f.Context(false));
    // Cancelling still yields Written, and the file keeps the records written up to that point.
    EXPECT_EQ(out.result, ArticleExportResult::Written);
    // The root is node 0 and the articles are nodes 1 to 25. Cancelling at node 10 leaves the
    // records of nodes 1 to 9.
    EXPECT_EQ(out.written, 9);
    EXPECT_EQ(progress->texts.back(), "9 Verweise geschrieben");
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Ausgabe wird abgebrochen!");
    // The first 43 characters are exactly the count sentence, so the check ignores anything
    // appended to the end message.
    EXPECT_EQ(boxes[1].text.Left(43), "9 Verweise wurden in die Datei geschrieben.");
}

TEST(FeatureReferenceExport, FailureShowsTheErrorDialogAndLeavesNoFile) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildCatalog(f.catalog);
    RecordExportDef def;
    def.columns = {"A"};
    def.section = "Export Test";
    def.errorText = "Fehlertext";
    // RunRecordExport drives both exports through a def of columns, a section and a per-article
    // writer. A writer that throws makes the run Failed.
    def.writeArticle = [](const CSet&, RecordSink&) -> bool { throw std::runtime_error("kaputt"); };
    ArticleExportOutcome out = RunRecordExport(def, f.Context(true, f.dir + "/t.csv"));
    EXPECT_EQ(out.result, ArticleExportResult::Failed);
    auto errors = ui->CallsOf(ScriptedUi::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The error dialog carries def.errorText, and no partly written file is left behind (checked
    // below).
    EXPECT_EQ(errors[0].code, 221);
    EXPECT_EQ(errors[0].text, "Fehlertext");
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/t.csv"));
}

}  // namespace
