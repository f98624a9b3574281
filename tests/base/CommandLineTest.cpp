// Command-line switches, the job table, the batch error log and the job runner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "support/TestEnv.h"

namespace {

struct Expect {
    int type;
    const char* path;
};

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Expect> jobs;
    bool autoMode;
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, BuildsTheJobTable) {
    const ParseCase& c = GetParam();
    BatchErrorLog log;
    CommandLine cl = ParseCommandLine(c.args, log);
    ASSERT_EQ(cl.jobs.size(), c.jobs.size());
    for (size_t i = 0; i < c.jobs.size(); ++i) {
        EXPECT_EQ(cl.jobs[i].type, c.jobs[i].type) << "job " << i;
        EXPECT_EQ(cl.jobs[i].path, c.jobs[i].path) << "job " << i;
    }
    EXPECT_EQ(cl.autoMode, c.autoMode);
    EXPECT_EQ(cl.batch, !c.args.empty());
    EXPECT_TRUE(cl.dropped.empty());
    EXPECT_FALSE(log.IsOpen());
}

const ParseCase kParseCases[] = {
    // a quoted path with blanks arrives as one argument; its case and blanks stay
    {"QuotedPathWithBlanks",
     {"/in:bmecat:/home/Anna/Meine Kataloge/Katalog 2024.XML", "/out:csv:tab:/tmp/Out.csv", "/auto"},
     {{JOB_LOAD_BMECAT, "/home/Anna/Meine Kataloge/Katalog 2024.XML"}, {JOB_EXPORT_ARTICLES, "/tmp/Out.csv"}},
     true},
    // each occurrence runs once; loading comes before exporting whatever the order given
    {"LoadRunsBeforeExport", {"/out:csv:tab:a.csv", "/in:bmecat:b.xml"},
     {{JOB_LOAD_BMECAT, "b.xml"}, {JOB_EXPORT_ARTICLES, "a.csv"}}, false},
    {"UpperCaseSwitches", {"/IN:BMECAT:/Data/K.XML", "/Out:Csv:Tab:/Data/A.CSV", "/OUT:PMW:/Data/W.pmw", "/AUTO"},
     {{JOB_LOAD_BMECAT, "/Data/K.XML"}, {JOB_SAVE_DOCUMENT, "/Data/W.pmw"}, {JOB_EXPORT_ARTICLES, "/Data/A.CSV"}},
     true},
    // a plain file argument opens first; an absolute path is not taken for a switch
    {"PlainFileArgument", {"/out:csv:tab:x.csv", "/home/u/Katalog.pmw"},
     {{JOB_OPEN_DOCUMENT, "/home/u/Katalog.pmw"}, {JOB_EXPORT_ARTICLES, "x.csv"}}, false},
    // the switch table's order across kinds, command-line order within one
    {"TableOrderThenLineOrder",
     {"/out:csv:verw:r.csv", "/out:csv:tab:2.csv", "/in:qvw:b.qvw", "/out:csv:merk:m.csv", "/out:csv:tab:1.csv",
      "/in:pmw:a.pmw"},
     {{JOB_OPEN_DOCUMENT, "a.pmw"},
      {JOB_OPEN_DOCUMENT, "b.qvw"},
      {JOB_EXPORT_ARTICLES, "2.csv"},
      {JOB_EXPORT_ARTICLES, "1.csv"},
      {JOB_EXPORT_FEATURES, "m.csv"},
      {JOB_EXPORT_REFERENCES, "r.csv"}},
     false},
    // the inert switches keep their place; a switch without a path gives an empty
    // path, and a path given as the next argument is a file to open
    {"InertSwitchesAndMissingPath", {"/out:word:w.doc", "/out:pdf:p.pdf", "/out:csv:data:d.csv", "/in:bmecat:", "k.xml"},
     {{JOB_OPEN_DOCUMENT, "k.xml"},
      {JOB_LOAD_BMECAT, ""},
      {JOB_EXPORT_DATA, "d.csv"},
      {JOB_WORD, "w.doc"},
      {JOB_PDF, "p.pdf"}},
     false},
    {"Nothing", {}, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ThirtyOneJobsAtMostTheRestIsReported) {
    std::string logPath = testenv::MakeTempDir("cap") + "/fehler.log";
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) args.push_back("/out:csv:tab:out" + std::to_string(i) + ".csv");
    args.push_back("/in:bmecat:k.xml");  // runs first, so it is kept
    args.push_back("/out:error:" + logPath);
    BatchErrorLog log;
    testing::internal::CaptureStderr();
    CommandLine cl = ParseCommandLine(args, log);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(log.IsOpen());
    ASSERT_EQ(cl.jobs.size(), size_t(kMaxBatchJobs));
    EXPECT_EQ(cl.jobs[0].type, JOB_LOAD_BMECAT);
    EXPECT_EQ(cl.jobs.back().path, "out29.csv");
    ASSERT_EQ(cl.dropped.size(), 10u);
    EXPECT_EQ(cl.dropped[0], "/out:csv:tab:out30.csv");
    std::string logText = testenv::ReadFile(logPath);
    EXPECT_NE(logText.find("/out:csv:tab:out39.csv"), std::string::npos);
    EXPECT_NE(err.find("/out:csv:tab:out30.csv"), std::string::npos);
    EXPECT_EQ(std::count(logText.begin(), logText.end(), '\n'), 10);
}

class RecordingTarget : public BatchJobTarget {
public:
    std::vector<std::string> calls;
    std::string failOn;  // a path whose job fails
    bool Do(const char* what, const CString& path) {
        calls.push_back(std::string(what) + " " + path.str());
        return path.str() != failOn;
    }
    bool OpenDocument(const CString& p) override { return Do("open", p); }
    bool LoadBmecat(const CString& p) override { return Do("load", p); }
    bool SaveDocument(const CString& p) override { return Do("save", p); }
    bool RunExport(int type, const CString& p) override { return Do(std::to_string(type).c_str(), p); }
};

TEST(CommandLine, RunnerHandsJobsOnAndReportsFailuresInTheLog) {
    std::string dir = testenv::MakeTempDir("run");
    std::string logPath = dir + "/fehler.log";
    testenv::WriteFile(logPath, "from the last run\n");
    BatchErrorLog log;
    CommandLine cl = ParseCommandLine({"/in:bmecat:missing.xml", "/out:csv:tab:a.csv", "/out:csv:merk:m.csv",
                                       "/out:word:w.doc", "/out:error:" + logPath, "/auto"},
                                      log);
    ASSERT_TRUE(log.IsOpen());
    EXPECT_EQ(testenv::ReadFile(logPath), "");  // the log starts empty

    RecordingTarget target;
    target.failOn = "missing.xml";
    BatchRunResult r = RunBatchJobs(cl.jobs, target, log);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"load missing.xml", "16 a.csv", "18 m.csv"}));
    EXPECT_EQ(r.run, 3);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.ExitCode(), 1);
    std::string text = testenv::ReadFile(logPath);
    EXPECT_NE(text.find("/in:bmecat:missing.xml"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    target.failOn.clear();
    EXPECT_EQ(RunBatchJobs(cl.jobs, target, log).ExitCode(), 0);
}

TEST(CommandLine, ALogThatCannotBeCreatedLeavesMessagesOnStandardError) {
    std::string dir = testenv::MakeTempDir("nolog");
    BatchErrorLog log;
    testing::internal::CaptureStderr();
    CommandLine cl = ParseCommandLine({"/out:error:" + dir + "/no/such/folder/log.txt", "/in:bmecat:k.xml"}, log);
    log.WriteLine("\r\n(E:610#3) Zeile 7: \xFC"
                  "berfl\xFCssig");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(cl.errorLogPath, (dir + "/no/such/folder/log.txt").c_str());
    EXPECT_EQ(cl.jobs.size(), 1u);
    EXPECT_NE(err.find("Fehlerprotokoll"), std::string::npos);
    // messages reach standard error as UTF-8 lines
    EXPECT_NE(err.find("(E:610#3) Zeile 7: \xC3\xBC" "berfl\xC3\xBC" "ssig\n"), std::string::npos);
}

}  // namespace

#include "platform/UiServices.h"

namespace {

// A job that asks the user something while it runs.
class AskingTarget : public BatchJobTarget {
public:
    int answer = 0;
    bool OpenDocument(const CString&) override { return true; }
    bool LoadBmecat(const CString&) override {
        answer = Ui().AfxMessageBox("Der Katalog wurde ge\xE4ndert. Verwerfen?", MB_YESNO | MB_DEFBUTTON2);
        return true;
    }
    bool SaveDocument(const CString&) override { return false; }
    bool RunExport(int, const CString&) override { return true; }
};

TEST(BatchSession, AutoModeAnswersForTheUserAndSetsTheExitCode) {
    std::string logPath = testenv::MakeTempDir("auto") + "/log.txt";
    ScopedUi<ScriptedUi> outer;  // what an interactive program has installed
    {
        BatchSession session;
        session.Parse({"/in:bmecat:k.xml", "/out:pmw:w.pmw", "/out:error:" + logPath, "/auto"});
        EXPECT_TRUE(session.CloseAfterJobs());
        AskingTarget target;
        BatchRunResult r = session.Run(target);
        EXPECT_EQ(target.answer, IDNO);  // the default button, nobody asked
        EXPECT_EQ(r.failed, 1);
        EXPECT_EQ(session.ExitCode(), 1);
        EXPECT_TRUE(outer->Calls().empty());
        std::string log = testenv::ReadFile(logPath);
        EXPECT_NE(log.find("Verwerfen?"), std::string::npos);
        EXPECT_NE(log.find("/out:pmw:w.pmw"), std::string::npos);
    }
    // the session gives the services back
    Ui().AfxMessageBox("danach", MB_OK);
    EXPECT_EQ(outer->Calls().size(), 1u);

    // without /auto the program's own services stay and a clean run exits with 0
    BatchSession plain;
    plain.Parse({"/in:bmecat:k.xml"});
    AskingTarget target;
    plain.Run(target);
    EXPECT_EQ(outer->Calls().size(), 2u);
    EXPECT_EQ(plain.ExitCode(), 0);
    EXPECT_FALSE(plain.CloseAfterJobs());
}

}  // namespace
