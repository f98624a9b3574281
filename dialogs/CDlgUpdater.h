#pragma once
// The offer of a new program version, "Programmupdate:": a bold headline that
// names the version, the changes since the running version, and the question
// whether to download the update. OK means yes.
//
//     CDlgUpdater dlg(parent);
//     dlg.m_strHeadline = "Für Pelmora ist ein neues Update (V1.7) verfügbar!";
//     dlg.m_strChanges = changes;   // lines ended by CR LF
//     if (dlg.DoModal() == wxID_OK) ...

#include <wx/dialog.h>

#include "platform/CString.h"

class CLabel;
class wxTextCtrl;

class CDlgUpdater : public wxDialog {
public:
    enum { IDD = 5101, IDC_HEADLINE = 1001, IDC_CHANGES = 1002 };

    explicit CDlgUpdater(wxWindow* parent = nullptr);

    // Creates the window, shows it modally; wxID_OK or wxID_CANCEL.
    int DoModal();
    // The window, filled, without showing it.
    bool CreateDialog();

    CString m_strHeadline;
    CString m_strChanges;

    CLabel* m_headline = nullptr;
    wxTextCtrl* m_pChanges = nullptr;

private:
    bool OnInitDialog();
    // Members to the controls, or (save) the controls back to the members.
    void DoDataExchange(bool save);

    wxWindow* m_pParent;

    wxDECLARE_DYNAMIC_CLASS(CDlgUpdater);
};
