#include "platform/wx/WxUiServices.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/tokenzr.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Paths.h"
#include "platform/wx/WxText.h"

namespace pelmora::wx {

void WxUiServices::Post(std::function<void()> task) {
    if (!task) return;
    // queued to the application's event loop, which is safe from any thread
    if (wxTheApp) wxTheApp->CallAfter(std::move(task));
    else task();
}

CString TakeChosenPath(const wxString& chosen, const CString& defaultExt) {
    if (chosen.empty()) return CString();
    wxString path = chosen;
    if (!defaultExt.IsEmpty() && !wxFileName(path).HasExt()) path += "." + PathToWx(defaultExt);
    return PathFromWx(path);
}

wxWindow* WxUiServices::DialogParent() {
    wxWindow* active = wxGetActiveWindow();
    if (active) active = wxGetTopLevelParent(active);
    if (active && active->IsShown() && !active->IsBeingDeleted()) return active;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top && top->IsShown() && !top->IsBeingDeleted() ? top : nullptr;
}

int WxUiServices::MessageBox(const CString& text, const CString& caption, UINT style) {
    style = UserFacingStyle(style);
    long wxStyle = wxCENTRE;
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: wxStyle |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
    case MB_ICONWARNING: wxStyle |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
    default: wxStyle |= wxICON_NONE; break;
    }
    UINT type = style & MB_TYPEMASK;
    UINT def = style & MB_DEFMASK;
    const wxString ja = "&Ja", nein = "&Nein", ok = "OK", abbrechen = "Abbrechen";
    switch (type) {
    case MB_OKCANCEL: wxStyle |= wxOK | wxCANCEL | (def == MB_DEFBUTTON2 ? wxCANCEL_DEFAULT : 0); break;
    case MB_YESNO: wxStyle |= wxYES_NO | (def == MB_DEFBUTTON2 ? wxNO_DEFAULT : 0); break;
    case MB_YESNOCANCEL:
        wxStyle |= wxYES_NO | wxCANCEL;
        if (def == MB_DEFBUTTON2) wxStyle |= wxNO_DEFAULT;
        if (def == MB_DEFBUTTON3) wxStyle |= wxCANCEL_DEFAULT;
        break;
    case MB_ABORTRETRYIGNORE:
        // Abort sits on the cancel button, so that closing the box aborts
        wxStyle |= wxYES_NO | wxCANCEL;
        if (def == MB_DEFBUTTON1) wxStyle |= wxCANCEL_DEFAULT;
        if (def == MB_DEFBUTTON3) wxStyle |= wxNO_DEFAULT;
        break;
    case MB_RETRYCANCEL: wxStyle |= wxOK | wxCANCEL | (def == MB_DEFBUTTON2 ? wxCANCEL_DEFAULT : 0); break;
    default: wxStyle |= wxOK; break;
    }

    // a box without a caption of its own says whose it is, as the program's other boxes do
    wxMessageDialog dlg(DialogParent(), ToWxLines(text), ToWx(caption.IsEmpty() ? AppTitle() : caption), wxStyle);
    switch (type) {
    case MB_OKCANCEL: dlg.SetOKCancelLabels(ok, abbrechen); break;
    case MB_YESNO: dlg.SetYesNoLabels(ja, nein); break;
    case MB_YESNOCANCEL: dlg.SetYesNoCancelLabels(ja, nein, abbrechen); break;
    case MB_ABORTRETRYIGNORE: dlg.SetYesNoCancelLabels("&Wiederholen", "&Ignorieren", abbrechen); break;
    case MB_RETRYCANCEL: dlg.SetOKCancelLabels("&Wiederholen", abbrechen); break;
    default: dlg.SetOKLabel(ok); break;
    }
    int result = dlg.ShowModal();

    switch (type) {
    case MB_OKCANCEL: return result == wxID_OK ? IDOK : IDCANCEL;
    case MB_YESNO: return result == wxID_YES ? IDYES : IDNO;
    case MB_YESNOCANCEL: return result == wxID_YES ? IDYES : result == wxID_NO ? IDNO : IDCANCEL;
    case MB_ABORTRETRYIGNORE: return result == wxID_YES ? IDRETRY : result == wxID_NO ? IDIGNORE : IDABORT;
    case MB_RETRYCANCEL: return result == wxID_OK ? IDRETRY : IDCANCEL;
    default: return IDOK;
    }
}

wxString ToWxWildcard(const CString& filter) {
    wxString wildcard = ToWx(filter);
    while (wildcard.EndsWith("|")) wildcard.RemoveLast();
    return wildcard;
}

namespace {

#ifdef __WXGTK__
// A file-name pattern that matches in either letter case ("*.xml" ->
// "*.[xX][mM][lL]"); a pattern with a character class stays as it is.
wxString CaseBlindPattern(const wxString& pattern) {
    if (pattern.Contains("[")) return pattern;
    wxString out;
    for (wxUniChar c : pattern) {
        wxString lower = wxString(c).Lower(), upper = wxString(c).Upper();
        if (lower == upper) out += c;
        else out += "[" + lower + upper + "]";
    }
    return out;
}
#endif

// GTK compares a filter's patterns with the file names letter case and all,
// so "*.xml" hides LIEFERANT.XML. Each filter the dialog was given also gets
// its patterns in a form that takes either case. wx keeps the patterns as
// given, for the extension it adds to a typed name.
void MatchFiltersWithoutCase(wxFileDialog& dlg, const wxString& wildcard) {
#ifdef __WXGTK__
    wxArrayString descriptions, filters;
    if (wildcard.empty() || !wxParseCommonDialogsFilter(wildcard, descriptions, filters)) return;
    GtkWidget* widget = static_cast<GtkWidget*>(dlg.GetHandle());
    if (!widget || !GTK_IS_FILE_CHOOSER(widget)) return;
    GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(widget));
    size_t i = 0;
    for (GSList* node = list; node && i < filters.size(); node = node->next, ++i) {
        wxStringTokenizer patterns(filters[i], ";");
        while (patterns.HasMoreTokens()) {
            wxString pattern = patterns.GetNextToken().Trim(false).Trim(true);
            wxString blind = CaseBlindPattern(pattern);
            if (blind != pattern) gtk_file_filter_add_pattern(GTK_FILE_FILTER(node->data), blind.utf8_str());
        }
    }
    g_slist_free(list);
#else
    (void)dlg;
    (void)wildcard;
#endif
}

}  // namespace

void ProcessDrawingOnly() {
    if (!wxTheApp) return;
    // a timer the toolkit fires meanwhile waits for the caller's work to end
    BusyGuard busy;
#ifdef __WXGTK__
    // what was asked of the display server is done there, and the exposures it
    // caused have arrived here
    gdk_display_sync(gdk_display_get_default());
#endif
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_UI);
    } else if (wxAppTraits* traits = wxTheApp->GetTraits()) {
        // before the main loop runs (a file opened at start-up)
        std::unique_ptr<wxEventLoopBase> temporary(traits->CreateEventLoop());
        if (temporary) temporary->YieldFor(wxEVT_CATEGORY_UI);
    }
}

FileDialogResult WxUiServices::FileDialog(const FileDialogRequest& r) {
    FileDialogResult result;
    result.folder = r.folder;

    // The question before replacing a file is asked here, once the extension
    // is on the name: the toolkit's own question looks at the name as typed.
    long style = r.save ? wxFD_SAVE : wxFD_OPEN;
    if (!r.save && r.mustExist) style |= wxFD_FILE_MUST_EXIST;

    // a pattern as the proposed name ("*.xml") proposes no name
    wxString name = PathToWx(r.fileName);
    if (name.find_first_of("*?") != wxString::npos) name.clear();
    wxString dir = PathToWx(r.folder);
    if (name.Contains("/")) {
        wxFileName fn(name);
        if (dir.empty()) dir = fn.GetPath();
        name = fn.GetFullName();
    }

    wxWindow* parent = DialogParent();
    // without a title of its own a dialog is titled as the system's German dialogs are
    wxString title = !r.title.IsEmpty() ? ToWx(r.title)
                     : r.save           ? wxString("Speichern unter")
                                        : wxString::FromUTF8("Öffnen");
    wxString wildcard = r.filter.IsEmpty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWxWildcard(r.filter);
    int filterIndex = -1;
    for (;;) {
        int answer = wxID_CANCEL;
        wxString chosen, shownDir;
        {
            wxFileDialog dlg(parent, title, dir, name, wildcard, style);
            if (filterIndex > 0) dlg.SetFilterIndex(filterIndex);
            MatchFiltersWithoutCase(dlg, wildcard);
            answer = dlg.ShowModal();
            shownDir = dlg.GetDirectory();
            chosen = dlg.GetPath();
            result.filterIndex = filterIndex = dlg.GetFilterIndex();
        }
        // the dialog is gone from the screen, and the windows it covered are
        // drawn again, before the caller starts what may be a long load
        ProcessDrawingOnly();
        result.folder = PathFromWx(shownDir);
        if (answer != wxID_OK) return result;

        CString path = TakeChosenPath(chosen, r.save ? r.defaultExt : CString());
        if (path.IsEmpty()) return result;
        if (r.save && r.overwritePrompt && paths::FileExists(path) && !ConfirmReplace(path)) {
            // the dialog again, on the name the user chose
            dir = shownDir;
            name = wxFileName(PathToWx(path)).GetFullName();
            continue;
        }
        result.path = path;
        result.ok = true;
        return result;
    }
}

}  // namespace pelmora::wx
