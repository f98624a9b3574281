#pragma once
// The CSV import's mapping dialog "Auswahl und Zuordnung der Daten:": one
// check-box line per field, "[field] <-- [heading of the file column]", in
// the order of the fields; "hoch"/"runter", dragging a line onto another and
// "automatisch zuordnen" swap headings between lines; the check boxes choose
// the fields read; profiles keep the assignment. It draws a CsvColumnMapper
// and forwards its events there; every change goes straight into the
// engine's column records.

#include "dialogs/CColumnTreeDialog.h"
#include "export/CsvColumnMapper.h"

class wxChoice;
class wxCheckBox;
class wxStaticText;

class CDlgModulCsvImport : public CColumnTreeDialog {
public:
    CDlgModulCsvImport(wxWindow* parent, CsvColumnMapper& mapper);

    // Shows the dialog modally over the program's active window; true for OK.
    // The column dialog the application hands the CSV import.
    static bool Run(CsvColumnMapper& mapper);

    // Fills both trees from the records (positions outside the columns first
    // fall back to the identity) and the controls from the options.
    void OnInitDialog();

    void OnClickFieldTree(wxTreeEvent& event);
    void OnClickTypeTree(wxTreeEvent& event);
    void AutoAssignColumns(wxCommandEvent& event);
    // Dragging a line onto another with the tree's own drag feedback.
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnDragMotion(wxMouseEvent& event);
    void OnOK(wxCommandEvent& event);
    BOOL LoadProfile(const CString& path) override;

    // For tests: the controls besides the trees (whose lines are one per
    // column in table order).
    wxStaticText* TypeLabel() const { return m_typeLabel; }
    wxChoice* SeparatorList() const { return m_separator; }
    wxCheckBox* QuoteCheck() const { return m_quote; }

private:
    void DoDataExchange(bool save) override;
    void ShowRow(int row) override;

    CsvColumnMapper& m_mapper;
    wxStaticText* m_typeLabel = nullptr;
    wxChoice* m_separator = nullptr;
    wxCheckBox* m_quote = nullptr;
    int m_nDragged = -1;  // the line being dragged
};
