#pragma once
// Helpers of the column dialogs' tests: the column tree's lines as one text,
// clicks as the controls send them, and waiting for the screen.

#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "dialogs/CColumnTreeDialog.h"

namespace coldlgtest {

// The column tree's lines joined by separator; an unchecked line ends in unchecked.
inline std::string Rows(const CColumnTreeDialog& dlg, const char* separator = " ", const char* unchecked = "-") {
    std::string out;
    for (const wxTreeItemId& id : dlg.Rows()) {
        if (!out.empty()) out += separator;
        out += dlg.FieldTree()->GetItemText(id).utf8_string();
        if (dlg.FieldTree()->GetItemState(id) != 2) out += unchecked;
    }
    return out;
}

// A press of the button id of dlg.
inline void Click(wxWindow* dlg, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(e);
}

// A click on the check box of item.
inline void ClickStateIcon(wxTreeCtrl* tree, const wxTreeItemId& item) {
    wxTreeEvent e(wxEVT_TREE_STATE_IMAGE_CLICK, tree, item);
    tree->GetEventHandler()->ProcessEvent(e);
}

inline void Pump() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

// Shows dlg modeless and waits (half a minute at most) until it is on the screen.
inline void ShowAndWait(wxDialog& dlg) {
    dlg.Show();
    for (int i = 0; i < 1500 && !dlg.IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    wxYield();
}

// Return pressed on the keyboard as a shown dialog stands after opening;
// true when the column list had the focus and the key closed the dialog with
// OK (its default button).
inline bool ReturnAsOpened(CColumnTreeDialog& dlg) {
    dlg.SetReturnCode(0);
    for (int i = 0; i < 500 && !dlg.FieldTree()->HasFocus(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    const bool listFocused = dlg.FieldTree()->HasFocus();
    wxUIActionSimulator().Char(WXK_RETURN);
    for (int i = 0; i < 500 && dlg.GetReturnCode() != wxID_OK; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    return listFocused && dlg.GetReturnCode() == wxID_OK;
}

}  // namespace coldlgtest
