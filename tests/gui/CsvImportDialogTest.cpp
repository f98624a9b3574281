// The CSV import's mapping dialog on a display, and the service command
// "ETIM Datemodell" reached through the menu bar.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgModulCsvImport.h"
#include "dialogs/DialogUiServices.h"
#include "document/CQuirvelDoc.h"
#include "document/MenuTables.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnMapper.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/ColumnDialogTest.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CViewBaum.h"

namespace {

using Kind = ScriptedUi::Kind;
using coldlgtest::Click;
using coldlgtest::Pump;
using coldlgtest::Rows;
using coldlgtest::ShowAndWait;

// The fields of the ETIM tables with the headings of a file read into them.
struct Mapping {
    // Declared before the mapper on purpose: members are built in declaration order, so csv exists
    // by the time mapper is built from it.
    CModulCSVImport csv;
    CsvColumnMapper mapper{csv};
    // Each field becomes a column, and the headings go into the m_strValue of the columns in
    // order; surplus headings get new columns with empty names. For example, {"TEXT", "ID",
    // "Bemerkung"} over {"ID", "TEXT"} makes three columns, the third shown as "[] <--
    // [Bemerkung]".
    explicit Mapping(std::initializer_list<const char*> headings,
                     std::initializer_list<const char*> fields = {"ID", "TEXT"}) {
        csv.Reset();
        for (const char* f : fields) csv.AddColumn(f, "", 1);
        int i = 0;
        for (const char* h : headings) {
            // Adds a nameless column only when the headings outrun the fields, so i never indexes
            // past the column count.
            if (i >= csv.GetColumnCount()) csv.AddColumn("", "", 1);
            csv.GetColumn(i++)->m_strValue = h;
        }
    }
};

TEST(CsvImportDialog, ShowsOneLinePerFieldWithTheControlsOfTheDialog) {
    Mapping m({"TEXT", "ID", "Bemerkung"});
    m.csv.GetColumn(1)->m_bSelected = 0;
    m.csv.GetColumn(0)->m_nPosition = 5;  // outside the columns: the identity comes back
    m.mapper.m_options.separator = 1;
    CDlgModulCsvImport dlg(nullptr, m.mapper);
    EXPECT_EQ(dlg.GetTitle(), "Auswahl und Zuordnung der Daten:");
    // Each line reads "[field] <-- [heading]", with a trailing "-" when the column is unchecked:
    // column 1 has m_bSelected 0, so its line ends in "-".
    EXPECT_EQ(Rows(dlg), "[ID] <-- [TEXT] [TEXT] <-- [ID]- [] <-- [Bemerkung]");
    EXPECT_EQ(dlg.SelectedRow(), 0);
    EXPECT_EQ(dlg.FieldTree()->GetId(), 1000);
    EXPECT_EQ(dynamic_cast<wxButton*>(dlg.FindWindow(1120))->GetLabel(), "automatisch zuordnen");
    EXPECT_EQ(dynamic_cast<wxButton*>(dlg.FindWindow(wxID_OK))->GetLabel(), "IMPORT");
    // separator and quoting take part in the exchange but are not shown
    EXPECT_FALSE(dlg.SeparatorList()->IsShown());
    EXPECT_FALSE(dlg.QuoteCheck()->IsShown());
    // The separator set on the mapper's options still reaches the hidden choice, so it survives
    // the exchange.
    EXPECT_EQ(dlg.SeparatorList()->GetSelection(), 1);
    // no column groups: the type tree and its label are hidden
    EXPECT_FALSE(dlg.TypeTree()->IsShown());
    EXPECT_FALSE(dlg.TypeLabel()->IsShown());
}

TEST(CsvImportDialog, ButtonsSwapHeadingsAndSetCheckMarks) {
    Mapping m({"TEXT", "ID", "Bemerkung"});
    CDlgModulCsvImport dlg(nullptr, m.mapper);
    Click(&dlg, 1002);  // "hoch" on the first line: nothing
    EXPECT_EQ(Rows(dlg), "[ID] <-- [TEXT] [TEXT] <-- [ID] [] <-- [Bemerkung]");
    Click(&dlg, 1003);  // "runter": the heading moves down and the selection with it
    EXPECT_EQ(Rows(dlg), "[ID] <-- [ID] [TEXT] <-- [TEXT] [] <-- [Bemerkung]");
    EXPECT_EQ(dlg.SelectedRow(), 1);
    dlg.SelectRow(2);
    Click(&dlg, 1003);  // "runter" on the last line: nothing
    EXPECT_EQ(dlg.SelectedRow(), 2);
    Click(&dlg, 1002);
    EXPECT_EQ(Rows(dlg), "[ID] <-- [ID] [TEXT] <-- [Bemerkung] [] <-- [TEXT]");
    // Matching headings to field names restores ID and TEXT, and Bemerkung lands on the nameless
    // field.
    Click(&dlg, 1120);  // "automatisch zuordnen"
    EXPECT_EQ(Rows(dlg), "[ID] <-- [ID] [TEXT] <-- [TEXT] [] <-- [Bemerkung]");
    Click(&dlg, 1234);  // "keine"
    EXPECT_EQ(Rows(dlg), "[ID] <-- [ID]- [TEXT] <-- [TEXT]- [] <-- [Bemerkung]-");
    EXPECT_EQ(m.csv.GetColumn(1)->m_bSelected, 0);
    // Every line was unchecked, so inverting checks them all again.
    Click(&dlg, 1235);  // "invertieren"
    EXPECT_EQ(m.csv.GetColumn(1)->m_bSelected, 1);
    coldlgtest::ClickStateIcon(dlg.FieldTree(), dlg.Rows()[0]);
    EXPECT_EQ(Rows(dlg), "[ID] <-- [ID]- [TEXT] <-- [TEXT] [] <-- [Bemerkung]");
}

// Dragging the third line onto the first with the mouse swaps their headings.
TEST(CsvImportDialog, DraggingALineOntoAnotherSwapsTheirHeadings) {
    // Lowercase headings over uppercase fields make a swap visible in every line.
    Mapping m({"a", "b", "c"}, {"A", "B", "C"});
    CDlgModulCsvImport dlg(nullptr, m.mapper);
    // The simulated mouse sends real input events, so the dialog must be on screen before any
    // positions are taken.
    ShowAndWait(dlg);
    wxTreeCtrl* tree = dlg.FieldTree();
    wxRect from, to;
    ASSERT_TRUE(tree->GetBoundingRect(dlg.Rows()[2], from, true));
    ASSERT_TRUE(tree->GetBoundingRect(dlg.Rows()[0], to, true));
    wxUIActionSimulator sim;
    // Yields five times with a 10 ms sleep between, so the toolkit handles each injected event
    // before the next one comes.
    auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    };
    wxPoint start(from.x + from.width / 2, from.y + from.height / 2);
    wxPoint end(to.x + to.width / 2, to.y + to.height / 2);
    sim.MouseMove(tree->ClientToScreen(start));
    settle();
    sim.MouseDown();
    settle();
    // Moves in eight equal steps of (end - start) / 8 while the button is held, so the tree
    // receives a run of motion events instead of one jump.
    for (int step = 1; step <= 8; ++step) {
        sim.MouseMove(tree->ClientToScreen(start + (end - start) * step / 8));
        settle();
    }
    sim.MouseUp();
    settle();
    EXPECT_EQ(Rows(dlg), "[A] <-- [c] [B] <-- [b] [C] <-- [a]");
    EXPECT_EQ(dlg.SelectedRow(), 0);
    dlg.Hide();
}

// The dialog opens with the focus in the list of fields; Return presses "IMPORT".
TEST(CsvImportDialog, ReturnInTheListPressesImport) {
    Mapping m({"ID", "TEXT"});
    CDlgModulCsvImport dlg(nullptr, m.mapper);
    ShowAndWait(dlg);
    EXPECT_TRUE(coldlgtest::ReturnAsOpened(dlg));
    dlg.Hide();
}

TEST(CsvImportDialog, LoadedProfileRebuildsTheLines) {
    ScopedUi<ScriptedUi> ui;
    std::string prf = testenv::MakeTempDir("prf") + "/zuordnung.prf";
    // Separator 3; ID at position 1 and checked; TEXT at position 0 and unchecked. Loading it
    // gives ID the heading TEXT and marks the TEXT line "-".
    testenv::WriteFile(prf,
                       "[csv_in]\r\nTrennzeichen=3\r\nPos.: ID=1\r\nSel.: ID=1\r\nPos.: TEXT=0\r\nSel.: TEXT=0\r\n");
    Mapping m({"ID", "TEXT"});
    CDlgModulCsvImport dlg(nullptr, m.mapper);
    // Queues the path that the scripted file dialog hands back on its next request.
    ui->ChoosePath(prf.c_str());
    Click(&dlg, 1259);  // "laden"
    EXPECT_EQ(Rows(dlg), "[ID] <-- [TEXT] [TEXT] <-- [ID]-");
    EXPECT_EQ(dlg.SeparatorList()->GetSelection(), 3);
    // "speichern" writes section "csv_in" of the chosen file
    std::string saved = testenv::MakeTempDir("prf") + "/neu.prf";
    ui->ChoosePath(saved.c_str());
    Click(&dlg, 1258);
    // The saved file holds the ID entry from the loaded profile, so "speichern" writes the current
    // mapping.
    EXPECT_NE(testenv::ReadFile(saved).find("Pos.: ID=1"), std::string::npos);
}

// ImportDialog shows the dialog the program hands the document; its IMPORT takes the options.
TEST(CsvImportDialog, InstalledForTheEngine) {
    // The heading line lists TEXT before ID, the reverse of the field order below.
    std::string path = testenv::MakeTempDir("csv") + "/ETIM UNIT.csv";
    testenv::WriteFile(path, "TEXT;ID\r\nMeter;EU000001\r\n");
    // Built with the program's mapping dialog runner, so ImportDialog shows the real dialog.
    CModulCSVImport csv(DialogDocumentServices().csvMapping);
    csv.Reset();
    csv.AddColumn("ID", "", 1);
    csv.AddColumn("TEXT", "", 1);
    ASSERT_TRUE(csv.OpenImport(path.c_str()));
    ASSERT_TRUE(csv.OpenCsvFile(path.c_str()));
    std::string seen;
    // ImportDialog blocks in its modal loop, so the dialog is driven from a queued call: it finds
    // the modal import dialog among the top-level windows, records its lines, assigns
    // automatically and presses IMPORT.
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<CDlgModulCsvImport*>(w);
            if (dlg && dlg->IsModal()) {
                seen = Rows(*dlg);
                Click(dlg, 1120);
                Click(dlg, wxID_OK);
            }
        }
    });
    ASSERT_TRUE(csv.ImportDialog("csv_import_gui.ini", "Import", TRUE));
    // Before auto-assignment the headings sit in file order, so ID is fed by TEXT and TEXT by ID.
    EXPECT_EQ(seen, "[ID] <-- [TEXT] [TEXT] <-- [ID]");
    csv.ClearValues();
    // Reads the data line after the heading line; EU000001 under ID shows that the automatic
    // assignment reached the import.
    csv.ReadRecord();
    CString id;
    csv.GetValue("ID", &id, nullptr, "");
    EXPECT_EQ(id, "EU000001");
    csv.Close();
}

// ---- the service command through the menu bar ------------------------------------------------

class EtimMenu : public ::testing::Test {
protected:
    // Points the per-user folder at a fresh directory, so Pelmora.ini and ETIM.mod are written
    // there and not in a real profile.
    void SetUp() override {
        user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        work = testenv::MakeTempDir("work");
    }
    // Writes the settings before the window is created; "1234" stands in as a service value that
    // is not kServiceAccessCode.
    void Start(bool serviceCode) {
        testenv::WriteFile(user + "/Pelmora.ini", std::string("[einstellungen]\r\nerster_start=0\r\nservice=") +
                                                      (serviceCode ? std::to_string(kServiceAccessCode) : "1234") +
                                                      "\r\n");
        // With the timers off, the trimming step has to be called by hand below.
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        frame->Show();
        Pump();
        frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);  // trims the menu
    }
    // frame stays null if Start was never reached, and then there is no window to close. The
    // pumping lets the close take effect before the document manager and the document are
    // released, in that order.
    void TearDown() override {
        if (frame) {
            frame->Close(true);
            Pump();
        }
        parts.docManager.reset();
        parts.doc.reset();
    }
    // The menu bar holds toolkit IDs, so the command ID is converted first; wxMenuBar::FindItem
    // returns null when the entry was trimmed away.
    wxMenuItem* EtimItem() { return frame->GetMenuBar()->FindItem(menus::ToToolkitId(ID_ETIM_BUILDER)); }
    // Sends the event as if the entry were picked, with the menu bar as its source, and then pumps
    // so that the command runs to its end.
    void ChooseFromMenu(int id) {
        wxCommandEvent e(wxEVT_MENU, menus::ToToolkitId(id));
        e.SetEventObject(frame->GetMenuBar());
        frame->GetEventHandler()->ProcessEvent(e);
        Pump();
    }
    std::string Table(const char* name, const std::string& bytes) {
        std::string path = work + "/" + name;
        testenv::WriteFile(path, bytes);
        return path;
    }

    std::string user, work;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
};

TEST_F(EtimMenu, EntryIsHiddenWithoutTheServiceCode) {
    Start(false);
    EXPECT_EQ(EtimItem(), nullptr);
}

// With the service code the entry is there; the tables chosen through it
// become ETIM.mod in the per-user folder, and the next catalogue load shows
// the German texts.
TEST_F(EtimMenu, BuildsTheDictionaryThatTheNextLoadUses) {
    ScopedUi<ScriptedUi> ui;
    Start(true);
    wxMenuItem* item = EtimItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "ETIM Datemodell");

    // Replaces the mapping dialog with automatic assignment, so no window has to be answered for
    // each table.
    doc->Services().csvMapping = [](CsvColumnMapper& m) {
        m.AutoAssign();  // the tables name their columns the other way round
        return true;
    };
    // The paths are queued in the order the command asks for tables: unit, feature, values
    // (cancelled with an empty path), group, class.
    ui->ChoosePath(Table("ETIM UNIT.csv", "TEXT;ID\nAmpere;EU570022\n").c_str());
    ui->ChoosePath(Table("ETIM FEATURE.csv", "TEXT;ID\nFarbe;EF000007\nNennstrom;EF000040\n").c_str());
    ui->ChoosePath("");  // values: cancelled
    ui->ChoosePath(Table("ETIM GROUP.csv", "TEXT;ID\nSchalter;EG000017\n").c_str());
    ui->ChoosePath(Table("ETIM CLASS.csv", "TEXT;ID\nWippschalter;EC000029\n").c_str());
    ChooseFromMenu(ID_ETIM_BUILDER);
    std::string mod = user + "/ETIM.mod";
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, CString("'") + mod.c_str() + "' ETIM Merkmal Datei wurde gespeichert.");
    // The dictionary path the next load uses is the file just reported as saved.
    EXPECT_EQ(EtimDictionary::DictionaryPath(), mod.c_str());

    std::string xml = work + "/katalog.xml";
    testenv::WriteFile(xml, testenv::ReadFile(std::string(TEST_SOURCE_DIR) + "/reader/fixtures/catalog_12.xml"));
    ui->ChoosePath(xml.c_str());
    ChooseFromMenu(ID_LOAD_BMECAT);
    bool seen = false;
    // Looks for articles whose first feature block names the group "Wippschalter"; their first two
    // feature names must be the texts from the FEATURE table.
    for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
        if (p->m_nType != NODE_ARTICLE || p->m_product.m_features.m_nCount == 0) continue;
        C_BME_Product_Features* block = p->m_product.m_features.GetAt(0);
        if (!block || block->m_strReferenceFeatureGroupId != "Wippschalter") continue;
        seen = true;
        EXPECT_EQ(block->m_featureList.GetAt(0)->m_strFName, "Farbe");
        EXPECT_EQ(block->m_featureList.GetAt(1)->m_strFName, "Nennstrom");
    }
    // Guards against the loop matching nothing, in which case the expectations inside it would
    // never run.
    EXPECT_TRUE(seen);
}

}  // namespace
