#pragma once
// The CSV export dialog "Auswahl und Position der Daten:": the columns as a
// check-box tree in position order with "hoch"/"runter", the separator and
// quoting options, the column groups, the selection buttons and the profile
// buttons. It draws a CsvColumnChooser and forwards its events there; every
// change goes straight into the engine's column records.

#include "dialogs/CColumnTreeDialog.h"
#include "export/CsvColumnChooser.h"

class wxChoice;
class wxCheckBox;
class wxStaticText;

class CDlgModulCsvExport : public CColumnTreeDialog {
public:
    CDlgModulCsvExport(wxWindow* parent, CsvColumnChooser& chooser);

    // Shows the dialog modally over the program's active window; true for OK.
    // The column dialog the application hands the CSV and Excel exports.
    static bool Run(CsvColumnChooser& chooser);

    // Fills both trees from the records and the controls from the options.
    void OnInitDialog();

    void OnClickFieldTree(wxTreeEvent& event);
    void OnClickTypeTree(wxTreeEvent& event);
    void OnOK(wxCommandEvent& event);
    BOOL LoadProfile(const CString& path) override;

    // For tests: the controls besides the trees.
    wxStaticText* TypeLabel() const { return m_typeLabel; }
    wxChoice* SeparatorList() const { return m_separator; }
    wxCheckBox* QuoteCheck() const { return m_quote; }
    wxCheckBox* NoWrapCheck() const { return m_noWrap; }

private:
    // Options between the members and the controls: into the controls, or
    // (save) from them.
    void DoDataExchange(bool save) override;
    void ShowRow(int row) override;

    CsvColumnChooser& m_chooser;
    wxStaticText* m_typeLabel = nullptr;
    wxChoice* m_separator = nullptr;
    wxCheckBox* m_quote = nullptr;
    wxCheckBox* m_noWrap = nullptr;
};
