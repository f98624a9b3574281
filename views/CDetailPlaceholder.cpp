/*
 * Shows a label in a detail pane that names the kind of detail view, chosen by the view id, and
 * the document's current node. The label is rebuilt on each update while the view is shown. After
 * each change the sizer is laid out again so the new text gets its width.
 */
#include "views/CDetailPlaceholder.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include "model/CQuirvelDoc.h"
#include "base/CommandIds.h"
#include "platform/Ansi.h"
#include "platform/wx/WxText.h"

CDetailPlaceholder::CDetailPlaceholder(wxWindow* parent, CQuirvelDoc* doc, int viewId)
    : CMyFormView(parent, doc, 0, viewId) {
    m_pLabel = new wxStaticText(this, wxID_ANY, wxString());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pLabel, 0, wxALL, 12);
    SetSizer(sizer);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

void CDetailPlaceholder::OnUpdate(CView*, long, void*) {
    // only the shown view fills itself
    if (!IsShown()) return;
    CQuirvelDoc* doc = GetDoc();
    // Any view id other than the catalogue or group id is labelled as an article view.
    CString kind = GetViewId() == VIEW_CATALOG ? CString("Katalogkopf")
                   : GetViewId() == VIEW_GROUP ? CString("Katalog-Gruppe")
                                               : CString("Artikel");
    CString text = kind;
    if (doc && doc->m_setCtrl.m_pCurrent) {
        CString node = doc->m_setCtrl.m_pCurrent->GetNodeText();
        // An empty node text falls back to the node's name; if both are empty, the label shows the
        // kind alone.
        if (node.IsEmpty()) node = doc->m_setCtrl.m_pCurrent->m_strName;
        if (!node.IsEmpty()) text += ": " + node;
    }
    m_pLabel->SetLabel(ToWx(text));
    Layout();
}
