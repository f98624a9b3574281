#pragma once
// What the column dialogs of the CSV export, the CSV import and the database
// export share: the column tree and the type tree, flat lists of check-box
// lines with one state image list between them; the type tree with the
// "Selektion:" and "Profil:" buttons below it, and the "hoch"/"runter"
// buttons, with what each of them does to the dialog's chooser; the
// OK/"Abbrechen" row; the profile file dialog; closing with OK. Each dialog
// draws its own chooser.

#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "export/CsvColumnChooser.h"
#include "platform/Checkpoint.h"
#include "platform/wx/WxText.h"

class wxImageList;
class wxSizer;

class CColumnTreeDialog : public wxDialog {
public:
    // The ids the dialogs give the shared controls.
    enum {
        ID_FIELD_TREE = 1000,
        ID_MOVE_UP = 1002,
        ID_MOVE_DOWN = 1003,
        ID_TYPE_TREE = 1124,
        ID_SELECT_ALL = 1233,
        ID_SELECT_NONE = 1234,
        ID_INVERT = 1235,
        ID_SAVE_PROFILE = 1258,
        ID_LOAD_PROFILE = 1259,
    };

    // For tests: the trees, the column tree's lines, and its selected line (-1: none).
    wxTreeCtrl* FieldTree() const { return m_fieldTree; }
    wxTreeCtrl* TypeTree() const { return m_typeTree; }
    const std::vector<wxTreeItemId>& Rows() const { return m_rows; }
    int SelectedRow() const;
    void SelectRow(int row);

    // Reads a profile file into the chooser and shows the result; FALSE (after
    // telling the user) when the file cannot be read.
    virtual BOOL LoadProfile(const CString& path) = 0;

protected:
    CColumnTreeDialog(wxWindow* parent, const char* title);
    ~CColumnTreeDialog() override;

    // State image 1: an empty box (not chosen), 2: a ticked box (chosen).
    static int StateOf(bool chosen) { return chosen ? 2 : 1; }

    // Creates the column tree and the type tree with the check-box images.
    void CreateTrees(const wxSize& fieldSize, const wxSize& typeSize);
    // Adds the type tree's label and the tree to column, then creates the
    // "Selektion:" buttons "alle", "keine", "invertieren" and the "Profil:"
    // buttons "speichern", "laden"; lastBorder is the space below the last row.
    void AddTypeTreeAndButtons(wxSizer* column, wxWindow* typeLabel, int lastBorder);
    // Adds "Position ändern" and the buttons "hoch" and "runter" to column;
    // border is the space below them.
    void AddMoveButtons(wxSizer* column, int border);
    // The row of the OK button (okText, the default button) and "Abbrechen", to the right.
    wxSizer* CreateOkCancelRow(const char* okText);

    // A press of the button id runs action.
    void OnButton(int id, std::function<void()> action);

    // The dialog's own settings between its controls and the chooser: into the
    // controls, or (save) from them into the chooser.
    virtual void DoDataExchange(bool save) = 0;

    // What the buttons of AddTypeTreeAndButtons do: "alle", "keine" and
    // "invertieren" set the chooser's check marks and show every line anew;
    // "speichern" takes the controls' settings into the chooser and writes a
    // profile file, "laden" reads one (LoadProfile).
    template <class Chooser>
    void BindSelectionAndProfileButtons(Chooser& chooser) {
        OnButton(ID_SELECT_ALL, [this, &chooser] {
            chooser.SelectAll();
            ShowAllRows();
        });
        OnButton(ID_SELECT_NONE, [this, &chooser] {
            chooser.SelectNone();
            ShowAllRows();
        });
        OnButton(ID_INVERT, [this, &chooser] {
            chooser.InvertSelection();
            ShowAllRows();
        });
        OnButton(ID_SAVE_PROFILE, [this, &chooser] {
            WithProfileFile(true, [this, &chooser](const CString& path) {
                DoDataExchange(true);
                chooser.SaveProfile(path);
            });
        });
        OnButton(ID_LOAD_PROFILE,
                 [this] { WithProfileFile(false, [this](const CString& path) { LoadProfile(path); }); });
    }
    // What the buttons of AddMoveButtons do: the selected line moves up or
    // down in the chooser, and both lines are shown anew, the moved one
    // selected; checkpoint up or down (unless 0) is set once a line moved.
    template <class Chooser>
    void BindMoveButtons(Chooser& chooser, int upCheckpoint = 0, int downCheckpoint = 0) {
        auto move = [this, &chooser](bool up, int checkpoint) {
            const int row = SelectedRow();
            const int to = up ? chooser.MoveUp(row) : chooser.MoveDown(row);
            if (to == row) return;
            if (checkpoint) SetCheckpoint(checkpoint);
            ShowMoved(row, to);
        };
        OnButton(ID_MOVE_UP, [move, upCheckpoint] { move(true, upCheckpoint); });
        OnButton(ID_MOVE_DOWN, [move, downCheckpoint] { move(false, downCheckpoint); });
    }

    // Empties both trees and their item lists.
    void ClearTrees();
    // Widens the column tree to its longest name, up to what the screen
    // leaves beside the dialog's other parts (a longer name scrolls
    // sideways), and lays the dialog out again; never narrower than created.
    void FitFieldTreeToNames();
    // The column tree's line of item; -1 when it is none.
    int RowOf(const wxTreeItemId& item) const;
    // Shows line row as the chooser has it now.
    virtual void ShowRow(int row) = 0;
    void ShowAllRows();
    // After the chooser moved a line from row to row to: both shown anew, to selected.
    void ShowMoved(int from, int to);

    // Fills the type tree from the chooser's column groups and selects the
    // first; the tree shows only when there are groups. True when there are.
    template <class Chooser>
    bool FillTypeTree(const Chooser& chooser) {
        wxTreeItemId root = m_typeTree->AddRoot(wxString());
        for (int g = 0; g < chooser.GroupCount(); ++g) {
            wxTreeItemId item = m_typeTree->AppendItem(root, ToWx(chooser.Group(g).m_strName));
            m_typeTree->SetItemState(item, StateOf(chooser.Group(g).m_bSelected != 0));
            m_groups.push_back(item);
        }
        const bool groups = !m_groups.empty();
        m_typeTree->Show(groups);
        if (groups) m_typeTree->SelectItem(m_groups.front());
        return groups;
    }
    // A click on the check box of a type tree item toggles its group;
    // checkpoint (unless 0) is set before.
    template <class Chooser>
    void ToggleType(Chooser& chooser, const wxTreeItemId& item, int checkpoint) {
        for (size_t g = 0; g < m_groups.size(); ++g) {
            if (m_groups[g] != item) continue;
            if (checkpoint) SetCheckpoint(checkpoint);
            chooser.ToggleGroup(int(g));
            m_typeTree->SetItemState(m_groups[g], StateOf(chooser.Group(int(g)).m_bSelected != 0));
        }
    }

    // Asks for a profile file to save or to load; when one was chosen, calls
    // use with its path and remembers its folder (also when use failed).
    template <class Use>
    static void WithProfileFile(bool save, Use&& use) {
        FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(save);
        if (!chosen.ok) return;
        use(chosen.path);
        CsvColumnChooser::RememberProfileFolder(chosen.path);
    }

    // Ends a modal dialog with OK; a modeless one gets OK as its return code.
    void CloseWithOk();

    wxTreeCtrl* m_fieldTree = nullptr;
    wxTreeCtrl* m_typeTree = nullptr;
    std::vector<wxTreeItemId> m_rows;    // the column tree's lines, in the chooser's order
    std::vector<wxTreeItemId> m_groups;  // the type tree's items, in the groups' order

private:
    int m_nFieldTreeWidth = 0;        // the column tree's width as created
    wxImageList* m_states = nullptr;  // shared by both trees, so owned here
};
