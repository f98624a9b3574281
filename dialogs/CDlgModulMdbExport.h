#pragma once
// The database export dialog "Ausgabe: Auswahl der Datenbank": the database
// type, the connection string, the table name, the columns as a check-box
// tree of "name -> database name" lines with the field that renames the
// selected one, the drop and update check boxes, the selection buttons and
// the profile buttons. It draws an MdbExportChooser and forwards its events.

#include "dialogs/CColumnTreeDialog.h"
#include "export/MdbExportChooser.h"

class wxChoice;
class wxCheckBox;
class wxTextCtrl;

class CDlgModulMdbExport : public CColumnTreeDialog {
public:
    CDlgModulMdbExport(wxWindow* parent, MdbExportChooser& chooser);

    // Shows the dialog modally over the program's active window; true for OK.
    // The column dialog the application hands the database export.
    static bool Run(MdbExportChooser& chooser);

    // Fills the type list and both trees from the chooser, the controls from its settings.
    void OnInitDialog();

    void OnClickFieldTree(wxTreeEvent& event);
    void OnSelectField(wxTreeEvent& event);
    void OnClickTypeTree(wxTreeEvent& event);
    void OnTypeChanged(wxCommandEvent& event);
    void OnInitChanged(wxCommandEvent& event);
    void OnNewNameChanged(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    BOOL LoadProfile(const CString& path) override;

    // For tests: the controls besides the trees.
    wxChoice* TypeList() const { return m_type; }
    wxTextCtrl* InitEdit() const { return m_init; }
    wxTextCtrl* TableEdit() const { return m_table; }
    wxTextCtrl* NewNameEdit() const { return m_newName; }
    wxCheckBox* DropCheck() const { return m_drop; }
    wxCheckBox* UpdateCheck() const { return m_update; }

private:
    // Settings between the chooser and the controls: into the controls, or (save) from them.
    void DoDataExchange(bool save) override;
    void OnInitKey(wxKeyEvent& event);
    // The connection string as the edit shows it, and back.
    wxString ShownInit(const CString& init) const;
    CString TakenInit(wxString shown) const;
    // Makes the connection string's edit as high as its lines, up to
    // kInitLines (then it scrolls), and the dialog high enough for it.
    void FitInitToText();
    static constexpr int kInitLines = 12;
    void ShowRow(int row) override;

    MdbExportChooser& m_chooser;
    wxChoice* m_type = nullptr;
    wxTextCtrl* m_init = nullptr;
    wxTextCtrl* m_table = nullptr;
    wxTextCtrl* m_newName = nullptr;
    wxCheckBox* m_drop = nullptr;
    wxCheckBox* m_update = nullptr;
    bool m_bFilling = false;  // controls being filled: their events change nothing
};
