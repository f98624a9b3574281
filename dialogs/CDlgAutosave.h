#pragma once
// "Automatische Sicherung": the interval of the automatic backup in minutes.

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgAutosave : public wxDialog {
public:
    enum { IDD = 265, IDC_MINUTES = 1422 };

    explicit CDlgAutosave(wxWindow* parent);
    // Shows the dialog; after OK m_nMinutes holds the number entered (any
    // whole number, also 0 or below). Escape leaves it as it was.
    int DoModal();
    bool CreateDialog();

    int m_nMinutes = 0;
    wxTextCtrl* m_pMinutes = nullptr;

private:
    bool m_bCreated = false;
};
