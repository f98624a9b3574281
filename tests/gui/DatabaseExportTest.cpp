// The database export on a display: dialog 225 with its controls, and the
// two commands issued through the main window's command routing (no menu,
// toolbar button or key carries them).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgModulMdbExport.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "export/CModulMDB.h"
#include "export/MdbExportChooser.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/ColumnDialogTest.h"
#include "support/DbTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewBaum.h"
#include "views/WxTreeCtrlAdapter.h"

namespace {

using Kind = ScriptedUi::Kind;
using coldlgtest::Click;
using coldlgtest::Pump;

std::string Rows(CDlgModulMdbExport& dlg) { return coldlgtest::Rows(dlg, " | ", " -"); }

}  // namespace

TEST(DatabaseExportDialog, ControlsFollowTheChooser) {
    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    chooser.m_nType = 2;
    chooser.InitDialog();
    CDlgModulMdbExport dlg(nullptr, chooser);
    EXPECT_EQ(dlg.GetTitle(), "Ausgabe: Auswahl der Datenbank");
    ASSERT_EQ(dlg.TypeList()->GetCount(), 4u);
    EXPECT_EQ(dlg.TypeList()->GetString(3), "(eigene Initialisierung)");
    EXPECT_EQ(dlg.TypeList()->GetSelection(), 2);
    EXPECT_EQ(dlg.InitEdit()->GetValue(), "Driver=Oracle;\nDBQ=localhost:1521/ORCL;\nUID=...;\nPWD=...;");
    EXPECT_FALSE(dlg.TypeTree()->IsShown());  // the export has no column groups
    EXPECT_EQ(Rows(dlg),
              "IDX -> IDX | Artikelnummer -> Artikelnummer | Kurztext -> Kurztext | Langtext -> Langtext | EAN -> EAN");
    EXPECT_EQ(dlg.NewNameEdit()->GetValue(), "IDX");

    // another type proposes its connection string
    dlg.TypeList()->SetSelection(1);
    wxCommandEvent choice(wxEVT_CHOICE, dlg.TypeList()->GetId());
    choice.SetInt(1);
    dlg.TypeList()->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(dlg.InitEdit()->GetValue(),
              "DRIVER={MariaDB Unicode};\nSERVER=localhost;\nUSER=root;\nOPTION=3;\nDATABASE=");

    // a line selected and renamed: the line and the column follow
    dlg.FieldTree()->SelectItem(dlg.Rows()[1]);
    EXPECT_EQ(dlg.NewNameEdit()->GetValue(), "Artikelnummer");
    dlg.NewNameEdit()->SetValue("Art-Nr");
    EXPECT_EQ(dlg.FieldTree()->GetItemText(dlg.Rows()[1]), "Artikelnummer -> Art-Nr");
    EXPECT_EQ(m.GetColumn(1)->m_strDbName, "Art-Nr");

    // the check box of a line, and the selection buttons
    coldlgtest::ClickStateIcon(dlg.FieldTree(), dlg.Rows()[0]);
    EXPECT_EQ(m.GetColumn(0)->m_bSelected, 0);
    Click(&dlg, 1235);  // "invertieren"
    EXPECT_EQ(
        Rows(dlg),
        "IDX -> IDX | Artikelnummer -> Art-Nr - | Kurztext -> Kurztext - | Langtext -> Langtext - | EAN -> EAN -");
    Click(&dlg, 1233);  // "alle"
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.GetColumn(i)->m_bSelected, 1);

    // "EXPORT" without a table name: a message, the dialog stays open
    {
        ScopedUi<ScriptedUi> ui;
        dlg.TableEdit()->SetValue("");
        Click(&dlg, wxID_OK);
        EXPECT_EQ(dlg.GetReturnCode(), 0);
        ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
        EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text, "Bitte geben Sie einen Tabellennamen an.");
    }

    // "EXPORT" takes the controls
    dlg.InitEdit()->SetValue("DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager");
    dlg.TableEdit()->SetValue("Katalog");
    dlg.DropCheck()->SetValue(true);
    Click(&dlg, wxID_OK);
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    EXPECT_EQ(chooser.m_nType, 1);
    EXPECT_EQ(chooser.m_strInit, "DRIVER={MariaDB Unicode};SERVER=db;DATABASE=lager");
    EXPECT_EQ(chooser.m_strTable, "Katalog");
    EXPECT_EQ(chooser.m_bDropTable, 1);
    EXPECT_EQ(chooser.m_bUpdate, 0);

    // with a database file the list holds SQLite alone
    MdbExportChooser fileChooser(m.m_columns, m.m_groups, "/tmp/k.sqlite");
    fileChooser.InitDialog();
    CDlgModulMdbExport fileDlg(nullptr, fileChooser);
    ASSERT_EQ(fileDlg.TypeList()->GetCount(), 1u);
    EXPECT_EQ(fileDlg.TypeList()->GetString(0), "SQLite");
    EXPECT_EQ(fileDlg.InitEdit()->GetValue(), "Driver=SQLite3;\nDatabase=/tmp/k.sqlite");
    // a file name outside Windows-1252 by its own name, kept so when taken back
    MdbExportChooser omegaChooser(m.m_columns, m.m_groups, "/tmp/\xCE\xA9-Preise.sqlite");
    omegaChooser.InitDialog();
    CDlgModulMdbExport omegaDlg(nullptr, omegaChooser);
    EXPECT_EQ(omegaDlg.InitEdit()->GetValue(), wxString::FromUTF8("Driver=SQLite3;\nDatabase=/tmp/Ω-Preise.sqlite"));
    omegaDlg.InitEdit()->AppendText(";Timeout=5000");
    EXPECT_EQ(omegaChooser.m_strInit, "Driver=SQLite3;Database=/tmp/?-Preise.sqlite;Timeout=5000");
}

// A connection string can carry entries that run as it connects: the user
// sees every entry of it, not only its start.
TEST(DatabaseExportDialog, TheConnectionStringIsShownWhole) {
    CModulMDB m;
    AddArticleDbColumns(m);
    MdbExportChooser chooser(m.m_columns, m.m_groups, "");
    chooser.m_nType = 1;
    const CString typed =
        "DRIVER={MariaDB Unicode};SERVER=datenbank.lager.example.org;PORT=3306;USER=einkauf;OPTION=3;"
        "DATABASE=artikelstamm_2024;CHARSET=utf8mb4;READ_TIMEOUT=30;SSLCA=/etc/ssl/certs/lager-ca.pem;"
        "INITSTMT=DELETE FROM artikelstamm_2024.preise_alt";
    chooser.m_strInit = typed;
    chooser.m_strTable = "Artikel";
    chooser.InitDialog();
    CDlgModulMdbExport dlg(nullptr, chooser);
    coldlgtest::ShowAndWait(dlg);
    Pump();
    wxTextCtrl* edit = dlg.InitEdit();
    // one entry a line
    EXPECT_EQ(edit->GetNumberOfLines(), 10);
    EXPECT_EQ(edit->GetLineText(9), "INITSTMT=DELETE FROM artikelstamm_2024.preise_alt");
    // its first and its last character lie inside the edit
    const wxRect inside(edit->GetClientSize());
    for (long at : {0L, edit->GetLastPosition()}) {
        wxPoint p = edit->PositionToCoords(at);
        EXPECT_TRUE(inside.Contains(p) && inside.Contains(p + wxPoint(0, edit->GetCharHeight() - 1)))
            << at << ": " << p.x << "," << p.y << " in " << inside.width << "x" << inside.height;
    }

    // Return in it confirms the dialog, as in a one-line edit
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    EXPECT_EQ(chooser.m_strInit, typed);
}

TEST(DatabaseExportCommand, BothCommandsWriteTheCheckedArticles) {
    std::string user = UseFreshUserFolder(true);
    testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n");
    std::string work = testenv::MakeTempDir("work");
    std::string xml = work + "/small.xml";
    testenv::WriteFile(xml, testenv::ReadFile(std::string(TEST_SOURCE_DIR) + "/gui/fixtures/small.xml"));

    // no menu entry, toolbar button or key issues the commands
    for (int id : {int(ID_EXPORT_DATABASE_FILE), int(ID_EXPORT_DATABASE_SERVER)}) {
        EXPECT_EQ(menus::FindMenuItem(id), nullptr) << id;
        EXPECT_EQ(menus::ToolImageIndex(id), -1) << id;
        for (const menus::AccelDef& a : menus::Accelerators()) EXPECT_NE(a.id, id);
    }

    ScopedUi<ScriptedUi> ui;
    std::vector<CString> dialogs;
    std::string own = work + "/server.sqlite";
    MainWindowParts parts;
    parts.services.databaseColumns = ([&](MdbExportChooser& chooser) {
        dialogs.push_back(chooser.m_strInit);
        if (!chooser.HasFile()) {
            chooser.ChangeType(3);  // "(eigene Initialisierung)"
            chooser.m_strInit = ("Driver=SQLite3;Database=" + own).c_str();
        }
        return true;
    });
    parts.realTimers = false;  // the test fires the timers itself
    ASSERT_TRUE(CreateMainWindow({}, parts));
    CMainFrame* frame = parts.frame;
    CQuirvelDoc* doc = parts.doc.get();
    frame->Show();
    Pump();

    ui->ChoosePath(xml.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
    for (CSet* p = doc->Catalogue().Head(); p; p = p->Next())
        if (p->m_product.m_strSupplierPid == "S-1")
            frame->GetTreeView()->OnTreeCheckClick(WxTreeCtrlAdapter::ToId(p->m_hItem));
    ui->Clear();

    std::string file = work + "/small.sqlite";
    ui->ChoosePath(file.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_EXPORT_DATABASE_FILE));
    ASSERT_TRUE(frame->ExecuteCommand(ID_EXPORT_DATABASE_SERVER));

    std::vector<ScriptedUi::Call> saves = ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);  // the server command asks for no file
    EXPECT_EQ(saves[0].request.fileName, "small.sqlite");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0], ("Driver=SQLite3;Database=" + file).c_str());
    for (const std::string& db : {file, own})
        EXPECT_EQ(SqliteQuery(db, "SELECT IDX, Artikelnummer, Kurztext FROM Artikel ORDER BY IDX"),
                  "1|K-1|Kabel grau\n2|K-2|Kabel schwarz\n")
            << db;
    CString folder;
    doc->SettingsFile().GetValue("dateipfad", "db_speichern", folder);
    EXPECT_EQ(folder, work.c_str());
    EXPECT_TRUE(ui->CallsOf(Kind::MessageBox).empty());
    EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());

    frame->Close(true);
    Pump();
    parts.docManager.reset();
    parts.doc.reset();
}
