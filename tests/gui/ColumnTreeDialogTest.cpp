// What every column dialog gets from its base by naming its chooser: the
// selection, move and profile buttons, working on a chooser of the test's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/CColumnTreeDialog.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "support/ColumnDialogTest.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using coldlgtest::Click;

// Three lines A, B, C; it records what the buttons ask of it.
struct RecordingChooser {
    std::vector<std::string> names{"A", "B", "C"};
    std::vector<bool> marks{true, false, true};
    std::vector<std::string> calls;

    void SelectAll() { marks.assign(3, true); }
    void SelectNone() { marks.assign(3, false); }
    void InvertSelection() { marks.flip(); }
    int MoveUp(int row) { return Swap(row, row - 1); }
    int MoveDown(int row) { return Swap(row, row + 1); }
    bool SaveProfile(const CString& path) {
        calls.push_back(std::string("save ") + path.c_str());
        return true;
    }
    int Swap(int row, int to) {
        if (row < 0 || to < 0 || to > 2) return row;
        std::swap(names[size_t(row)], names[size_t(to)]);
        std::vector<bool>::swap(marks[size_t(row)], marks[size_t(to)]);
        return to;
    }
};

// A column dialog that draws the chooser and binds nothing of its own.
class BareColumnDialog : public CColumnTreeDialog {
public:
    explicit BareColumnDialog(RecordingChooser& chooser) : CColumnTreeDialog(nullptr, "Spalten"), m_chooser(chooser) {
        CreateTrees(wxSize(200, 200), wxSize(100, 80));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(m_fieldTree, 1, wxEXPAND);
        AddMoveButtons(column, 8);
        AddTypeTreeAndButtons(column, new wxStaticText(this, wxID_ANY, "Typen:"), 0);
        SetSizerAndFit(column);
        wxTreeItemId root = m_fieldTree->AddRoot(wxString());
        for (int row = 0; row < 3; ++row) m_rows.push_back(m_fieldTree->AppendItem(root, wxString()));
        ShowAllRows();
        BindMoveButtons(m_chooser, 7001, 7002);
        BindSelectionAndProfileButtons(m_chooser);
    }
    BOOL LoadProfile(const CString& path) override {
        m_chooser.calls.push_back(std::string("load ") + path.c_str());
        return TRUE;
    }

private:
    void DoDataExchange(bool save) override { m_chooser.calls.push_back(save ? "controls in" : "controls out"); }
    void ShowRow(int row) override {
        m_fieldTree->SetItemText(m_rows[size_t(row)], m_chooser.names[size_t(row)]);
        m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(m_chooser.marks[size_t(row)]));
    }

    RecordingChooser& m_chooser;
};

}  // namespace

TEST(ColumnTreeDialog, TheSharedButtonsWorkOnTheDialogsChooser) {
    ScopedUi<ScriptedUi> ui;
    RecordingChooser chooser;
    BareColumnDialog dlg(chooser);
    EXPECT_EQ(coldlgtest::Rows(dlg), "A B- C");

    Click(&dlg, CColumnTreeDialog::ID_INVERT);
    EXPECT_EQ(coldlgtest::Rows(dlg), "A- B C-");
    Click(&dlg, CColumnTreeDialog::ID_SELECT_ALL);
    EXPECT_EQ(coldlgtest::Rows(dlg), "A B C");
    Click(&dlg, CColumnTreeDialog::ID_SELECT_NONE);
    EXPECT_EQ(coldlgtest::Rows(dlg), "A- B- C-");

    // "hoch" moves the selected line and keeps it selected; at the top nothing moves
    dlg.SelectRow(1);
    SetCheckpoint(0);
    Click(&dlg, CColumnTreeDialog::ID_MOVE_UP);
    EXPECT_EQ(coldlgtest::Rows(dlg), "B- A- C-");
    EXPECT_EQ(dlg.SelectedRow(), 0);
    EXPECT_EQ(g_nCheckpoint.load(), 7001);
    SetCheckpoint(0);
    Click(&dlg, CColumnTreeDialog::ID_MOVE_UP);
    EXPECT_EQ(coldlgtest::Rows(dlg), "B- A- C-");
    EXPECT_EQ(g_nCheckpoint.load(), 0);
    Click(&dlg, CColumnTreeDialog::ID_MOVE_DOWN);
    EXPECT_EQ(coldlgtest::Rows(dlg), "A- B- C-");
    EXPECT_EQ(g_nCheckpoint.load(), 7002);

    // "speichern" takes the controls' settings before it writes; "laden" reads
    // through the dialog; a cancelled file dialog does neither
    const std::string file = testenv::MakeTempDir("prf") + "/spalten.prf";
    ui->ChoosePath(file.c_str());
    Click(&dlg, CColumnTreeDialog::ID_SAVE_PROFILE);
    ui->ChoosePath(file.c_str());
    Click(&dlg, CColumnTreeDialog::ID_LOAD_PROFILE);
    Click(&dlg, CColumnTreeDialog::ID_LOAD_PROFILE);
    EXPECT_EQ(chooser.calls, (std::vector<std::string>{"controls in", "save " + file, "load " + file}));
    EXPECT_EQ(ui->CallsOf(ScriptedUi::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui->CallsOf(ScriptedUi::Kind::OpenFile).size(), 2u);
}
