// Command-line switches, the job table, the batch error log and the job runner.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/CommandLine.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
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
    {"LoadRunsBeforeExport",
     {"/out:csv:tab:a.csv", "/in:bmecat:b.xml"},
     {{JOB_LOAD_BMECAT, "b.xml"}, {JOB_EXPORT_ARTICLES, "a.csv"}},
     false},
    {"UpperCaseSwitches",
     {"/IN:BMECAT:/Data/K.XML", "/Out:Csv:Tab:/Data/A.CSV", "/OUT:PMW:/Data/W.pmw", "/AUTO"},
     {{JOB_LOAD_BMECAT, "/Data/K.XML"}, {JOB_SAVE_DOCUMENT, "/Data/W.pmw"}, {JOB_EXPORT_ARTICLES, "/Data/A.CSV"}},
     true},
    // a plain file argument opens first; an absolute path is not taken for a switch
    {"PlainFileArgument",
     {"/out:csv:tab:x.csv", "/home/u/Katalog.pmw"},
     {{JOB_OPEN_DOCUMENT, "/home/u/Katalog.pmw"}, {JOB_EXPORT_ARTICLES, "x.csv"}},
     false},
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
    {"InertSwitchesAndMissingPath",
     {"/out:word:w.doc", "/out:pdf:p.pdf", "/out:csv:data:d.csv", "/in:bmecat:", "k.xml"},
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
    std::string failOn;        // a path whose job fails
    std::string failOnPrefix;  // paths beginning so fail as well
    bool Do(const char* what, const CString& path) {
        calls.push_back(std::string(what) + " " + path.str());
        if (!failOnPrefix.empty() && path.str().rfind(failOnPrefix, 0) == 0) return false;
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
    CommandLine cl = ParseCommandLine({"/in:bmecat:k.xml", "/out:csv:tab:a.csv", "/out:csv:merk:m.csv",
                                       "/out:word:w.doc", "/out:error:" + logPath, "/auto"},
                                      log);
    ASSERT_TRUE(log.IsOpen());
    EXPECT_EQ(testenv::ReadFile(logPath), "");  // the log starts empty

    RecordingTarget target;
    target.failOn = "a.csv";
    BatchRunResult r = RunBatchJobs(cl.jobs, target, log);
    // a failed export does not stop the jobs after it
    EXPECT_EQ(target.calls, (std::vector<std::string>{"load k.xml", "16 a.csv", "18 m.csv"}));
    EXPECT_EQ(r.run, 3);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.ExitCode(), 1);
    std::string text = testenv::ReadFile(logPath);
    EXPECT_NE(text.find("/out:csv:tab:a.csv"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

    target.failOn.clear();
    EXPECT_EQ(RunBatchJobs(cl.jobs, target, log).ExitCode(), 0);
}

// A load that failed leaves no whole catalogue: no job may write it over the
// user's files. The jobs that write are skipped and count as failed, until a
// later load succeeds.
TEST(CommandLine, NothingIsWrittenAfterAFailedLoad) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> calls;
        int failed;
        bool writesSkipped;
    } cases[] = {
        {"failed load",
         {"/in:bmecat:bad.xml", "/out:pmw:w.pmw", "/out:csv:tab:a.csv", "/out:csv:verw:r.csv"},
         {"load bad.xml"},
         4,
         true},
        {"failed open", {"/in:pmw:bad.pmw", "/out:csv:merk:m.csv"}, {"open bad.pmw"}, 2, true},
        {"a later load succeeds",
         {"/in:pmw:bad.pmw", "/in:bmecat:k.xml", "/out:pmw:w.pmw"},
         {"open bad.pmw", "load k.xml", "save w.pmw"},
         1,
         false},
        {"an earlier load succeeded",
         {"/in:pmw:k.pmw", "/in:bmecat:bad.xml", "/out:pmw:w.pmw"},
         {"open k.pmw", "load bad.xml"},
         2,
         true},
    };
    for (const Case& c : cases) {
        std::string logPath = testenv::MakeTempDir("skip") + "/fehler.log";
        BatchErrorLog log;
        std::vector<std::string> args = c.args;
        args.push_back("/out:error:" + logPath);
        CommandLine cl = ParseCommandLine(args, log);
        RecordingTarget target;
        target.failOnPrefix = "bad";
        BatchRunResult r = RunBatchJobs(cl.jobs, target, log);
        EXPECT_EQ(target.calls, c.calls) << c.name;
        EXPECT_EQ(r.failed, c.failed) << c.name;
        EXPECT_EQ(r.ExitCode(), 1) << c.name;
        std::string text = testenv::ReadFile(logPath);
        for (const std::string& a : c.args) {
            if (a.rfind("/out:", 0) != 0) continue;
            size_t at =
                text.find("FEHLER: Der Auftrag '" + a + "' wird nicht ausgef\xC3\xBChrt, weil der Auftrag '/in:");
            EXPECT_EQ(at != std::string::npos, c.writesSkipped) << c.name << ": " << text;
        }
    }
}

// A job never writes over a file the run reads: an export over the catalogue
// or work file it was made from (by any path to it: a link, a hard link), a
// work file over the catalogue, anything over the ETIM dictionary every load
// reads. Such a job is not run, counts as failed and the log says why; the
// other jobs run. Saving the work file that was opened back to it is saving.
TEST(CommandLine, NoJobWritesOverAFileTheRunReads) {
    const std::string dir = testenv::MakeTempDir("input");
    const std::string xml = dir + "/kat.xml", pmw = dir + "/kat.pmw";
    testenv::WriteFile(xml, "<BMECAT/>");
    testenv::WriteFile(pmw, "work");
    std::filesystem::create_symlink("kat.xml", dir + "/verweis.xml");
    ASSERT_EQ(::link(pmw.c_str(), (dir + "/hart.pmw").c_str()), 0);
    const std::string dictionary = paths::Join(paths::UserFolder(true), "ETIM.mod").str();
    const std::string refused = "' wird nicht ausgef\xC3\xBChrt: sein Ziel ist ";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> calls;  // what ran
        std::string why;                 // the refused job's line in the log; empty: nothing refused
    } cases[] = {
        {"a CSV export over the catalogue",
         {"/in:bmecat:" + xml, "/out:csv:tab:" + xml, "/out:csv:tab:" + dir + "/a.csv"},
         {"load " + xml, "16 " + dir + "/a.csv"},
         "/out:csv:tab:" + xml + refused + "zugleich die Eingabe des Auftrags '/in:bmecat:" + xml + "'"},
        {"a feature export through a link to the catalogue",
         {"/in:bmecat:" + xml, "/out:csv:merk:" + dir + "/verweis.xml"},
         {"load " + xml},
         "/out:csv:merk:" + dir + "/verweis.xml" + refused + "zugleich die Eingabe"},
        {"a reference export over a hard link to the work file",
         {"/in:pmw:" + pmw, "/out:csv:verw:" + dir + "/hart.pmw"},
         {"open " + pmw},
         "/out:csv:verw:" + dir + "/hart.pmw" + refused + "zugleich die Eingabe des Auftrags '/in:pmw:" + pmw + "'"},
        {"a work file over the catalogue",
         {"/in:bmecat:" + xml, "/out:pmw:" + xml},
         {"load " + xml},
         "/out:pmw:" + xml + refused + "zugleich die Eingabe"},
        {"an export over the ETIM dictionary",
         {"/in:bmecat:" + xml, "/out:csv:tab:" + dictionary},
         {"load " + xml},
         "/out:csv:tab:" + dictionary + refused + "das ETIM-W\xC3\xB6rterbuch"},
        {"the work file saved back", {"/in:pmw:" + pmw, "/out:pmw:" + pmw}, {"open " + pmw, "save " + pmw}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string logPath = dir + "/fehler.log";
        BatchErrorLog log;
        std::vector<std::string> args = c.args;
        args.push_back("/out:error:" + logPath);
        CommandLine cl = ParseCommandLine(args, log);
        ASSERT_TRUE(log.IsOpen());
        RecordingTarget target;
        BatchRunResult r = RunBatchJobs(cl.jobs, target, log);
        EXPECT_EQ(target.calls, c.calls);
        EXPECT_EQ(r.ExitCode(), c.why.empty() ? 0 : 1);
        const std::string text = testenv::ReadFile(logPath);
        if (c.why.empty()) EXPECT_EQ(text, "");
        else EXPECT_NE(text.find("FEHLER: Der Auftrag '" + c.why), std::string::npos) << text;
    }

    // the work file named on its own is opened before the jobs: an export over it is refused too
    ScopedUi<ScriptedUi> ui;
    BatchSession session;
    session.Parse({pmw, "/out:csv:tab:" + pmw});
    EXPECT_EQ(session.TakeShellFile(), pmw.c_str());
    RecordingTarget target;
    testing::internal::CaptureStderr();
    session.Run(target);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(session.ExitCode(), 1);
    EXPECT_NE(err.find("/out:csv:tab:" + pmw + refused + "zugleich die Eingabe des Auftrags '" + pmw + "'"),
              std::string::npos)
        << err;
}

TEST(CommandLine, ALogThatCannotBeCreatedLeavesMessagesOnStandardError) {
    std::string dir = testenv::MakeTempDir("nolog");
    BatchErrorLog log;
    testing::internal::CaptureStderr();
    CommandLine cl = ParseCommandLine({"/out:error:" + dir + "/no/such/folder/log.txt", "/in:bmecat:k.xml"}, log);
    log.WriteLine(
        "\r\n(E:610#3) Zeile 7: \xFC"
        "berfl\xFCssig");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(cl.errorLogPath, (dir + "/no/such/folder/log.txt").c_str());
    EXPECT_EQ(cl.jobs.size(), 1u);
    EXPECT_NE(err.find("Fehlerprotokoll"), std::string::npos);
    // messages reach standard error as UTF-8 lines
    EXPECT_NE(err.find("(E:610#3) Zeile 7: \xC3\xBC"
                       "berfl\xC3\xBC"
                       "ssig\n"),
              std::string::npos);
}

// The log is emptied when it is opened: never through a symbolic link (the
// file it points to would lose its contents), never a file the user made
// read-only, and a pipe without a reader does not hold up the run.
TEST(CommandLine, TheErrorLogNeverEmptiesAnotherFile) {
    std::string dir = testenv::MakeTempDir("logs");
    std::string precious = dir + "/wichtig.txt";
    testenv::WriteFile(precious, "Inhalt");
    std::filesystem::create_symlink(precious, dir + "/link.log");
    std::string readOnly = dir + "/nur-lesen.log";
    testenv::WriteFile(readOnly, "Inhalt");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    std::string fifo = dir + "/pipe.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& path : {dir + "/link.log", readOnly, fifo}) {
        BatchErrorLog log;
        testing::internal::CaptureStderr();
        // an open that waited for a reader of the pipe would never return
        ParseCommandLine({"/out:error:" + path}, log);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(log.IsOpen()) << path;
        EXPECT_NE(err.find("kann nicht angelegt werden: "), std::string::npos) << path << ": " << err;
    }
    EXPECT_EQ(testenv::ReadFile(precious), "Inhalt");
    EXPECT_EQ(testenv::ReadFile(readOnly), "Inhalt");
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.log"));

    // a device is written in place
    BatchErrorLog devNull;
    EXPECT_TRUE(devNull.Open("/dev/null"));
}

// With the log on a full disk the messages of the run reach standard error,
// after a line that says why.
TEST(CommandLine, AFullDiskSendsTheLogToStandardError) {
    BatchErrorLog log;
    ASSERT_TRUE(log.Open("/dev/full"));
    testing::internal::CaptureStderr();
    log.WriteLine("\r\nFEHLER: Der Auftrag '/out:pmw:a.pmw' ist fehlgeschlagen.");
    log.WriteLine("zweite Zeile");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("Das Fehlerprotokoll '/dev/full' kann nicht geschrieben werden: Nicht gen\xC3\xBCgend Speicherplatz"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("FEHLER: Der Auftrag '/out:pmw:a.pmw' ist fehlgeschlagen.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("zweite Zeile\n"), std::string::npos) << err;
}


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

// "/out:error:" empties its file when the command line is read, before any
// job runs. A log that is a file the run reads or writes, by whatever path
// (another spelling, a hard link), is refused: nothing is emptied, no job
// runs, and with nobody there standard error and the exit status say why;
// with a user a message box does.
TEST(BatchSession, AnErrorLogThatIsAnInputOrATargetIsRefusedAndNothingRuns) {
    const std::string dir = testenv::MakeTempDir("samelog");
    const std::string xml = dir + "/kat.xml", pmw = dir + "/kat.pmw", csv = dir + "/kat.csv";
    const std::string xmlBytes = "<BMECAT version=\"2005\"/>\n", pmwBytes = "the user's work file";
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    const std::string dictionary = paths::Join(paths::UserFolder(true), "ETIM.mod").str();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string log;
        std::string why = " ist zugleich Eingabe oder Ziel";
    } cases[] = {
        {"the input", {"/in:bmecat:" + xml, "/out:pmw:" + pmw}, xml},
        {"the input by another path", {"/in:bmecat:" + xml}, dir + "/sub/../kat.xml"},
        {"a hard link to the input", {"/in:bmecat:" + xml}, dir + "/hard.xml"},
        {"the work file opened", {"/in:pmw:" + pmw, "/out:csv:tab:" + csv}, pmw},
        {"a plain file argument", {pmw}, pmw},
        {"the target of a failed load", {"/in:bmecat:" + dir + "/fehlt.xml", "/out:pmw:" + pmw}, pmw},
        {"an export not written yet", {"/in:pmw:" + pmw, "/out:csv:merk:" + csv}, dir + "/./kat.csv"},
        // a link that points where the log is to be made: once the log is
        // there, the save would replace it through the link
        {"a target linked to where the log goes", {"/in:pmw:" + pmw, "/out:pmw:" + dir + "/L"}, dir + "/neu.pmw"},
        // every load reads it
        {"the ETIM dictionary", {"/in:pmw:" + pmw}, dictionary, " ist das ETIM-W\xC3\xB6rterbuch"},
    };
    for (bool unattended : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? ", /auto" : ", with a user"));
            testenv::WriteFile(xml, xmlBytes);
            testenv::WriteFile(pmw, pmwBytes);
            testenv::WriteFile(dictionary, "ETIM");
            std::filesystem::remove(dir + "/hard.xml");
            ASSERT_EQ(::link(xml.c_str(), (dir + "/hard.xml").c_str()), 0);
            std::filesystem::remove(dir + "/neu.pmw");
            std::filesystem::remove(dir + "/L");
            std::filesystem::create_symlink("neu.pmw", dir + "/L");
            ScopedUi<ScriptedUi> ui;
            std::vector<std::string> args = c.args;
            args.push_back("/out:error:" + c.log);
            if (unattended) args.push_back("/auto");

            testing::internal::CaptureStderr();
            int exitCode = 0;
            RecordingTarget target;
            {
                BatchSession session;
                session.Parse(args);
                EXPECT_FALSE(session.Log().IsOpen());
                session.Run(target);
                exitCode = session.ExitCode();
            }
            const std::string err = testing::internal::GetCapturedStderr();

            EXPECT_TRUE(target.calls.empty());
            EXPECT_EQ(exitCode, 1);
            EXPECT_EQ(testenv::ReadFile(xml), xmlBytes);
            EXPECT_EQ(testenv::ReadFile(pmw), pmwBytes);
            EXPECT_FALSE(std::filesystem::exists(csv));
            EXPECT_FALSE(std::filesystem::exists(dir + "/neu.pmw"));
            EXPECT_EQ(testenv::ReadFile(dictionary), "ETIM");
            const std::string why = "FEHLER: Das Fehlerprotokoll '" + c.log + "'" + c.why;
            EXPECT_NE(err.find(why), std::string::npos) << err;
            auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
            if (unattended) {
                EXPECT_TRUE(boxes.empty());
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text.Find(cp::Utf8ToAnsi(why)), 0) << boxes[0].text.str();
            }
        }
    }

    std::filesystem::remove(dictionary);  // the other tests load without one

    // a log beside the files is taken, and the jobs run
    BatchSession session;
    session.Parse({"/in:pmw:" + pmw, "/out:word:" + dir + "/log.txt", "/out:error:" + dir + "/log.txt"});
    EXPECT_TRUE(session.Log().IsOpen());
    RecordingTarget target;
    session.Run(target);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"open " + pmw}));
    EXPECT_EQ(session.ExitCode(), 0);
}

}  // namespace
