#pragma once
// The error dialog "FEHLER" of the data commands' catch handlers, and of the
// start after a crash: an error text, the number line "Fehlernummer: code:step"
// and "Fehlermeldung senden", which opens an error report to the maker in the
// user's mail program with the crash files of the last crash attached. When
// the dialog closes, the crash files are deleted, so that each crash is
// reported once.
//
//     catch (...) {
//         CDlgFehler dlg(parent);
//         dlg.DoModalFehler(202, "Ein Ausnahmefehler ist beim Laden/Speichern ..."_ansi);
//     }
//
// The codes and texts of the callers stand in base/ErrorReport.h.

#include <wx/dialog.h>

#include "base/ErrorReport.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CLabel;
class wxButton;

class CDlgFehler : public wxDialog {
public:
    enum { IDC_TEXT = 1091, IDC_NUMBER = 1092, IDC_SEND = 1002 };

    explicit CDlgFehler(wxWindow* parent = nullptr);

    // Number line from the code and the current g_nCheckpoint, the crash files
    // looked up, the dialog shown; afterwards the crash files found are
    // deleted, whether a report was sent or not. Returns the dialog's result.
    virtual int DoModalFehler(unsigned number, const CString& text);

    // The window, filled, without showing it (the first half of the above).
    bool CreateDialog();

    CString m_strNumber;
    CString m_strText;
    CrashFiles m_crashFiles;

    CLabel* m_pText = nullptr;
    CLabel* m_pNumber = nullptr;
    wxButton* m_pSend = nullptr;

private:
    bool OnInitDialog();
    void OnSendErrorReport();

    wxWindow* m_pParent;
};
