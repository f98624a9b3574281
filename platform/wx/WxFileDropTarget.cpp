#include "platform/wx/WxFileDropTarget.h"

#include <wx/event.h>

#include "platform/CodePage.h"
#include "platform/wx/WxText.h"

WxFileDropTarget::WxFileDropTarget(wxEvtHandler* owner, Callback callback)
    : m_owner(owner), m_callback(std::move(callback)) {}

bool WxFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
    std::vector<CString> paths;
    for (const wxString& f : filenames) paths.push_back(PathFromWx(f));
    if (paths.empty() || !m_callback) return false;
    Callback callback = m_callback;
    m_owner->CallAfter([callback, paths] { callback(paths); });
    return true;
}

CString PathFromWx(const wxString& path) {
    wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? CString(bytes.data()) : CString();
}

wxString PathToWx(const CString& path) {
    // file names are UTF-8 here; bytes that are not fall back to Windows-1252
    if (cp::IsValidUtf8(path.view())) return wxString::FromUTF8(path.c_str(), path.GetLength());
    return ToWx(path);
}
