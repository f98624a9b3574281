// The program driven from the command line as a script drives it: the real
// program runs as a child process with its jobs; the files it writes, its exit
// status and the messages of a failed job are looked at afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/treectrl.h>

#include "app/CQuirvelDoc.h"
#include "export/ExcelReadBack.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UiServices.h"
#include "platform/wx/WxTreeCtrlAdapter.h"
#include "support/TestEnv.h"

namespace {

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/gui/fixtures/" + name; }

struct ProgramRun {
    proc::RunResult result;
    std::string output;  // standard output and standard error
    double seconds = 0;
};

// Runs the program with env (NAME=value entries) and args, at most a minute.
ProgramRun RunProgram(const std::string& dir, const std::vector<std::string>& env,
                      const std::vector<std::string>& args) {
    std::vector<CString> argv;
    for (const std::string& e : env) argv.push_back(e.c_str());
    argv.push_back(PELMORA_BINARY);
    for (const std::string& a : args) argv.push_back(a.c_str());
    proc::RunOptions options;
    options.outputFile = (dir + "/output.txt").c_str();
    options.timeoutMs = 60000;
    ProgramRun run;
    auto start = std::chrono::steady_clock::now();
    run.result = proc::Run("env", argv, options);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.output = testenv::ReadFile(dir + "/output.txt");
    return run;
}

// The records of a CSV file the export wrote (each ends with CR LF).
std::vector<std::string> CsvLines(const std::string& path) {
    std::string text = testenv::ReadFile(path);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string FirstCell(const std::string& line) { return line.substr(0, line.find(';')); }

}  // namespace

TEST(CommandLineJobs, AutoRunWritesCsvAndWorkbookAndEndsByItself) {
    std::string dir = testenv::MakeTempDir("jobs");
    std::string xml = dir + "/small.xml";
    testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));
    // no settings file: a first start, whose welcome dialog must not hold up the run
    ProgramRun run = RunProgram(dir, {"PELMORA_USER_DIR=" + dir + "/user"},
                                {"/in:bmecat:" + xml, "/out:csv:tab:" + dir + "/OUT.csv",
                                 "/out:csv:tab:" + dir + "/OUT.xlsx", "/auto"});
    ASSERT_TRUE(run.result.started);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.exitCode, 0) << run.output;
    EXPECT_LT(run.seconds, 30.0);

    std::vector<std::string> csv = CsvLines(dir + "/OUT.csv");
    ASSERT_EQ(csv.size(), 4u) << run.output;
    EXPECT_EQ(FirstCell(csv[0]), "\"Artikelnummer\"");
    EXPECT_EQ(FirstCell(csv[1]), "\"K-1\"");
    EXPECT_EQ(FirstCell(csv[3]), "\"S-1\"");

    readback::Book book = readback::ReadXlsx(dir + "/OUT.xlsx");
    ASSERT_TRUE(book.ok) << book.error;
    EXPECT_EQ(book.rows, 4);
    EXPECT_EQ(book.Text(0, 0), "Artikelnummer");
    EXPECT_EQ(book.Text(2, 1), "Kabel schwarz");
}

// In the C locale the shell's bytes are not text to wx; paths with umlauts must
// still name the files they name, in the jobs and in the messages.
TEST(CommandLineJobs, FailedJobGivesStatusOneAndIsNamed) {
    std::string dir = testenv::MakeTempDir("jobs");
    std::string xml = dir + "/K\xC3\xA4se.xml";
    std::string missing = dir + "/fehlt-\xC3\xA4.xml";
    std::string csv = dir + "/\xC3\x9C" "bersicht.csv";
    std::string log = dir + "/fehler.log";
    testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));
    std::vector<std::string> env = {"LANG=C", "LC_ALL=C", "PELMORA_USER_DIR=" + dir + "/user"};

    ProgramRun run = RunProgram(dir, env,
                                {"/in:bmecat:" + missing, "/in:bmecat:" + xml, "/out:csv:tab:" + csv,
                                 "/out:error:" + log, "/auto"});
    ASSERT_TRUE(run.result.started);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.exitCode, 1) << run.output;
    // the jobs after the failed one still ran
    EXPECT_EQ(CsvLines(csv).size(), 4u) << run.output;
    std::string text = testenv::ReadFile(log);
    EXPECT_NE(text.find("FEHLER: Der Auftrag '/in:bmecat:" + missing + "' ist fehlgeschlagen."), std::string::npos)
        << text;
    EXPECT_NE(text.find("FEHLER beim \xC3\x96" "ffnen der BMEcat-Datei: " + missing + "!"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << "a path taken for Windows-1252 text: " << text;

    // without an error log the failure goes to standard error
    run = RunProgram(dir, env, {"/in:bmecat:" + missing, "/auto"});
    EXPECT_EQ(run.result.exitCode, 1);
    EXPECT_NE(run.output.find("FEHLER: Der Auftrag '/in:bmecat:" + missing + "' ist fehlgeschlagen."), std::string::npos)
        << run.output;
}

TEST(CommandLineJobs, ExitStatusCountsFailedAndDroppedJobs) {
    std::string dir = testenv::MakeTempDir("jobs");
    setenv("PELMORA_USER_DIR", (dir + "/user").c_str(), 1);
    ScopedUi<ScriptedUi> ui;
    std::string xml = dir + "/small.xml";
    testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));

    // more jobs than the table holds: the run reports failure before anything ran
    std::vector<std::string> many(32, "/out:csv:data:" + dir + "/x.csv");
    EXPECT_EQ(CQuirvelDoc(many).BatchExitCode(), 1);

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
    };
    for (const Case& c : cases) {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "t");
        auto* tree = new wxTreeCtrl(frame, wxID_ANY);
        WxTreeCtrlAdapter adapter(tree);
        {
            CQuirvelDoc doc(c.args);
            doc.m_treeCatalog = &adapter;
            doc.RebuildCatalogTree();
            doc.RunJobs();
            EXPECT_EQ(doc.BatchExitCode(), c.status) << (c.args.empty() ? "" : c.args[0]);
            EXPECT_EQ(doc.m_nBatchState, 0);
            EXPECT_EQ(doc.m_nRunningJobType, 0);
            doc.m_treeCatalog = nullptr;
        }
        frame->Destroy();
    }
}
