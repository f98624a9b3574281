#pragma once
// Files dropped on a window, handed on as native paths. The callback runs
// after the drop has ended (opening a file shows dialogs and progress, which
// must not run inside the toolkit's drag-and-drop handling).

#include <functional>
#include <vector>

#include <wx/dnd.h>
#include <wx/event.h>

#include "platform/CString.h"
#include "platform/wx/WxText.h"

class WxFileDropTarget : public wxFileDropTarget {
public:
    using Callback = std::function<void(const std::vector<CString>& paths)>;
    WxFileDropTarget(wxEvtHandler* owner, Callback callback);

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    wxEvtHandler* m_owner;
    Callback m_callback;
};
