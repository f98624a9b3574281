// The command-line chain without a window: switches -> jobs -> BMEcat load ->
// article export to CSV and .xlsx -> exit status, with a stand-in for the
// document that does what its job runner does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "document/CommandLine.h"
#include "export/ArticleExport.h"
#include "export/ExcelReadBack.h"
#include "model/catalogue.h"
#include "reader/CBMECatRead.h"
#include "support/TestEnv.h"

namespace {

// The level of the deepest group node.
int DeepestGroupLevel(const CSetCtrl& c) {
    int deepest = 0;
    for (const CSet& node : c.Nodes())
        if (node.m_nType == NODE_GROUP) deepest = std::max(deepest, int(node.GetLevel()));
    return deepest;
}

class HeadlessDocument : public BatchJobTarget {
public:
    CSetCtrl catalog;
    CBMECatData fields;

    bool OpenDocument(const CString&) override { return false; }
    bool SaveDocument(const CString&) override { return false; }
    bool LoadBmecat(const CString& path) override {
        catalog.ClearNodes();
        catalog.ClearHeader();
        CSet root;
        root.Clear();
        root.m_nType = NODE_ROOT;
        root.m_strName = "Katalog";
        catalog.AppendNodeCopy(nullptr, &root);
        CBMECatRead reader;
        CString messages;
        int ok = reader.ReadCatalog(path, &catalog, &messages);
        catalog.UpdateCheckStates();
        return ok != 0;
    }
    bool RunExport(int type, const CString& path) override {
        if (type != JOB_EXPORT_ARTICLES) return false;
        ArticleExportContext ctx;
        ctx.catalog = &catalog;
        ctx.fields = &fields;
        ctx.batch = true;
        ctx.batchPath = path;
        return ExportArticles(ctx).result == ArticleExportResult::Written;
    }
};

TEST(BatchExport, LoadAndExportToCsvAndXlsx) {
    std::string dir = testenv::MakeTempDir("batch");
    std::string sample = PELMORA_SOURCE_DIR "/res/sample_catalog.xml";
    BatchSession session;
    session.Parse(
        {"/out:csv:tab:" + dir + "/OUT.xlsx", "/in:bmecat:" + sample, "/out:csv:tab:" + dir + "/OUT.csv", "/auto"});
    HeadlessDocument doc;
    BatchRunResult r = session.Run(doc);
    EXPECT_EQ(r.run, 3);
    EXPECT_EQ(session.ExitCode(), 0);
    std::string csv = testenv::ReadFile(dir + "/OUT.csv");
    EXPECT_EQ(csv.compare(0, 16, "\"Artikelnummer\";"), 0);
    size_t lines = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 1u + 5);  // the header and the five articles
    readback::Book book = readback::ReadXlsx(dir + "/OUT.xlsx");
    ASSERT_TRUE(book.ok) << book.error;
    EXPECT_EQ(book.rows, 6);
    EXPECT_EQ(book.Text(0, 0), "Artikelnummer");

    // a job on a missing input fails the run; the export of the empty catalogue still runs
    BatchSession missing;
    missing.Parse({"/in:bmecat:" + dir + "/fehlt.xml", "/out:csv:tab:" + dir + "/leer.csv",
                   "/out:error:" + dir + "/fehler.log", "/auto"});
    HeadlessDocument doc2;
    missing.Run(doc2);
    EXPECT_EQ(missing.ExitCode(), 1);
    EXPECT_NE(testenv::ReadFile(dir + "/fehler.log").find("fehlt.xml"), std::string::npos);
}

// A job whose export needs more columns than an export can take (a chain of
// 3,400 groups) names the missing columns in its error log; the file is
// written with the columns that fit.
TEST(BatchExport, ColumnsPastTheLimitAreNamedInTheErrorLog) {
    std::string dir = testenv::MakeTempDir("deep");
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\"><HEADER/><T_NEW_CATALOG>"
        "<CATALOG_GROUP_SYSTEM>";
    const int depth = 3400;
    for (int i = 1; i <= depth; ++i)
        xml += "<CATALOG_STRUCTURE><GROUP_ID>G" + std::to_string(i) + "</GROUP_ID><PARENT_ID>" +
               (i == 1 ? std::string("0") : "G" + std::to_string(i - 1)) + "</PARENT_ID></CATALOG_STRUCTURE>";
    xml +=
        "</CATALOG_GROUP_SYSTEM><PRODUCT><SUPPLIER_PID>A</SUPPLIER_PID></PRODUCT><PRODUCT_TO_CATALOGGROUP_MAP>"
        "<PROD_ID>A</PROD_ID><CATALOG_GROUP_ID>G" +
        std::to_string(depth) + "</CATALOG_GROUP_ID></PRODUCT_TO_CATALOGGROUP_MAP></T_NEW_CATALOG></BMECAT>\n";
    testenv::WriteFile(dir + "/tief.xml", xml);

    BatchSession session;
    session.Parse({"/in:bmecat:" + dir + "/tief.xml", "/out:csv:tab:" + dir + "/OUT.csv",
                   "/out:error:" + dir + "/fehler.log", "/auto"});
    HeadlessDocument doc;
    EXPECT_EQ(session.Run(doc).failed, 0);
    ASSERT_EQ(DeepestGroupLevel(doc.catalog), depth);
    const std::string log = testenv::ReadFile(dir + "/fehler.log");
    EXPECT_NE(log.find("(E:609#"), std::string::npos) << log;
    EXPECT_NE(log.find("Spalten ab \"3319. Gruppe: Name\" fehlen in der Export-Datei."), std::string::npos) << log;
    const std::string csv = testenv::ReadFile(dir + "/OUT.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.begin() + long(csv.find("\r\n")), ';'), 9999);
}

}  // namespace
