// The workbook writers, checked by reading the files back with independent readers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "export/ExcelReadBack.h"
#include "export/ExcelWriter.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "support/TestEnv.h"

namespace {

struct Kind {
    int format;
    const char* ext;
};

readback::Book ReadBack(const Kind& k, const std::string& path) {
    return k.format == kExcelFormatXls ? readback::ReadXls(path) : readback::ReadXlsx(path);
}

class ExcelWriterKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(ExcelWriterKinds, WritesHeaderTextsNumbersAndFormats) {
    const Kind k = GetParam();
    std::string path = testenv::MakeTempDir("xl") + "/out" + k.ext;
    auto w = ExcelWriter::Create(k.format);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Open(path.c_str(), ""));
    w->WriteHeaderCell(0, 0, "Artikelnummer");
    w->WriteHeaderCell(0, 2, "Preis"_ansi);
    w->WriteHeaderCell(0, 3, "Menge");
    w->WriteHeaderCell(0, 4, "Betrag");
    // texts stay texts: a formula-looking value, a comma, umlauts and the euro sign
    w->WriteText(1, 0, "=SUMME(A1:A2)", ExcelCellFormat::Text);
    w->WriteText(1, 2, "Schraube, verzinkt"_ansi, ExcelCellFormat::General);
    w->WriteNumber(1, 3, 12.5, ExcelCellFormat::Decimal);
    w->WriteNumber(1, 4, 1234.5, ExcelCellFormat::Currency);
    w->WriteText(2, 0, "Größe 5 €"_ansi, ExcelCellFormat::Text);
    w->WriteNumber(2, 3, 7, ExcelCellFormat::Integer);
    // libfreexl reads no string that runs over more than two records, so the
    // .xls file gets a long text below Excel's limit
    const bool xls = k.format == kExcelFormatXls;
    w->WriteText(2, 4, std::string(xls ? 12000 : 40000, 'x'), ExcelCellFormat::Text);
    w->Commit();

    readback::Book b = ReadBack(k, path);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.sheetName, "Tabelle1");
    EXPECT_EQ(b.Text(0, 0), "Artikelnummer");
    EXPECT_TRUE(b.At(0, 0)->bold);
    EXPECT_TRUE(b.At(0, 0)->vcenter);
    EXPECT_EQ(b.At(0, 1), nullptr);  // column B stays empty
    EXPECT_EQ(b.Text(1, 0), "=SUMME(A1:A2)");
    EXPECT_FALSE(b.At(1, 0)->number);
    EXPECT_EQ(b.At(1, 0)->numFmt, "@");
    EXPECT_FALSE(b.At(1, 0)->bold);
    EXPECT_EQ(b.Text(1, 2), "Schraube, verzinkt");
    ASSERT_TRUE(b.At(1, 3) && b.At(1, 3)->number);
    EXPECT_DOUBLE_EQ(b.At(1, 3)->value, 12.5);
    EXPECT_EQ(b.At(1, 3)->numFmt, "#,##0.00");
    EXPECT_DOUBLE_EQ(b.At(1, 4)->value, 1234.5);
    EXPECT_EQ(b.At(1, 4)->numFmt, "#,##0.00 \"\xE2\x82\xAC\"");
    EXPECT_EQ(b.Text(2, 0),
              "Gr\xC3\xB6\xC3\x9F"
              "e 5 \xE2\x82\xAC");
    EXPECT_DOUBLE_EQ(b.At(2, 3)->value, 7);
    EXPECT_EQ(b.At(2, 3)->numFmt, "0");
    EXPECT_EQ(b.Text(2, 4).size(), xls ? 12000u : size_t(kExcelMaxCellText));
    // widths follow the content: the long text column is widest, capped at 255
    EXPECT_GT(b.widths[0], b.widths[3]);
    EXPECT_NEAR(b.widths[4], 255, 1);
    EXPECT_EQ(b.widths.count(1), 0u);
}

// Excel reads "_xHHHH_" in a cell text of a workbook as the character HHHH, so
// a text that holds such a sequence itself must come back unchanged.
TEST_P(ExcelWriterKinds, EscapeLikeTextsReadBackAsWritten) {
    const Kind k = GetParam();
    std::string path = testenv::MakeTempDir("xesc") + "/out" + k.ext;
    const std::vector<std::string> texts = {
        "_x0041_",        // would read as "A"
        "Typ _x00e4_b",   // lower-case hex digits, a non-ASCII character
        "_x0041_x0042_",  // two sequences sharing an underscore
        "__x0041__",
        "_x005F_x0041_",                         // looks escaped already
        "_x004_ _X0041_ _x00G1_ x0041_ _x0041",  // no sequence: left alone
        "Steuer\x01Zeichen",                     // a control character, which the file itself escapes
        "Gr\xF6\xDF"
        "e _x00C4_",
    };
    auto w = ExcelWriter::Create(k.format);
    ASSERT_TRUE(w->Open(path.c_str(), ""));
    w->WriteHeaderCell(0, 0, "_x0041_ Kopf");
    for (size_t i = 0; i < texts.size(); ++i) w->WriteText(int(i) + 1, 0, CString(texts[i]), ExcelCellFormat::Text);
    w->Commit();

    readback::Book b = ReadBack(k, path);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.Text(0, 0), "_x0041_ Kopf");
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(b.Text(int(i) + 1, 0), cp::AnsiToUtf8(texts[i])) << texts[i];

    if (k.format != kExcelFormatXls) {
        // escaped once, not twice (the library escapes control characters only)
        std::string sheet = readback::ReadXlsxPart(path, "xl/worksheets/sheet1.xml");
        EXPECT_NE(sheet.find(">_x005F_x0041_<"), std::string::npos);
        EXPECT_NE(sheet.find(">_x005F_x0041_x005F_x0042_<"), std::string::npos);
        EXPECT_NE(sheet.find(">_x005F_x005F_x005F_x0041_<"), std::string::npos);
        EXPECT_NE(sheet.find("Steuer_x0001_Zeichen"), std::string::npos);
    }
}

// Reads a pipe from before its writer comes until the writer has gone.
class PipeReader {
public:
    explicit PipeReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        m_thread = std::thread([this] { Run(); });
    }
    std::string Finish() {
        m_thread.join();
        ::close(m_fd);
        return m_data;
    }

private:
    void Run() {
        std::vector<char> buf(1 << 16);
        for (;;) {
            // no hang-up is reported before a writer has come
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return;
            ssize_t n = ::read(m_fd, buf.data(), buf.size());
            if (n > 0) m_data.append(buf.data(), size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return;
        }
    }
    int m_fd;
    std::string m_data;
    std::thread m_thread;
};

// A pipe named as the target (a script's process substitution) gets the
// whole workbook once it is complete; nothing is renamed over it.
TEST_P(ExcelWriterKinds, APipeGetsTheWholeWorkbook) {
    const Kind k = GetParam();
    std::string dir = testenv::MakeTempDir("pipe");
    std::string fifo = dir + "/out" + k.ext, copy = dir + "/copy" + k.ext;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto w = ExcelWriter::Create(k.format);
    ASSERT_TRUE(w->Open(fifo.c_str(), "Artikel"));
    w->WriteHeaderCell(0, 0, "Artikelnummer");
    for (int row = 1; row <= 3000; ++row)
        w->WriteText(row, 0, ("A-" + std::to_string(row)).c_str(), ExcelCellFormat::Text);
    PipeReader reader(fifo);
    w->Commit();
    testenv::WriteFile(copy, reader.Finish());
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    readback::Book b = ReadBack(k, copy);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.sheetName, "Artikel");
    EXPECT_EQ(b.Text(0, 0), "Artikelnummer");
    EXPECT_EQ(b.Text(3000, 0), "A-3000");
}

INSTANTIATE_TEST_SUITE_P(Formats, ExcelWriterKinds,
                         ::testing::Values(Kind{kExcelFormatXlsx, ".xlsx"}, Kind{kExcelFormatXlsm, ".xlsm"},
                                           Kind{kExcelFormatXls, ".xls"}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });

TEST(ExcelWriter, MacroWorkbookCarriesTheMacroEnabledContentType) {
    std::string dir = testenv::MakeTempDir("xlsm");
    for (int fmt : {kExcelFormatXlsx, kExcelFormatXlsm}) {
        std::string path = dir + (fmt == kExcelFormatXlsm ? "/a.xlsm" : "/a.xlsx");
        auto w = ExcelWriter::Create(fmt);
        ASSERT_TRUE(w->Open(path.c_str(), "Artikel"));
        w->WriteText(0, 0, "x", ExcelCellFormat::Text);
        w->Commit();
        readback::Book b = readback::ReadXlsx(path);
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_EQ(b.sheetName, "Artikel");
        EXPECT_EQ(b.workbookContentType,
                  fmt == kExcelFormatXlsm
                      ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                      : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    }
    // nothing but the two results is left in the folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}

TEST(ExcelWriter, AFailedOrDroppedExportKeepsTheExistingFile) {
    for (int fmt : {kExcelFormatXlsx, kExcelFormatXlsm, kExcelFormatXls}) {
        std::string dir = testenv::MakeTempDir("keep");
        std::string path = dir + "/old.xlsx";
        testenv::WriteFile(path, "old contents");
        auto w = ExcelWriter::Create(fmt);
        ASSERT_TRUE(w->Open(path.c_str(), ""));
        w->WriteText(0, 0, "new", ExcelCellFormat::Text);
        w->Discard();
        EXPECT_EQ(testenv::ReadFile(path), "old contents");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
        // a folder that does not exist: Open says so, nothing is created
        EXPECT_FALSE(ExcelWriter::Create(fmt)->Open((dir + "/missing/x.xls").c_str(), ""));
    }
    EXPECT_EQ(ExcelWriter::Create(0), nullptr);
}

TEST(ExcelWriter, SheetNamesAreMadeAcceptable) {
    std::string path = testenv::MakeTempDir("name") + "/n.xls";
    auto w = ExcelWriter::Create(kExcelFormatXls);
    ASSERT_TRUE(w->Open(path.c_str(), "Preise 1/2 [alt]: eine sehr lange Bezeichnung"));
    w->WriteText(0, 0, "x", ExcelCellFormat::General);
    w->Commit();
    EXPECT_EQ(readback::ReadXls(path).sheetName, "Preise 1_2 _alt__ eine sehr lan");
}

// Many distinct strings make the string table run over several CONTINUE
// records, with strings split across them (8-bit and 16-bit ones), and a big
// sheet needs FAT sectors beyond the 109 the compound file header holds.
TEST(ExcelWriter, XlsLargeStringTableAndFileReadBack) {
    std::string path = testenv::MakeTempDir("big") + "/big.xls";
    auto w = ExcelWriter::Create(kExcelFormatXls);
    ASSERT_TRUE(w->Open(path.c_str(), ""));
    auto text = [](int r) {
        std::string s = "Artikel " + std::to_string(r) + " " + std::string(size_t(r % 700), char('a' + r % 26));
        if (r % 3 == 0) s += "\x80";  // euro sign: stored as 16-bit characters
        return s;
    };
    const int kTextRows = 3000, kRows = 65536;
    for (int r = 0; r < kRows; ++r) {
        if (r < kTextRows) w->WriteText(r, 0, CString(text(r)), ExcelCellFormat::Text);
        for (int c = 1; c < 9; ++c) w->WriteNumber(r, c, r * 10.0 + c, ExcelCellFormat::General);
    }
    EXPECT_THROW(w->WriteNumber(kRows, 0, 1, ExcelCellFormat::General), CExcelException);
    EXPECT_THROW(w->WriteNumber(0, 256, 1, ExcelCellFormat::General), CExcelException);
    w->Commit();
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128 * 512);

    readback::Book b = readback::ReadXls(path);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.rows, kRows);
    EXPECT_EQ(b.cols, 9);
    for (int r = 0; r < kTextRows; ++r) {
        std::string want = text(r);
        if (r % 3 == 0) want.replace(want.size() - 1, 1, "\xE2\x82\xAC");
        ASSERT_EQ(b.Text(r, 0), want) << "row " << r;
    }
    EXPECT_DOUBLE_EQ(b.At(kRows - 1, 8)->value, (kRows - 1) * 10.0 + 8);
}

}  // namespace
