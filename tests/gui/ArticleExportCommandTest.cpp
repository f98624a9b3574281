// "Artikel exportieren" in the main window: the command from the menu with
// the dialogs answered, and the guard in front of opening the written file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "export/CModulCSV.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

using Kind = ScriptedUi::Kind;

// Splits a file into its CRLF-terminated lines; text after the last CRLF is dropped, so a file
// without a final CRLF loses its last line and an empty file gives no lines.
std::vector<std::string> CsvLines(const std::string& path) {
    std::string text = testenv::ReadFile(path);
    std::vector<std::string> lines;
    // Trace for "a\r\nb\r\n": end=1 pushes "a" and sets at=3, end=4 pushes "b" and sets at=6, then
    // find fails and the loop stops.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

}  // namespace

TEST(ArticleExportCommand, MenuCommandWritesTheCheckedArticlesToTheChosenFile) {
    std::string user = testenv::MakeTempDir("user");
    setenv("PELMORA_USER_DIR", user.c_str(), 1);
    testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n");
    std::string work = testenv::MakeTempDir("work");
    std::string xml = work + "/small.xml";
    // The fixture is copied into its own folder so that the export's proposed folder and the
    // folder remembered afterwards can both be compared with work.
    testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));

    ScopedUi<ScriptedUi> ui;
    int columnDialogs = 0;
    MainWindowParts parts;
    // The column chooser only counts its calls and accepts, so the export runs with whatever
    // columns it starts with; exactly one call is expected.
    parts.services.csvColumns = ([&](CsvColumnChooser&) {
        ++columnDialogs;
        return true;
    });
    parts.realTimers = false;  // the test fires the timers itself
    ASSERT_TRUE(CreateMainWindow({}, parts));
    CMainFrame* frame = parts.frame;
    CQuirvelDoc* doc = parts.doc.get();
    frame->Show();
    Pump();
    std::vector<CString> opened;
    // The opener records the path instead of opening anything and returns 33, the code that
    // OpenExportedFile gives when a file was started.
    doc->SetFileOpener([&](const CString& path) {
        opened.push_back(path);
        return 33;
    });

    // This scripted path is used by the file dialog of ID_LOAD_BMECAT; the one set later is for
    // the export's save dialog.
    ui->ChoosePath(xml.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
    // Every article whose supplier id is S-1 gets one check click in the tree; the expected CSV
    // holds only K-1 and K-2, so after loading the articles are checked and this click unchecks
    // S-1.
    for (CSet* p = doc->Catalogue().Head(); p; p = p->Next())
        if (p->m_product.m_strSupplierPid == "S-1")
            frame->GetTreeView()->OnTreeCheckClick(WxTreeCtrlAdapter::ToId(p->m_hItem));
    // Clearing drops the calls recorded while loading, so the later CallsOf counts cover the
    // export alone.
    ui->Clear();

    // a name with umlauts, as a file dialog hands it over: the file system's bytes
    std::string out = work +
                      "/\xC3\x9C"
                      "bersicht \xC3\xA4.csv";
    ui->ChoosePath(out.c_str());
    // IDYES answers the question asked after writing, whether to start the program for the file
    // now; with it the opener is called once with the written path.
    ui->Answer(IDYES);
    EXPECT_TRUE(frame->QueryCommand(ID_EXPORT_ARTICLES).m_bEnabled);
    ASSERT_TRUE(frame->ExecuteCommand(ID_EXPORT_ARTICLES));

    EXPECT_EQ(columnDialogs, 1);
    std::vector<ScriptedUi::Call> dialogs = ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    // The proposed file name is the loaded file's name with the extension csv, and the filter also
    // offers xlsx.
    EXPECT_EQ(dialogs[0].request.fileName, "small.csv");
    EXPECT_NE(dialogs[0].request.filter.Find("*.xlsx"), -1);

    std::vector<std::string> lines = CsvLines(out);
    ASSERT_EQ(lines.size(), 3u);  // the header, K-1 and K-2; S-1 is not checked
    EXPECT_EQ(lines[1].substr(0, 6), "\"K-1\";");
    EXPECT_EQ(lines[2].substr(0, 6), "\"K-2\";");
    std::vector<ScriptedUi::Call> boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "2 Artikel wurden in die Datei geschrieben.\n\nSoll Excel jetzt automatisch gestartet werden?");
    EXPECT_EQ(opened, std::vector<CString>{out.c_str()});
    CString folder;
    // The folder of the chosen file is stored under dateipfad/excel_speichern in the document's
    // settings file.
    doc->SettingsFile().GetValue("dateipfad", "excel_speichern", folder);
    EXPECT_EQ(folder, work.c_str());
    EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());

    // The frame is closed and its events pumped before the document manager and then the document
    // are released.
    frame->Close(true);
    Pump();
    parts.docManager.reset();
    parts.doc.reset();
}

// Each case passes a path to OpenExportedFile with a starter that returns startWorks; 2 means the
// path is missing or a folder, 31 means no start or a failed one, and 33 a successful start. csv,
// xlsx and txt reach the starter, with the case of the extension ignored; run.sh and noext never
// do.
TEST(ArticleExportCommand, OnlyExportedFilesAreHandedToTheDesktop) {
    std::string dir = testenv::MakeTempDir("open");
    for (const char* name : {"a.csv", "b.XLSX", "c.txt", "run.sh", "noext"}) testenv::WriteFile(dir + "/" + name, "x");
    // A folder whose name ends in .csv must count as not found (2) and never be handed to the
    // starter.
    paths::CreateDirectory((dir + "/folder.csv").c_str());
    struct Case {
        const char* name;
        bool startWorks;
        int answer;
        bool started;
    } cases[] = {
        {"a.csv", true, 33, true},       {"b.XLSX", true, 33, true},
        {"c.txt", false, 31, true},  // no viewer could be started
        {"missing.csv", true, 2, false}, {"folder.csv", true, 2, false},
        {"run.sh", true, 31, false},     {"noext", true, 31, false},
    };
    for (const Case& c : cases) {
        CString path = (dir + "/" + c.name).c_str();
        std::vector<CString> started;
        int answer = docrules::OpenExportedFile(path, [&](const CString& p) {
            started.push_back(p);
            return c.startWorks;
        });
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(started, c.started ? std::vector<CString>{path} : std::vector<CString>{}) << c.name;
    }
}
