#pragma once
// The CSV export dialog "Auswahl und Position der Daten:": the columns as a
// check-box tree in position order with "hoch"/"runter", the separator and
// quoting options, the column groups, the selection buttons and the profile
// buttons. It draws a CsvColumnChooser and forwards its events there; every
// change goes straight into the engine's column records.

#include <vector>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "export/CsvColumnChooser.h"

class wxChoice;
class wxCheckBox;
class wxStaticText;
class wxImageList;

class CDlgModulCsvExport : public wxDialog {
public:
    CDlgModulCsvExport(wxWindow* parent, CsvColumnChooser& chooser);
    ~CDlgModulCsvExport() override;

    // Makes CModulCSV::ExportDialog show this dialog. Call once at start.
    static void Install();
    // The check-box state images of the column trees (state 1 an empty box,
    // 2 a ticked one), 16 or 24 pixels after the screen scale; the caller owns it.
    static wxImageList* CreateStateImages(wxWindow* win);

    // Fills both trees from the records and the controls from the options.
    void OnInitDialog();

    void OnClickFieldTree(wxTreeEvent& event);
    void OnClickTypeTree(wxTreeEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnSelectNone(wxCommandEvent& event);
    void OnInvertSelection(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void SaveProfile(wxCommandEvent& event);
    void OnLoadProfile(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    // Reads a profile file into the records and shows the result; FALSE (after
    // telling the user) when the file cannot be read.
    BOOL LoadProfile(const CString& path);

    // For tests: the controls and the row of the selected column (-1: none).
    wxTreeCtrl* FieldTree() const { return m_fieldTree; }
    wxTreeCtrl* TypeTree() const { return m_typeTree; }
    wxStaticText* TypeLabel() const { return m_typeLabel; }
    wxChoice* SeparatorList() const { return m_separator; }
    wxCheckBox* QuoteCheck() const { return m_quote; }
    wxCheckBox* NoWrapCheck() const { return m_noWrap; }
    int SelectedRow() const;
    void SelectRow(int row);
    const std::vector<wxTreeItemId>& Rows() const { return m_rows; }

private:
    // Options between the members and the controls: into the controls, or
    // (save) from them.
    void DoDataExchange(bool save);
    void ShowRow(int row);
    void ToggleFromTree(wxTreeCtrl* tree, const wxTreeItemId& item);

    CsvColumnChooser& m_chooser;
    wxTreeCtrl* m_fieldTree = nullptr;
    wxTreeCtrl* m_typeTree = nullptr;
    wxStaticText* m_typeLabel = nullptr;
    wxChoice* m_separator = nullptr;
    wxCheckBox* m_quote = nullptr;
    wxCheckBox* m_noWrap = nullptr;
    wxImageList* m_states = nullptr;
    std::vector<wxTreeItemId> m_rows;   // the column tree's items, in the chooser's order
    std::vector<wxTreeItemId> m_groups; // the type tree's items
};
