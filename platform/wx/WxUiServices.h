#pragma once
// UiServices on wx: message boxes with German button labels, the platform's
// file and folder dialogs. The message list and the error report write to
// stderr here; the program's dialogs come with DialogUiServices
// (dialogs/DialogUiServices.h), which derives from this class.

#include <functional>

#include <wx/string.h>

#include "platform/UiServices.h"

class wxWindow;

namespace pelmora::wx {

class WxUiServices : public UiServices {
public:
    int MessageBox(const CString& text, const CString& caption, UINT style) override;
    FileDialogResult FileDialog(const FileDialogRequest& request) override;
    void Post(std::function<void()> task) override;

    // The parent for dialogs: the active window of the program, else its top window.
    static wxWindow* DialogParent();
};

// Lets the toolkit draw what waits to be drawn (windows a closed dialog
// uncovered, a window just shown) and nothing else: the user's input and the
// timers stay queued (timers find the program busy).
void ProcessDrawingOnly();

// The MFC filter form "Text (*.txt)|*.txt|Alle (*.*)|*.*||" as a wx wildcard
// (the trailing empty entries dropped, "*.*" also matching names without a dot).
wxString ToWxWildcard(const CString& filter);

// The path a confirmed dialog reported, as the program keeps paths (the file
// system's bytes): on saving the default extension is added when the name has
// none. Empty when nothing was chosen.
CString TakeChosenPath(const wxString& chosen, const CString& defaultExt);

}  // namespace pelmora::wx
