// The article export over a small catalogue built in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/CIniEx.h"
#include "export/ArticleExport.h"
#include "export/CModulCSV.h"
#include "export/ExcelReadBack.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using fixture::AddNode;

// Adds a group node at the given depth through the fixture and fills the number, name and
// description of its group record; empty strings leave those cells empty in the export.
CSet* AddGroup(CSetCtrl& cat, int level, const char* id, const char* name, const char* descr) {
    CSet* g = AddNode(cat, NODE_GROUP, level);
    g->m_pGroup->m_strGroupId = id;
    g->m_pGroup->m_strGroupName = name;
    g->m_pGroup->m_strGroupDescription = descr;
    return g;
}

// Builds one price-details block per call with its validity dates, daily-price flag and prices,
// then adds it to the product. a1 gets two blocks this way, each with one price.
void AddPrices(C_BME_Product& p, const char* start, const char* end, int daily,
               std::initializer_list<C_BME_Product_Price> prices) {
    C_BME_Product_Price_Details block;
    block.BlankFields();
    block.m_strValidStartDate = start;
    block.m_strValidEndDate = end;
    block.m_nDailyPrice = daily;
    for (const auto& price : prices) block.m_priceList.Add(&price);
    p.m_priceDetails.Add(&block);
}

// BlankFields runs first so that every member not set here has its blank value before the named
// fields are filled.
C_BME_Product_Price Price(const char* type, double amount, const char* currency, double tax, double factor,
                          double lower, const char* territory) {
    C_BME_Product_Price p;
    p.BlankFields();
    p.m_strPriceType = type;
    p.m_dPriceAmount = amount;
    p.m_strPriceCurrency = currency;
    p.m_dTax = tax;
    p.m_dPriceFactor = factor;
    p.m_dLowerBound = lower;
    p.m_strTerritory = territory;
    return p;
}

// Root, two group levels, three checked articles at three depths, an unchecked
// article with the most prices, an empty group.
void BuildSmallCatalog(CSetCtrl& cat) {
    AddNode(cat, NODE_ROOT, 0);
    AddGroup(cat, 1, "10", "Kabel", "Alle Kabel; Leitungen");
    AddGroup(cat, 2, "11", "NYM", "");

    // a1 stands at depth 3 under group 11. Its long text holds a CRLF and quotes, and its short
    // text a comma, so quoting and separators are tested in CSV and Excel.
    C_BME_Product& a1 = AddNode(cat, NODE_ARTICLE, 3)->m_product;
    a1.m_strSupplierPid = "K-100";
    a1.m_details.m_strDescriptionShort = "NYM-J 3x1,5";
    a1.m_details.m_strDescriptionLong = "Mantelleitung\r\n\"grau\"";
    a1.m_details.m_strEan = "4001234567890";
    a1.m_details.m_strManufacturerName = "Kabelwerk Süd"_ansi;
    a1.m_orderDetails.m_strOrderUnit = "C62";
    a1.m_orderDetails.m_strContentUnit = "MTR";
    a1.m_orderDetails.m_nNoCuPerOu = 100;
    a1.m_orderDetails.m_dQuantityMin = 1;
    a1.m_logisticDetails.m_strCustomsTariffNumber = "85444920";
    a1.m_logisticDetails.m_strCountryOfOrigin = "DE";
    AddPrices(a1, "2024-01-01", "2024-12-31", 0, {Price("net_list", 12.5, "EUR", 0.19, 1, 1, "DE")});
    AddPrices(a1, "", "", 1, {Price("net_customer", 1234.567, "EUR", 0, 0, 10, "")});
    C_BME_Mime mime;
    mime.BlankFields();
    mime.m_strMimeType = "image/jpeg";
    mime.m_strMimeSource = "k100.jpg";
    mime.m_strMimeDescr = "Foto";
    mime.m_strMimePurpose = "normal";
    a1.m_mime.Add(&mime);
    a1.m_udx.m_strManufacturerAcronym = "KWS";
    a1.m_udx.m_logisticDetails.m_dNetweight = 0.125;  // more than two decimals: written as stored
    a1.m_udx.m_reach.m_strReachInfo = "ja";
    C_BME_UDX_EDXF_Unit unit;
    unit.BlankFields();
    unit.m_nQuantityMin = 1;
    unit.m_strPackingUnitCode = "C62";
    unit.m_dWeight = 2.5;
    unit.m_strEan = "4001234567891";
    a1.m_udx.m_packingUnits.Add(&unit);
    C_BME_UDX_EDXF_Surcharge sur;
    sur.BlankFields();
    sur.m_strSurchargeType = "copper";
    sur.m_strSurchargeManner = "base";
    sur.m_dSurchargePriceAmount = 1.5;
    sur.m_dMaterialBasis = 150;
    a1.m_udx.m_surcharges.Add(&sur);

    C_BME_Product& a2 = AddNode(cat, NODE_ARTICLE, 3, 0)->m_product;  // unchecked: no record
    a2.m_strSupplierPid = "K-200";
    // Three prices in one block are more than a1 has in total. Although a2 is unchecked, they set
    // the price count of the layout to 3, the first number of "(3;1;1;1;2)".
    AddPrices(a2, "", "", 0,
              {Price("a", 1, "", 0, 0, 0, ""), Price("b", 2, "", 0, 0, 0, ""), Price("c", 3, "", 0, 0, 0, "")});

    // At depth 2 a3 follows group 11's articles and so stands directly in group 10.
    C_BME_Product& a3 = AddNode(cat, NODE_ARTICLE, 2)->m_product;
    a3.m_strSupplierPid = "K-300";
    a3.m_details.m_strDescriptionShort = "Ärger; \"Zoll\""_ansi;

    AddGroup(cat, 1, "20", "Leer", "");
    // At depth 1 a4 stands outside every group, so group 20 stays empty. The checked articles
    // written are a1, a3 and a4, three records.
    C_BME_Product& a4 = AddNode(cat, NODE_ARTICLE, 1)->m_product;
    a4.m_strSupplierPid = "S-1";
    a4.m_details.m_strDescriptionShort = "Steckdose";
}

// Each test gets its own catalogue, field set and temp folder. The main settings come from a
// test-only user file, so the remembered folder can be read back from it.
struct Fixture {
    CSetCtrl catalog;
    CBMECatData fields;
    std::shared_ptr<CIniEx> mainIni = CIniEx::SharedUserFile("pelmora_test_main.ini");
    std::string dir = testenv::MakeTempDir("art");

    // Batch runs take the target from batchPath and show no dialog; interactive runs ask the
    // scripted UI for the path. The suggested name is built from fileBaseName.
    ArticleExportContext Context(bool batch, const std::string& path = std::string()) {
        ArticleExportContext c;
        c.catalog = &catalog;
        c.fields = &fields;
        c.batch = batch;
        c.batchPath = path.c_str();
        c.fileBaseName = "katalog";
        c.mainSettings = mainIni.get();
        return c;
    }
};

// The expected file is kept beside the tests. Any change to column order, quoting, decimals or
// line ends shows up as a byte difference here.
TEST(ArticleExport, SmallCatalogByteForByte) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildSmallCatalog(f.catalog);
    std::string path = f.dir + "/artikel.csv";
    ArticleExportOutcome out = ExportArticles(f.Context(true, path));
    EXPECT_EQ(out.result, ArticleExportResult::Written);
    EXPECT_EQ(out.written, 3);
    EXPECT_EQ(testenv::ReadFile(path), testenv::ReadFile(TEST_SOURCE_DIR "/export/fixtures/articles_small.csv"));
    EXPECT_TRUE(ui->Calls().empty());  // batch: no dialog, no message
    // the column choices went to their own section of csv.ini
    EXPECT_EQ(CIniEx::SharedUserFile("csv.ini")->GetRawValue("Export Artikel (3;1;1;1;2)", "Pos.: Artikelnummer"), "0");
}

// The records of a CSV file written with the default options (';', quoted).
std::vector<std::vector<std::string>> ReadRecords(const std::string& text) {
    // Minimal reader for ';'-separated, quoted CSV. It starts with one record of one empty field.
    // Inside quotes a doubled quote gives one quote and a CRLF stays as text. Outside quotes ';'
    // opens a field and CRLF ends the record. For example "a""b";c plus CRLF gives one record
    // {a"b, c}.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') records.back().back() += text[++i];
            else if (c == '"') quoted = false;
            else records.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            // A new record is opened only when more text follows, so the final CRLF leaves no
            // empty record behind.
            if (i + 1 < text.size()) records.emplace_back(1);
        } else {
            records.back().back() += c;
        }
    }
    return records;
}

// A fixed value ("Wert: " key) stands in every record that sets its column,
// also where the article's own value is empty.
TEST(ArticleExport, FixedValuesReplaceEmptyValuesToo) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildSmallCatalog(f.catalog);
    const CString section = "Export Artikel (3;1;1;1;2)";
    const std::vector<std::pair<CString, CString>> fixed = {
        {"Schlagwort", "fest"},              // empty in every article
        {"Verpackungsmenge", "5"},           // 100 in K-100, 0 (an empty cell) elsewhere
        {"Kurztext", "#0"},                  // the record's own article number
        {"1. Zuschlag: Zuschlagsart", "Z"},  // only K-100 has a surcharge
    };
    auto ini = CIniEx::SharedUserFile("csv.ini");
    for (const auto& [column, value] : fixed) ini->SetValue(section, "Wert: " + column, value);
    std::string path = f.dir + "/fest.csv";
    ArticleExportOutcome out = ExportArticles(f.Context(true, path));
    // The fixed values are cleared before any ASSERT can return, so the shared csv.ini does not
    // carry them into later tests.
    for (const auto& [column, value] : fixed) ini->SetValue(section, "Wert: " + column, "");
    ASSERT_EQ(out.result, ArticleExportResult::Written);

    auto records = ReadRecords(testenv::ReadFile(path));
    // The header row plus the three checked articles.
    ASSERT_EQ(records.size(), 4u);
    // Position of a heading in the header row.
    auto column = [&](const char* title) {
        auto it = std::find(records[0].begin(), records[0].end(), title);
        return size_t(it - records[0].begin());
    };
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& rec = records[r];
        // Equal field counts show that separators inside quoted texts, such as a3's "; ", were not
        // split.
        ASSERT_EQ(rec.size(), records[0].size());
        // Failures are labelled with the record's article number.
        SCOPED_TRACE(rec[0]);
        EXPECT_EQ(rec[column("Schlagwort")], "fest");
        EXPECT_EQ(rec[column("Verpackungsmenge")], "5");
        EXPECT_EQ(rec[column("Kurztext")], rec[0]);
        // a column group the article does not have is not set, so it stays empty
        EXPECT_EQ(rec[column("1. Zuschlag: Zuschlagsart")], rec[0] == "K-100" ? "Z" : "");
    }
}

TEST(ArticleExport, ColumnLayout) {
    struct Case {
        ArticleLayout layout;
        const char* section;
    };
    for (Case c :
         {Case{{0, 0, 0, 0, 0}, "Export Artikel (0;0;0;0;0)"}, Case{{3, 2, 0, 0, 4}, "Export Artikel (3;2;0;0;4)"},
          Case{{1, 1, 2, 3, 1}, "Export Artikel (1;1;2;3;1)"}}) {
        CModulCSV csv;
        csv.Reset();
        AddArticleColumns(csv, c.layout);
        const ArticleLayout& l = c.layout;
        // Each price adds 11 columns, each document 5, each packing unit 9, each surcharge 10 and
        // each group level 3, on top of 33 plus 12 fixed columns. For the small catalogue's
        // (3;1;1;1;2) that is 33+33+5+12+9+10+6 = 108.
        int expected =
            33 + 11 * l.prices + 5 * l.documents + 12 + 9 * l.packingUnits + 10 * l.surcharges + 3 * l.groupLevels;
        EXPECT_EQ(csv.GetColumnCount(), expected);
        EXPECT_EQ(l.Section(), c.section);
        std::set<std::string> names;
        for (int i = 0; i < csv.GetColumnCount(); ++i) {
            EXPECT_FALSE(csv.GetColumn(i)->m_strName.IsEmpty());
            names.insert(csv.GetColumn(i)->m_strName.str());
        }
        // Duplicate captions would collapse in the set and make it smaller than the column count.
        EXPECT_EQ(int(names.size()), expected) << "captions must be unique";
    }
    Fixture f;
    BuildSmallCatalog(f.catalog);
    // The layout is counted over all articles, including the unchecked a2 with its three prices.
    ArticleLayout l = ArticleLayout::Of(f.catalog);
    EXPECT_EQ(l.Section(), "Export Artikel (3;1;1;1;2)");
}

// Only the lower-case extensions .csv, .xlsx and .xls bring the question about starting Excel, so
// "A.CSV" and ".txt" do not. With nothing written the question is not asked even for .csv.
TEST(ArticleExport, EndMessagesAndTheQuestion) {
    struct Case {
        const char* file;
        bool emptyCatalog;
        bool asks;
    };
    for (Case c : {Case{"a.csv", false, true}, Case{"a.xlsx", false, true}, Case{"a.xls", false, true},
                   Case{"a.txt", false, false}, Case{"A.CSV", false, false}, Case{"a.csv", true, false}}) {
        ScopedUi<ScriptedUi> ui;
        Fixture f;
        if (c.emptyCatalog) AddNode(f.catalog, NODE_ROOT, 0);
        else BuildSmallCatalog(f.catalog);
        std::string path = f.dir + "/" + c.file;
        ui->ChoosePath(path.c_str());
        // The scripted YES is used only where the question is shown.
        ui->Answer(IDYES);
        std::vector<CString> opened;
        ArticleExportContext ctx = f.Context(false);
        // The file is opened through this callback. It returns 2, which the export reports in a
        // second box starting "FEHLER (2): ".
        ctx.openFile = [&](const CString& p) {
            opened.push_back(p);
            return 2;  // the file type has no application
        };
        ArticleExportOutcome out = ExportArticles(ctx);
        EXPECT_EQ(out.result, ArticleExportResult::Written) << c.file;
        auto saves = ui->CallsOf(ScriptedUi::Kind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        // The dialog always suggests the base name with .csv, whatever file the script then
        // chooses.
        EXPECT_EQ(saves[0].request.fileName, "katalog.csv");
        EXPECT_NE(saves[0].request.filter.Find("|Excel (*.xlsx)|*.xlsx|Excel (*.xls)|*.xls|"), -1);
        auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
        if (c.asks) {
            ASSERT_EQ(boxes.size(), 2u) << c.file;
            EXPECT_EQ(boxes[0].text,
                      "3 Artikel wurden in die Datei geschrieben.\n\nSoll Excel jetzt automatisch gestartet werden?");
            EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], path.c_str());
            EXPECT_EQ(boxes[1].text.Left(12), "FEHLER (2): ");
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.file;
            EXPECT_EQ(boxes[0].text, c.emptyCatalog ? "0 Artikel wurden in die Datei geschrieben."
                                                    : "3 Artikel wurden in die Datei geschrieben.");
            EXPECT_TRUE(opened.empty());
        }
        // the folder is remembered for the next export
        EXPECT_EQ(f.mainIni->GetRawValue("dateipfad", "excel_speichern"), f.dir.c_str());
    }
}

TEST(ArticleExport, CancelledDialogsWriteNothing) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildSmallCatalog(f.catalog);
    // the file dialog cancelled (no path scripted)
    ArticleExportOutcome out = ExportArticles(f.Context(false));
    EXPECT_EQ(out.result, ArticleExportResult::Cancelled);
    EXPECT_TRUE(ui->CallsOf(ScriptedUi::Kind::MessageBox).empty());
    // the column dialog cancelled
    ArticleExportContext cancelling = f.Context(false);
    cancelling.columnDialog = [](CsvColumnChooser&) { return false; };
    ui->ChoosePath((f.dir + "/x.csv").c_str());
    out = ExportArticles(cancelling);
    EXPECT_EQ(out.result, ArticleExportResult::Cancelled);
    // The unused scripted path shows the column dialog comes first, and cancelling it stops the
    // export before the file dialog and before any file is made.
    EXPECT_EQ(ui->PendingPaths(), 1u);  // the file dialog never came
    EXPECT_FALSE(std::filesystem::exists(f.dir + "/x.csv"));
}

TEST(ArticleExport, CancelWhileWriting) {
    // The progress backend reports a cancel at the first or the second pump.
    for (int cancelAt : {1, 2}) {
        ScopedUi<ScriptedUi> ui;
        ScopedRecordingProgress progress;
        progress->cancelAtPump = cancelAt;
        Fixture f;
        AddNode(f.catalog, NODE_ROOT, 0);
        for (int i = 0; i < 25; ++i) {
            CSet* a = AddNode(f.catalog, NODE_ARTICLE, 1);
            a->m_product.m_strSupplierPid.Format("A%d", i);
        }
        std::string path = f.dir + "/c.csv";
        ui->ChoosePath(path.c_str());
        ArticleExportOutcome out = ExportArticles(f.Context(false));
        EXPECT_EQ(out.result, ArticleExportResult::Written);
        // a pump every tenth node: node 0 (nothing written yet), node 10 (nine articles)
        EXPECT_EQ(out.written, cancelAt == 1 ? 0 : 9);
        EXPECT_EQ(progress->titles, std::vector<CString>{"Ausgabedatei wird erzeugt "});
        auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Ausgabe wird abgebrochen!");
        if (cancelAt == 1) {
            EXPECT_EQ(boxes[1].text, "0 Artikel wurden in die Datei geschrieben.");
        }
        std::string text = testenv::ReadFile(path);
        // Each record ends in one newline and these article numbers hold none, so the count is the
        // header plus the written records.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + out.written);
    }
}

// In batch the target extension alone picks the workbook format; the reader is chosen by the last
// letter of the name.
TEST(ArticleExport, ExcelTargetsInBatch) {
    Fixture f;
    BuildSmallCatalog(f.catalog);
    for (const char* name : {"artikel.xlsx", "artikel.xls"}) {
        std::string path = f.dir + "/" + name;
        ArticleExportOutcome out = ExportArticles(f.Context(true, path));
        ASSERT_EQ(out.result, ArticleExportResult::Written);
        readback::Book b = std::string(name).back() == 'x' ? readback::ReadXlsx(path) : readback::ReadXls(path);
        ASSERT_TRUE(b.ok) << b.error;
        // The small catalogue's layout (3;1;1;1;2) gives 108 columns, as the ColumnLayout formula
        // computes.
        EXPECT_EQ(b.cols, 108);
        EXPECT_EQ(b.Text(0, 0), "Artikelnummer");
        EXPECT_TRUE(b.At(0, 0)->bold);
        EXPECT_EQ(b.Text(1, 0), "K-100");
        EXPECT_EQ(b.Text(1, 1), "NYM-J 3x1,5");  // texts keep their commas
        EXPECT_EQ(b.Text(1, 2), "Mantelleitung\r\n\"grau\"");
        EXPECT_EQ(b.Text(2, 1), "\xC3\x84rger; \"Zoll\"");
        EXPECT_EQ(b.Text(3, 0), "S-1");
        // Rows 1 to 3 are a1, a3 and a4; there is no fourth article row.
        EXPECT_EQ(b.At(4, 0), nullptr);
        // decimals as in the CSV file, with every stored digit
        auto column = [&](const char* title) {
            for (int c = 0; c < b.cols; ++c)
                if (b.Text(0, c) == title) return c;
            return -1;
        };
        // 12.5 is written with two decimals as "12,50", while 1234.567 keeps its three stored
        // decimals, with a comma as the decimal sign.
        EXPECT_EQ(b.Text(1, column("1. Preis: Preisbetrag")), "12,50");
        EXPECT_EQ(b.Text(1, column("2. Preis: Preisbetrag")), "1234,567");
        EXPECT_EQ(b.Text(1, column("Nettogewicht in kg pro Preis- und Bestelleinheit")), "0,125");
    }
}

TEST(ArticleExport, MissingTargetFolderIsReportedOnce) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    BuildSmallCatalog(f.catalog);
    // The folder "missing" is never created, so the file cannot be opened.
    ArticleExportOutcome out = ExportArticles(f.Context(true, f.dir + "/missing/a.csv"));
    EXPECT_EQ(out.result, ArticleExportResult::NotOpened);
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // Even in batch the open failure shows exactly one message, with the "(E:600#" prefix.
    EXPECT_EQ(boxes[0].text.Left(7), "(E:600#");
}

}  // namespace

#include "platform/BusyGuard.h"

namespace {

// BusyGuard must be set while the column dialog runs and cleared once ExportArticles returns, even
// for a catalogue with only a root.
TEST(ArticleExport, KeepsTheProgramBusyWhileItRuns) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    bool busyInside = false;
    ui->ChoosePath((f.dir + "/b.txt").c_str());
    ArticleExportContext ctx = f.Context(false);
    ctx.columnDialog = [&](CsvColumnChooser&) {
        busyInside = BusyGuard::IsBusy();
        return true;
    };
    ExportArticles(ctx);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(BusyGuard::IsBusy());
}

}  // namespace

namespace {

// The group headings of a header row, in their order.
std::vector<std::string> GroupHeadings(const std::vector<std::string>& header) {
    // Keeps only the headings that contain ". Gruppe: ", in header order.
    std::vector<std::string> out;
    for (const std::string& h : header)
        if (h.find(". Gruppe: ") != std::string::npos) out.push_back(h);
    return out;
}

// The group columns follow the chain of groups an article stands in, not the
// level number its node carries: a group whose level (5,000) is out of step
// with the group before it (1) makes up no levels in between.
TEST(ArticleExport, GroupColumnsFollowTheChainTheArticleStandsIn) {
    ScopedUi<ScriptedUi> ui;
    Fixture f;
    AddNode(f.catalog, NODE_ROOT, 0);
    AddGroup(f.catalog, 1, "10", "Kabel", "");
    // Level 5000 follows level 1 directly, yet it becomes the second group of the chain.
    AddGroup(f.catalog, 5000, "11", "NYM", "grau");
    AddNode(f.catalog, NODE_ARTICLE, 5001)->m_product.m_strSupplierPid = "K-1";
    AddNode(f.catalog, NODE_ARTICLE, 2)->m_product.m_strSupplierPid = "K-2";  // back in group 10
    const std::string path = f.dir + "/ketten.csv";
    ASSERT_EQ(ExportArticles(f.Context(true, path)).result, ArticleExportResult::Written);

    auto records = ReadRecords(testenv::ReadFile(path));
    ASSERT_EQ(records.size(), 3u);
    const std::vector<std::string>& header = records[0];
    // Two groups in the deepest chain give two levels of three headings each, not 5000.
    EXPECT_EQ(GroupHeadings(header),
              (std::vector<std::string>{"1. Gruppe: Nummer", "1. Gruppe: Name", "1. Gruppe: Beschreibung",
                                        "2. Gruppe: Nummer", "2. Gruppe: Name", "2. Gruppe: Beschreibung"}));
    auto cell = [&](size_t record, const char* title) {
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c] == title) return records[record].at(c);
        return std::string("(no column)");
    };
    EXPECT_EQ(cell(1, "Artikelnummer"), "K-1");
    EXPECT_EQ(cell(1, "1. Gruppe: Nummer"), "10");
    EXPECT_EQ(cell(1, "2. Gruppe: Nummer"), "11");
    EXPECT_EQ(cell(1, "2. Gruppe: Beschreibung"), "grau");
    EXPECT_EQ(cell(2, "Artikelnummer"), "K-2");
    EXPECT_EQ(cell(2, "1. Gruppe: Name"), "Kabel");
    // K-2 is back in group 10 only, so its second-group cells stay empty.
    EXPECT_EQ(cell(2, "2. Gruppe: Nummer"), "");
    // A batch run within the column limit makes no UI calls at all.
    EXPECT_TRUE(ui->Calls().empty());
}

// A chain of groups deeper than the columns an export can take: the file gets
// the first 10,000 columns, and the user learns how many are missing and from
// which on.
TEST(ArticleExport, ColumnsPastTheLimitAreReported) {
    ScopedUi<ScriptedUi> ui;
    // the columns of an article outside every group, as a file shows them
    size_t base = 0;
    {
        Fixture flat;
        AddNode(flat.catalog, NODE_ROOT, 0);
        AddNode(flat.catalog, NODE_ARTICLE, 1);
        const std::string path = flat.dir + "/flach.csv";
        ASSERT_EQ(ExportArticles(flat.Context(true, path)).result, ArticleExportResult::Written);
        // The width of a flat export is measured rather than fixed, so the expected numbers follow
        // the layout's fixed columns.
        base = ReadRecords(testenv::ReadFile(path))[0].size();
        // The flat run must leave no UI calls, so the single message list checked below comes from
        // the deep export.
        ASSERT_TRUE(ui->Calls().empty());
    }
    Fixture f;
    const int depth = 3400;
    AddNode(f.catalog, NODE_ROOT, 0);
    for (int level = 1; level <= depth; ++level)
        AddGroup(f.catalog, level, ("G" + std::to_string(level)).c_str(), "", "");
    // The article sits inside the innermost group, so its chain has all 3400 levels.
    AddNode(f.catalog, NODE_ARTICLE, depth + 1)->m_product.m_strSupplierPid = "tief";
    const std::string path = f.dir + "/tief.csv";
    ASSERT_EQ(ExportArticles(f.Context(true, path)).result, ArticleExportResult::Written);

    auto records = ReadRecords(testenv::ReadFile(path));
    ASSERT_EQ(records.size(), 2u);
    // The file is cut at 10,000 columns.
    ASSERT_EQ(records[0].size(), 10000u);
    EXPECT_EQ(records[1][0], "tief");
    // heading i (from 0) of the whole layout: the base columns, then three a level
    const char* words[] = {"Nummer", "Name", "Beschreibung"};
    auto heading = [&](size_t i) { return std::to_string((i - base) / 3 + 1) + ". Gruppe: " + words[(i - base) % 3]; };
    EXPECT_EQ(records[0].back(), heading(9999));
    // 3400 levels give 10,200 group columns, so base + 200 columns are missing.
    const size_t missing = base + 3 * size_t(depth) - 10000;

    auto lists = ui->CallsOf(ScriptedUi::Kind::MessageList);
    ASSERT_EQ(lists.size(), 1u);
    const std::string text = lists[0].text.str();
    // Exactly one message list, starting with "(E:609#". It names the missing count, the first
    // missing heading, heading(10000), and the full width base + 10,200.
    EXPECT_EQ(text.rfind("(E:609#", 0), 0u) << text;
    EXPECT_NE(text.find("Die " + std::to_string(missing) + " Spalten ab \"" + heading(10000) + "\" fehlen"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::to_string(base + 3 * size_t(depth)) + " Spalten"), std::string::npos) << text;
}

}  // namespace
