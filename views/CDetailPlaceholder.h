#pragma once
// Stands in the right pane for a detail view (catalogue header, group,
// article) that has no view class yet: it names the kind of view and the
// current node, so the pane switching can be seen and tried.

#include <wx/stattext.h>

#include "views/CMyFormView.h"

class CDetailPlaceholder : public CMyFormView {
public:
    CDetailPlaceholder(wxWindow* parent, CQuirvelDoc* doc, int viewId);
    void OnUpdate(CView* sender, long hint, void* obj) override;

private:
    wxStaticText* m_pLabel;
};
