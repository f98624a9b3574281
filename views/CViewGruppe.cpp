/*
 * Shows the current catalogue group in three edit fields and writes every edit back. OnUpdate
 * loads the group's strings into the members, and DataToControls puts them into the edits. A typed
 * change runs OnChangeGroupField: it reads the edits back through ControlsToData, stores them into
 * the group, marks the document modified and renews the node's text in the tree. The member
 * strings are the state both directions share.
 */
#include "views/CViewGruppe.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "base/CTool.h"
#include "base/CommandIds.h"
#include "dialogs/CLabel.h"
#include "document/CQuirvelDoc.h"
#include "model/TextWrap.h"
#include "platform/wx/WxText.h"

CViewGruppe::CViewGruppe(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame)
    : CMyFormView(parent, doc, frame, IDD, VIEW_GROUP) {
    m_label = new CLabel(this, IDC_LABEL, "Gruppe:");
    m_pEditId = new wxTextCtrl(this, IDC_GROUP_ID);
    m_pEditName = new wxTextCtrl(this, IDC_GROUP_NAME);
    m_pEditDescription =
        new wxTextCtrl(this, IDC_GROUP_DESCRIPTION, wxString(), wxDefaultPosition, wxSize(-1, 120), wxTE_MULTILINE);

    // Two columns, a caption and its field; column 1 takes the spare width and row 2 (the
    // description) the spare height, so the multi-line edit grows with the pane.
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 8));
    fields->AddGrowableCol(1, 1);
    fields->AddGrowableRow(2, 1);
    fields->Add(new wxStaticText(this, wxID_ANY, "ID:"), 0, wxALIGN_CENTRE_VERTICAL);
    fields->Add(m_pEditId, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTRE_VERTICAL);
    fields->Add(m_pEditName, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Beschreibung:"), 0, wxALIGN_TOP);
    fields->Add(m_pEditDescription, 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_label, 0, wxALL, 12);
    sizer->Add(fields, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(sizer);

    // Filling the edits in DataToControls does not reach this handler, so only the user's changes
    // are stored into the group.
    for (wxTextCtrl* edit : {m_pEditId, m_pEditName, m_pEditDescription})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChangeGroupField(); });
}

CViewGruppe::~CViewGruppe() = default;

void CViewGruppe::OnInitialUpdate() {
    CMyFormView::OnInitialUpdate();
    // The heading follows the screen scale: 14 at scale 1.0, int(14 * 1.5) = 21 at 1.5.
    m_label->SetFontSize(int(14 * CTool::GetDpiScale())).SetFontBold(TRUE);
    Layout();
}

void CViewGruppe::OnUpdate(CView*, long, void*) {
    CQuirvelDoc* doc = GetDoc();
    if (!doc) return;
    GroupFields fields;
    if (!fields.LoadFromCurrent(doc->Catalogue())) return;  // any other node leaves the fields as they are
    m_strGroupId = fields.m_strGroupId;
    m_strGroupName = fields.m_strGroupName;
    m_strGroupDescription = fields.m_strGroupDescription;
    DataToControls();
}

void CViewGruppe::DataToControls() {
    // ChangeValue sends no change notification
    m_pEditId->ChangeValue(ToWx(m_strGroupId));
    m_pEditName->ChangeValue(ToWx(m_strGroupName));
    FitDescriptionWrap(m_strGroupDescription);  // before the text is laid out
    m_pEditDescription->ChangeValue(ToWxLines(m_strGroupDescription));
}

void CViewGruppe::ControlsToData() {
    m_strGroupId = FromWx(m_pEditId->GetValue());
    m_strGroupName = FromWx(m_pEditName->GetValue());
    m_strGroupDescription = FromWxLines(m_pEditDescription->GetValue());
}

void CViewGruppe::OnChangeGroupField() {
    CQuirvelDoc* doc = GetDoc();
    if (!doc) return;
    CSet* node = doc->Catalogue().Current();
    // With another node current, the fields still hold the last group shown, and they must not be
    // written into that node.
    if (!node || node->m_nType != NODE_GROUP) return;
    ControlsToData();
    FitDescriptionWrap(m_strGroupDescription);  // a text pasted in
    GroupFields fields{m_strGroupId, m_strGroupName, m_strGroupDescription};
    // A failed store leaves the document unmodified and the tree text as it was.
    if (!fields.StoreIntoCurrent(doc->EditCatalogue())) return;
    // the group now differs from the file it came from, and the tree shows its id and name
    doc->SetModifiedFlag(TRUE);
    doc->ShowNodeText(*node);
}

void CViewGruppe::FitDescriptionWrap(const CString& text) {
#ifdef __WXGTK__
    GtkWidget* outer = m_pEditDescription->m_widget;
    // The wx control's outer widget is a bin whose child is the text view; without one, the wrap
    // mode stays as it is.
    GtkWidget* view = outer && GTK_IS_BIN(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : nullptr;
    if (!view || !GTK_IS_TEXT_VIEW(view)) return;
    const GtkWrapMode mode = HasOverlongWord(text.view()) ? GTK_WRAP_CHAR : GTK_WRAP_WORD_CHAR;
    if (gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)) != mode) gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), mode);
#else
    (void)text;
#endif
}
