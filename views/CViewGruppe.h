#pragma once
// The group view (right pane, id 3): id, name and description of the current
// catalogue group in three edit fields. Every change goes straight into the
// group, marks the document modified and renews the group's text in the tree.

#include <wx/textctrl.h>

#include "model/DetailGrids.h"
#include "views/CMyFormView.h"

class CLabel;

class CViewGruppe : public CMyFormView {
public:
    enum { IDD = 136, IDC_LABEL = 1014, IDC_GROUP_ID = 1254, IDC_GROUP_NAME = 1255, IDC_GROUP_DESCRIPTION = 1256 };

    CViewGruppe(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame);
    ~CViewGruppe() override;

    // The heading gets its size and weight.
    void OnInitialUpdate() override;
    // A group as current node fills the fields, whether or not the view is shown.
    void OnUpdate(CView* sender, long hint, void* obj) override;
    // The user changed one of the fields.
    void OnChangeGroupField();

    CString m_strGroupId;
    CString m_strGroupName;
    CString m_strGroupDescription;

    wxTextCtrl* GetIdEdit() const { return m_pEditId; }
    wxTextCtrl* GetNameEdit() const { return m_pEditName; }
    wxTextCtrl* GetDescriptionEdit() const { return m_pEditDescription; }

private:
    // Data exchange: the strings to the edits (no change notification) or back.
    void DataToControls();
    void ControlsToData();
    // The description wraps its lines at words, or between letters when the
    // text holds a run of letters far longer than any word (model/TextWrap.h).
    void FitDescriptionWrap(const CString& text);

    CLabel* m_label = nullptr;
    wxTextCtrl* m_pEditId = nullptr;
    wxTextCtrl* m_pEditName = nullptr;
    wxTextCtrl* m_pEditDescription = nullptr;
};
