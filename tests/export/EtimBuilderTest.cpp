// The ETIM dictionary builder: the rules by code prefix, the five steps with
// their dialogs and messages, and the written ETIM.mod read back and used.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "base/CIniEx.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnMapper.h"
#include "export/EtimBuilder.h"
#include "platform/UiServices.h"
#include "reader/EtimDictionary.h"
#include "reader/ReaderTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;
namespace fs = std::filesystem;

TEST(EtimRowRules, EachPrefixAndItsLimit) {
    auto dict = std::make_unique<EtimDictionary>();
    EtimRowRules rules(*dict);
    rules.StartFile();
    struct Row {
        const char* id;
        const char* message;  // the line the row adds, "" for none
    } rows[] = {
        {"EU000001", ""},
        {"EU000069", ""},
        {"EU000070", "EU000070 > MAX!\r\n"},
        {"EU570001", ""},
        {"EU571299", ""},
        {"EU571300", "EU571300 > MAX!\r\n"},
        {"EF000001", ""},
        {"EF026999", ""},
        {"EF027000", "EF027000 > MAX_ETIM_EF!\r\n"},
        {"EF000000", ""},
        {"EFX00001", ""},
        {"EF-00001", ""},  // a negative number: passed over
        {"EV000000", ""},
        {"EV024999", ""},
        {"EV025000", "EV025000 > MAX!\r\n"},
        {"EG026999", ""},
        {"EG027000", "EG027000 > MAX!\r\n"},
        {"EC012999", ""},
        {"EC013000", "EC013000 > MAX!\r\n"},
        {"EC99999999999", "EC99999999999 > MAX!\r\n"},  // beyond an int: still too large
        {"ev000001", ""},
        {"EU120001", ""},
        {"XY000001", ""},  // other beginnings: passed over
    };
    CString expected;
    for (const Row& r : rows) {
        rules.Apply(r.id, CString("T ") + r.id);
        expected += r.message;
    }
    EXPECT_EQ(rules.Messages(), expected);
    EXPECT_EQ(dict->m_astrUnitsEu00[1], "T EU000001");
    EXPECT_EQ(dict->m_astrUnitsEu00[69], "T EU000069");
    EXPECT_EQ(dict->m_astrUnitsEu57[1], "T EU570001");
    EXPECT_EQ(dict->m_astrUnitsEu57[1299], "T EU571299");
    EXPECT_EQ(dict->m_astrFeatures[1], "T EF000001");
    EXPECT_EQ(dict->m_astrFeatures[26999], "T EF026999");
    EXPECT_EQ(dict->m_astrExtensionCodes[0], "EF000000");
    EXPECT_EQ(dict->m_astrExtensionCodes[1], "EFX00001");
    EXPECT_EQ(dict->m_astrExtensionTexts[1], "T EFX00001");
    EXPECT_TRUE(dict->m_astrExtensionCodes[2].IsEmpty());
    EXPECT_EQ(dict->m_astrValues[0], "T EV000000");
    EXPECT_EQ(dict->m_astrValues[1], "");  // the lower-case id
    EXPECT_EQ(dict->m_astrGroups[26999], "T EG026999");
    EXPECT_EQ(dict->m_astrClasses[12999], "T EC012999");
    // stored entries of all kinds, the extension pairs included
    EXPECT_EQ(rules.Stored(), 12);

    // a later row with the same code wins; an empty id is passed over
    rules.Apply("EV000007", "erst");
    rules.Apply("EV000007", "dann");
    rules.Apply("", "nichts");
    EXPECT_EQ(dict->m_astrValues[7], "dann");
    EXPECT_EQ(rules.Stored(), 14);
}

TEST(EtimRowRules, TwoHundredExtensionCodesPerFile) {
    auto dict = std::make_unique<EtimDictionary>();
    EtimRowRules rules(*dict);
    rules.StartFile();
    for (int i = 1; i <= 201; ++i) rules.Apply(CString("EFX") + CString(std::to_string(i)), "x");
    EXPECT_EQ(rules.Messages(), "EFX201 > MAX_ETIM_EF_EXT!\r\n");  // the 200th still fits
    EXPECT_EQ(dict->m_astrExtensionCodes[199], "EFX200");
    EXPECT_EQ(rules.Stored(), 200);
    // the next file fills the pairs from the first again
    rules.StartFile();
    rules.Apply("EF000000", "neu");
    EXPECT_EQ(dict->m_astrExtensionCodes[0], "EF000000");
    EXPECT_EQ(dict->m_astrExtensionCodes[1], "EFX2");
    EXPECT_EQ(rules.Messages(), "");
    EXPECT_EQ(rules.Stored(), 1);
}

// ---- the command -------------------------------------------------------------------------

class EtimBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testenv::MakeTempDir("etim");
        target = dir + "/ETIM.mod";
        options.target = target.c_str();
        dict = std::make_unique<EtimDictionary>();
        // each test starts with the mapping the tables are written with
        auto ini = CIniEx::SharedUserFile("csv_etim.ini");
        ini->SetValueInt("Import", "Pos.: ID", 0);
        ini->SetValueInt("Import", "Pos.: TEXT", 1);
        ini->SetValueInt("Import", "Sel.: ID", 1);
        ini->SetValueInt("Import", "Sel.: TEXT", 1);
        ini->WriteFile();
    }
    std::string Table(const char* name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        testenv::WriteFile(path, bytes);
        return path;
    }
    std::unique_ptr<EtimDictionary> ReadBack() {
        auto back = std::make_unique<EtimDictionary>();
        CString why;
        EXPECT_EQ(back->LoadFile(target.c_str(), why), EtimDictionary::FileState::Loaded) << why;
        return back;
    }
    std::vector<CString> Texts(const ScriptedUi& ui, Kind kind) {
        std::vector<CString> out;
        for (const auto& c : ui.CallsOf(kind)) out.push_back(c.text);
        return out;
    }

    std::string dir, target;
    EtimBuildOptions options;
    std::unique_ptr<EtimDictionary> dict;
};

TEST_F(EtimBuilder, FiveTablesBuildTheDictionary) {
    ScopedUi<ScriptedUi> ui;
    // the five tables as they come: LF or CR LF, quoted or not, other heading names
    ui->ChoosePath(Table("ETIM UNIT.csv", "ID;TEXT\nEU000001;Meter\nEU570022;Ampere\nEU000070;zu gro\xDF\n").c_str());
    ui->ChoosePath(Table("ETIM FEATURE.csv",
                         "ID;TEXT\r\nEF000007;Farbe\r\n\" EF000000 \";\" eigene \"\r\n"
                         "EF027000;zu gro\xDF\r\nEF000040;\"Nennstrom\r\nin A\"\r\n")
                       .c_str());
    ui->ChoosePath(Table("ETIM VALUE.csv", "ID;TEXT\r\nEV000153;rot\r\nev000154;blau\r\nEV000153;Rot").c_str());
    ui->ChoosePath(Table("ETIM GROUP.csv", "\"ID\",\"TEXT\"\r\n\"EG000017\",\"Schalter\"\r\n").c_str());
    ui->ChoosePath(Table("ETIM CLASS.csv", "ID;TEXT\r\nEC000029;Wippschalter\r\n").c_str());
    dict->m_astrClasses[30] = "aus dem Speicher";

    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);

    // the five open dialogs, each with its preset name
    auto dialogs = ui->CallsOf(Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 5u);
    EXPECT_EQ(dialogs[0].request.fileName, "ETIM UNIT.csv");
    EXPECT_EQ(dialogs[0].request.title,
              "ETIM-Tabelle UNIT \xF6"
              "ffnen");
    EXPECT_EQ(dialogs[4].request.fileName, "ETIM CLASS.csv");
    EXPECT_EQ(dialogs[4].request.title,
              "ETIM-Tabelle CLASS \xF6"
              "ffnen");
    EXPECT_EQ(dialogs[0].request.filter,
              "Excel/Text-Dateien (*.csv)|*.csv|TXT-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*||");
    // the messages of a table after it, then its count; at the end the path
    auto lists = ui->CallsOf(Kind::MessageList);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].caption, "Beim Einlesen der Datei wurden folgende Fehler / Unterschiede festgestellt:");
    EXPECT_EQ(lists[0].text, "EU000070 > MAX!\r\n");
    EXPECT_EQ(lists[1].text, "EF027000 > MAX_ETIM_EF!\r\n");
    EXPECT_EQ(Texts(*ui, Kind::MessageBox),
              (std::vector<CString>{"2 ETIM Merkmale wurden eingelesen.", "3 ETIM Merkmale wurden eingelesen.",
                                    "2 ETIM Merkmale wurden eingelesen.", "1 ETIM Merkmale wurden eingelesen.",
                                    "1 ETIM Merkmale wurden eingelesen.",
                                    CString("'") + target.c_str() + "' ETIM Merkmal Datei wurde gespeichert."}));
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].style & MB_ICONMASK, MB_ICONINFORMATION);

    auto back = ReadBack();
    EXPECT_EQ(back->m_astrUnitsEu00[1], "Meter");
    EXPECT_EQ(back->m_astrUnitsEu57[22], "Ampere");
    EXPECT_EQ(back->m_astrFeatures[7], "Farbe");
    EXPECT_EQ(back->m_astrFeatures[40], "Nennstrom\r\nin A");
    EXPECT_EQ(back->m_astrExtensionCodes[0], "EF000000");  // the id trimmed ...
    EXPECT_EQ(back->m_astrExtensionTexts[0], " eigene ");  // ... the text as it was
    EXPECT_EQ(back->m_astrValues[153], "Rot");             // the later row
    EXPECT_EQ(back->m_astrValues[154], "");                // lower case: passed over
    EXPECT_EQ(back->m_astrGroups[17], "Schalter");
    EXPECT_EQ(back->m_astrClasses[29], "Wippschalter");
    EXPECT_EQ(back->m_astrClasses[30], "aus dem Speicher");  // not emptied first

    // a catalogue with ETIM codes is translated through the written file
    readertest::Outcome o = readertest::ReadPath(readertest::Fixture("catalog_12.xml"));
    ASSERT_GT(o.result, 0);
    back->TranslateEtimFeatures(*o.catalog);
    bool seen = false;
    for (CSet* p = o.catalog->Head(); p; p = p->Next()) {
        if (p->m_nType != NODE_ARTICLE || p->m_product.m_features.m_nCount == 0) continue;
        C_BME_Product_Features* block = p->m_product.m_features.GetAt(0);
        if (!block || block->m_strReferenceFeatureGroupId != "Wippschalter") continue;
        seen = true;
        EXPECT_EQ(block->m_featureList.GetAt(0)->m_strFName, "Farbe");
        EXPECT_EQ(block->m_featureList.GetAt(1)->m_strFName, "Nennstrom\r\nin A");
    }
    EXPECT_TRUE(seen);
}

// A run that stored no entry built nothing: whether every table was
// cancelled, could not be read or gave only refused rows, an existing ETIM.mod
// stays as it was, none is made where there was none, and the user hears that
// nothing was built instead of "... wurde gespeichert".
TEST_F(EtimBuilder, NothingReadKeepsTheDictionaryFileAndSaysSo) {
    const CString nothingBuilt = CString("Es wurden keine ETIM Merkmale eingelesen.\n'") + target.c_str() +
                                 "' ETIM Merkmal Datei wurde nicht gespeichert.";
    const std::string built = "the dictionary built before";
    struct Case {
        const char* name;
        std::vector<std::string> tables;  // chosen in the first dialogs, the others cancelled
    } cases[] = {
        {"every dialog cancelled", {}},
        {"a table that cannot be read", {dir + "/fehlt.csv"}},
        {"only refused rows", {Table("u.csv", "ID;TEXT\r\nEU000070;zu gro\xDF\r\nev000001;klein\r\n")}},
    };
    for (const Case& c : cases) {
        for (bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", ETIM.mod there" : ", no ETIM.mod"));
            if (existed) testenv::WriteFile(target, built);
            else fs::remove(target);
            ScopedUi<ScriptedUi> ui;
            for (const std::string& t : c.tables) ui->ChoosePath(t.c_str());
            dict->m_astrValues[3] = "im Speicher";
            EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::NothingRead);
            EXPECT_EQ(ui->CallsOf(Kind::OpenFile).size(), 5u);
            if (existed) EXPECT_TRUE(testenv::ReadFile(target) == built) << "the dictionary built before was replaced";
            else EXPECT_FALSE(fs::exists(target));
            auto boxes = ui->CallsOf(Kind::MessageBox);
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().text, nothingBuilt);
            for (const auto& b : boxes) EXPECT_EQ(b.text.Find("wurde gespeichert"), -1) << b.text.str();
        }
    }

    // unattended, where every file dialog is cancelled: the log says it
    testenv::WriteFile(target, built);
    CString logged;
    ScopedUi<BatchUi> ui([&](const CString& line) { logged += line; });
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::NothingRead);
    EXPECT_TRUE(testenv::ReadFile(target) == built) << "the dictionary built before was replaced";
    EXPECT_NE(logged.Find(nothingBuilt), -1) << logged.str();
}

TEST_F(EtimBuilder, CancelledMappingWritesNothingAndKeepsEarlierTables) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(Table("u.csv", "ID;TEXT\r\nEU000001;Meter\r\n").c_str());
    ui->ChoosePath(Table("f.csv", "ID;TEXT\r\nEF000007;Farbe\r\n").c_str());
    ui->ChoosePath(Table("v.csv", "ID;TEXT\r\nEV000001;rot\r\n").c_str());
    int shown = 0;
    options.mappingDialog = ([&](CsvColumnMapper&) { return ++shown < 3; });
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::MappingCancelled);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(ui->CallsOf(Kind::OpenFile).size(), 3u);  // no further table is asked for
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(dict->m_astrUnitsEu00[1], "Meter");
    EXPECT_EQ(dict->m_astrFeatures[7], "Farbe");
    EXPECT_EQ(dict->m_astrValues[1], "");
}

// The feature table has three columns and its texts in the third; the value
// table has two. The value table's mapping shows its own headings, and its
// texts arrive instead of empty ones over the texts held.
TEST_F(EtimBuilder, NarrowTableAfterAWideOneReadsItsOwnColumns) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(Table("f.csv", "ID;Kurz;TEXT\r\nEF000007;F;Farbe\r\n").c_str());
    ui->ChoosePath(Table("v.csv", "ID;TEXT\r\nEV000153;rot\r\n").c_str());
    dict->m_astrValues[153] = "vorher";
    std::vector<std::vector<std::string>> shown;
    options.mappingDialog = ([&](CsvColumnMapper& m) {
        std::vector<std::string> lines;
        for (int i = 0; i < m.LineCount(); ++i) lines.push_back(m.LineText(i).str());
        shown.push_back(lines);
        if (shown.size() == 1) m.MoveDown(1);  // TEXT <-- the third column
        return true;
    });
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::vector<std::string>{"[ID] <-- [ID]", "[TEXT] <-- [TEXT]"}));
    EXPECT_EQ(dict->m_astrFeatures[7], "Farbe");
    EXPECT_EQ(dict->m_astrValues[153], "rot");
}

TEST_F(EtimBuilder, UnreadableTableIsPassedOverAndTheNextOneRead) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath((dir + "/fehlt.csv").c_str());
    ui->ChoosePath(Table("f.csv", "ID;TEXT\r\nEF000007;Farbe\r\n").c_str());
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    auto boxes = Texts(*ui, Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Left(7), "(E:601#");
    EXPECT_EQ(boxes[1], "1 ETIM Merkmale wurden eingelesen.");
    EXPECT_EQ(ReadBack()->m_astrFeatures[7], "Farbe");
}

TEST_F(EtimBuilder, MessagesGoToTheBatchLogWhenItIsOpen) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(Table("u.csv", "ID;TEXT\r\nEU000070;x\r\nEU000001;m\r\n").c_str());
    CString log;
    options.errorLog = [&](const CString& text) { log += text; };
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    EXPECT_EQ(log, "EU000070 > MAX!\r\n");
    EXPECT_TRUE(ui->CallsOf(Kind::MessageList).empty());
}

TEST_F(EtimBuilder, TargetThatCannotBeWrittenIsReportedAndTheOldFileStays) {
    ScopedUi<ScriptedUi> ui;
    const std::string units = Table("u.csv", "ID;TEXT\r\nEU000001;Meter\r\n");
    options.target = (dir + "/fehlt/ETIM.mod").c_str();
    ui->ChoosePath(units.c_str());
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::TargetFailed);
    EXPECT_EQ(Texts(*ui, Kind::MessageBox).back(), "Ausgabedatei kann nicht erzeugt werden!");

    // a dictionary written before stays whole when the new one cannot be written
    dict->m_astrValues[3] = "gelb";
    options.target = target.c_str();
    ui->ChoosePath(units.c_str());
    ASSERT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(dir.c_str(), W_OK) != 0) {  // root may write anywhere
        dict->m_astrValues[3] = "blau";
        ui->ChoosePath(units.c_str());
        EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::TargetFailed);
        EXPECT_EQ(ReadBack()->m_astrValues[3], "gelb");
    }
    fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(EtimBuilder, UnattendedRunsShowNoMappingDialog) {
    CString logged;
    ScopedUi<BatchUi> ui([&](const CString& line) { logged += line; });
    int shown = 0;
    options.mappingDialog = ([&](CsvColumnMapper&) { return ++shown, true; });
    // the unattended services cancel every file dialog: nothing is read, nothing written
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::NothingRead);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace

// A table saved with CR line ends and a break inside a cell, in UTF-8 with a
// character Windows-1252 lacks: every row comes in, and the messages say how
// many characters became "?" and in which line the first stands.
TEST_F(EtimBuilder, CrTableWithABreakInACellAndAForeignCharacter) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(Table("ETIM FEATURE.csv",
                         "ID;TEXT\rEF000007;Farbe\rEF000040;\"Nennstrom\nin A\"\rEF000041;CO\xE2\x82\x82-Gehalt\r")
                       .c_str());
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    auto lists = ui->CallsOf(Kind::MessageList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].text,
              "\r\n1 Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden durch \"?\" ersetzt "
              "(erstes in Zeile 5)");
    ASSERT_FALSE(Texts(*ui, Kind::MessageBox).empty());
    EXPECT_EQ(Texts(*ui, Kind::MessageBox)[0], "3 ETIM Merkmale wurden eingelesen.");
    auto back = ReadBack();
    EXPECT_EQ(back->m_astrFeatures[7], "Farbe");
    EXPECT_EQ(back->m_astrFeatures[40], "Nennstrom\r\nin A");
    EXPECT_EQ(back->m_astrFeatures[41], "CO?-Gehalt");
}

// CR tables whose quotes hold a CR LF, or which end in one CR LF: the line
// ends are chosen from what stands outside quotes, so every row comes in.
TEST_F(EtimBuilder, CrTablesWithACrLfInsideQuotesOrAtTheEnd) {
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(Table("ETIM UNIT.csv", "ID;TEXT\rEU000001;Meter\rEU570022;Ampere\r\n").c_str());
    ui->ChoosePath(Table("ETIM FEATURE.csv", "ID;TEXT\rEF000001;\"Breite\r\nin mm\"\rEF000002;Hoehe\r").c_str());
    EXPECT_EQ(BuildEtimDictionary(*dict, options), EtimBuildResult::Written);
    EXPECT_TRUE(ui->CallsOf(Kind::MessageList).empty());
    auto boxes = Texts(*ui, Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "2 ETIM Merkmale wurden eingelesen.");
    EXPECT_EQ(boxes[1], "2 ETIM Merkmale wurden eingelesen.");
    auto back = ReadBack();
    EXPECT_EQ(back->m_astrUnitsEu00[1], "Meter");
    EXPECT_EQ(back->m_astrUnitsEu57[22], "Ampere");
    EXPECT_EQ(back->m_astrFeatures[1], "Breite\r\nin mm");
    EXPECT_EQ(back->m_astrFeatures[2], "Hoehe");
}
