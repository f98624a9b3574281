#pragma once
// UiServices on wx: message boxes with German button labels, the platform's
// file and folder dialogs. The message-list and error dialogs are left to the
// dialogs that override ShowMessageList and ShowError (derive from this class).

#include <wx/string.h>

#include "platform/UiServices.h"

class wxWindow;

namespace pelmora::wx {

class WxUiServices : public UiServices {
public:
    int MessageBox(const CString& text, const CString& caption, UINT style) override;
    FileDialogResult FileDialog(const FileDialogRequest& request) override;
    CString ChooseFolder(const CString& title, const CString& startFolder) override;

    // The parent for dialogs: the active window of the program, else its top window.
    static wxWindow* DialogParent();
};

// The MFC filter form "Text (*.txt)|*.txt|Alle (*.*)|*.*||" as a wx wildcard
// (the trailing empty entries dropped, "*.*" also matching names without a dot).
wxString ToWxWildcard(const CString& filter);

// The path a confirmed dialog reported, as the program keeps it: on saving the
// default extension is added when the name has none. Empty when nothing was
// chosen, or (after telling the user) when the path holds characters that
// Windows-1252 has no place for.
CString TakeChosenPath(const wxString& chosen, const CString& defaultExt, wxWindow* parent);

}  // namespace pelmora::wx
