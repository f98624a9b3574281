// The CSV export dialog on a display: trees, check boxes, buttons, profiles.

#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "dialogs/CDlgModulCsvExport.h"
#include "dialogs/DialogUiServices.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnChooser.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/ColumnDialogTest.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using coldlgtest::Click;
using coldlgtest::ClickStateIcon;
using coldlgtest::Rows;

struct Engine {
    CModulCSV csv;
    explicit Engine(std::initializer_list<const char*> names, std::initializer_list<const char*> groups = {},
                    CModulCSV::DialogRunner dialog = CModulCSV::DialogRunner())
        : csv(std::move(dialog)) {
        csv.Reset();
        for (const char* n : names) csv.AddColumn(n, "", 1);
        for (const char* g : groups) csv.AddGroup(g);
    }
};

TEST(CsvExportDialog, ShowsTheColumnsInPositionOrder) {
    Engine e({"Artikelnummer", "Kurztext", "Preis"});
    e.csv.GetColumn(0)->m_nPosition = 2;
    e.csv.GetColumn(2)->m_nPosition = 0;
    e.csv.GetColumn(1)->m_bSelected = 0;
    e.csv.GetColumn(1)->m_strTitle = "Text";  // the tree shows names, not titles
    CsvColumnChooser chooser(e.csv);
    CDlgModulCsvExport dlg(nullptr, chooser);
    EXPECT_EQ(dlg.GetTitle(), "Auswahl und Position der Daten:");
    EXPECT_EQ(Rows(dlg), "Preis Kurztext- Artikelnummer");
    EXPECT_EQ(dlg.SelectedRow(), 0);
    // no column groups: the type tree and its label are hidden
    EXPECT_FALSE(dlg.TypeTree()->IsShown());
    EXPECT_FALSE(dlg.TypeLabel()->IsShown());
    EXPECT_EQ(dlg.SeparatorList()->GetCount(), 4u);
    EXPECT_EQ(dlg.SeparatorList()->GetString(2), "TAB (Tabulator)");

    Engine withGroups({"A"}, {"Typ 1"});
    CsvColumnChooser c2(withGroups.csv);
    CDlgModulCsvExport dlg2(nullptr, c2);
    EXPECT_TRUE(dlg2.TypeTree()->IsShown());
    ClickStateIcon(dlg2.TypeTree(), dlg2.TypeTree()->GetFirstVisibleItem());
    EXPECT_EQ(c2.Group(0).m_bSelected, 0);
}

TEST(CsvExportDialog, CheckBoxesButtonsAndOK) {
    Engine e({"A", "B", "C", "D"});
    CsvColumnChooser chooser(e.csv);
    chooser.m_options.separator = 1;
    CDlgModulCsvExport dlg(nullptr, chooser);
    EXPECT_EQ(dlg.SeparatorList()->GetSelection(), 1);
    EXPECT_TRUE(dlg.QuoteCheck()->GetValue());

    ClickStateIcon(dlg.FieldTree(), dlg.Rows()[1]);
    EXPECT_EQ(Rows(dlg), "A B- C D");
    EXPECT_EQ(e.csv.GetColumn(1)->m_bSelected, 0);

    // "hoch" on the first row and "runter" on the last change nothing; nor does
    // either without a selection
    dlg.SelectRow(0);
    Click(&dlg, 1002);
    dlg.SelectRow(3);
    Click(&dlg, 1003);
    dlg.SelectRow(-1);
    Click(&dlg, 1002);
    EXPECT_EQ(Rows(dlg), "A B- C D");

    // D twice up and once down
    dlg.SelectRow(3);
    Click(&dlg, 1002);
    Click(&dlg, 1002);
    Click(&dlg, 1003);
    EXPECT_EQ(Rows(dlg), "A B- D C");
    EXPECT_EQ(dlg.SelectedRow(), 2);
    EXPECT_EQ(e.csv.GetColumn(3)->m_nPosition, 2);

    Click(&dlg, 1235);  // invertieren
    EXPECT_EQ(Rows(dlg), "A- B D- C-");
    Click(&dlg, 1233);  // alle
    EXPECT_EQ(Rows(dlg), "A B D C");
    Click(&dlg, 1234);  // keine
    EXPECT_EQ(Rows(dlg), "A- B- D- C-");

    dlg.SeparatorList()->SetSelection(2);
    dlg.QuoteCheck()->SetValue(false);
    dlg.NoWrapCheck()->SetValue(true);
    Click(&dlg, wxID_OK);
    EXPECT_EQ(chooser.m_options.separator, 2);
    EXPECT_EQ(chooser.m_options.quote, 0);
    EXPECT_EQ(chooser.m_options.noWrap, 1);
}

TEST(CsvExportDialog, ProfileButtons) {
    ScopedUi<ScriptedUi> ui;
    std::string file = testenv::MakeTempDir("prf") + "/spalten.prf";
    Engine e({"A", "B", "C"});
    CsvColumnChooser chooser(e.csv);
    CDlgModulCsvExport dlg(nullptr, chooser);
    dlg.SelectRow(2);
    Click(&dlg, 1002);
    ClickStateIcon(dlg.FieldTree(), dlg.Rows()[0]);
    dlg.SeparatorList()->SetSelection(3);
    ui->ChoosePath(file.c_str());
    Click(&dlg, 1258);  // speichern: the controls' options go into the file
    auto saves = ui->CallsOf(ScriptedUi::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].request.defaultExt, "prf");
    EXPECT_EQ(saves[0].request.filter, "Profil Dateien (*.prf)|*.prf|Alle Dateien (*.*)|*.*||");

    Engine other({"A", "B", "C"});
    CsvColumnChooser c2(other.csv);
    CDlgModulCsvExport dlg2(nullptr, c2);
    ui->ChoosePath(file.c_str());
    Click(&dlg2, 1259);  // laden: the trees are rebuilt
    EXPECT_EQ(Rows(dlg2), "A- C B");
    EXPECT_EQ(dlg2.SeparatorList()->GetSelection(), 3);
    auto opens = ui->CallsOf(ScriptedUi::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].request.folder, CsvColumnChooser::ProfileFolder());
    EXPECT_EQ(CsvColumnChooser::ProfileFolder().str(), file.substr(0, file.rfind('/')));
}

// A click on the check box toggles it; a click on the text only selects the row.
TEST(CsvExportDialog, OnlyAClickOnTheBoxToggles) {
    Engine e({"Artikelnummer", "Kurztext"});
    CsvColumnChooser chooser(e.csv);
    CDlgModulCsvExport dlg(nullptr, chooser);
    coldlgtest::ShowAndWait(dlg);
    wxTreeCtrl* tree = dlg.FieldTree();
    wxRect text;
    ASSERT_TRUE(tree->GetBoundingRect(dlg.Rows()[1], text, true));
    wxUIActionSimulator sim;
    auto clickAt = [&](wxPoint p) {
        sim.MouseMove(tree->ClientToScreen(p));
        wxYield();
        sim.MouseClick();
        for (int i = 0; i < 10; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    };
    clickAt(wxPoint(text.x + text.width / 2, text.y + text.height / 2));
    EXPECT_EQ(dlg.SelectedRow(), 1);
    EXPECT_EQ(Rows(dlg), "Artikelnummer Kurztext");
    int icon = dlg.FieldTree()->GetStateImageList()->GetSize().GetWidth();
    clickAt(wxPoint(text.x - icon / 2 - 2, text.y + text.height / 2));
    EXPECT_EQ(Rows(dlg), "Artikelnummer Kurztext-");
    dlg.Hide();
}

// The dialog opens with the focus in the column list, and Return there
// presses "EXPORT", the default button (it used to press "hoch").
TEST(CsvExportDialog, ReturnInTheColumnListPressesExport) {
    Engine e({"Artikelnummer", "Kurztext"});
    CsvColumnChooser chooser(e.csv);
    CDlgModulCsvExport dlg(nullptr, chooser);
    coldlgtest::ShowAndWait(dlg);
    EXPECT_TRUE(coldlgtest::ReturnAsOpened(dlg));
    EXPECT_EQ(Rows(dlg), "Artikelnummer Kurztext") << "nothing else changed";
    dlg.Hide();
}

// ExportDialog shows the dialog the program hands the document and takes its options.
TEST(CsvExportDialog, InstalledForTheEngine) {
    Engine e({"A", "B"}, {}, DialogDocumentServices().csvColumns);
    wxTheApp->CallAfter([] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<CDlgModulCsvExport*>(w);
            if (dlg && dlg->IsModal()) {
                dlg->SeparatorList()->SetSelection(2);
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dlg->GetEventHandler()->ProcessEvent(ok);
            }
        }
    });
    EXPECT_TRUE(e.csv.ExportDialog("csv_gui_test.ini", "Export GUI", TRUE, ""));
    EXPECT_EQ(e.csv.GetOptions().separator, 2);
}

}  // namespace

// A long column name is shown whole: the list grows to it, up to what the
// screen leaves, and scrolls sideways beyond that.
TEST(CsvExportDialog, TheColumnListIsAsWideAsItsLongestName) {
    const char* longName = "BUYER_PID Artikelnummer des einkaufenden Unternehmens (Kundenartikelnummer)";
    Engine e({"Preis", longName});
    CsvColumnChooser chooser(e.csv);
    CDlgModulCsvExport dlg(nullptr, chooser);
    wxTreeCtrl* tree = dlg.FieldTree();
    int text = 0, h = 0;
    tree->GetTextExtent(ToWx(longName), &text, &h);
    EXPECT_GT(tree->GetClientSize().x, text);
    EXPECT_LE(dlg.GetSize().x, wxGetDisplaySize().x);

    std::string endless(400, 'W');
    Engine wide({endless.c_str()});
    CsvColumnChooser c2(wide.csv);
    CDlgModulCsvExport dlg2(nullptr, c2);
    EXPECT_LE(dlg2.GetSize().x, wxGetDisplaySize().x);
    EXPECT_TRUE(dlg2.FieldTree()->HasFlag(wxHSCROLL));
}
