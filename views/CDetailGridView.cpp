/*
 * Gives the detail views a wx grid over their grid model, created once by CreateGrid and sized to
 * the whole client area. On every resize the grid is fitted again and DetailColumnWidths shares
 * the client width among the four columns. Until CreateGrid has run, resizing and committing an
 * edit do nothing.
 */
#include "views/CDetailGridView.h"

#include "model/DetailGrids.h"
#include "views/ViewContext.h"

CDetailGridView::CDetailGridView(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame, int templateId, int viewId,
                                 int gridId)
    : CMyFormView(parent, doc, frame, templateId, viewId), m_nGridId(gridId) {
    Bind(wxEVT_SIZE, &CDetailGridView::OnSize, this);
}

CDetailGridView::~CDetailGridView() = default;

bool CDetailGridView::IsShownRightView() const {
    // With a frame the current view id decides, not whether the window is shown.
    if (ViewContext* frame = GetFrame()) return frame->GetCurrentViewId() == GetViewId();
    return IsShown();
}

void CDetailGridView::CommitPendingEdit() {
    if (m_adapter) m_adapter->CommitEdit();
}

void CDetailGridView::CreateGrid() {
    // A second call keeps the existing adapter.
    if (m_adapter) return;
    m_adapter = std::make_unique<WxGridAdapter>(this, m_nGridId, m_grid, &m_treeColumn);
    m_adapter->SetNotify(this);
    m_adapter->SetPictureHandler(&m_picture);
    // the grid scrolls itself; the view only gives it all of its room
    m_adapter->GetGrid()->SetSize(GetClientSize());
}

void CDetailGridView::ApplyColumnWidths(int w0, int w1, int w2, int w3) {
    const int widths[] = {w0, w1, w2, w3};
    for (int c = 0; c < 4; ++c) m_grid.SetColumnWidth(c, widths[c]);
    // The model holds the widths first; the adapter then passes them to the wx grid.
    if (m_adapter) m_adapter->ApplyColumnWidths();
}

void CDetailGridView::OnSize(wxSizeEvent& event) {
    // Skip lets other size handlers run as well.
    event.Skip();
    wxSize client = GetClientSize();
    // Sizes of 0 or 1 pixel, as while the view is still being laid out, are ignored.
    if (client.x <= 1 || client.y <= 1 || !m_adapter) return;
    m_adapter->GetGrid()->SetSize(client);
    int w[4];
    DetailColumnWidths(client.x, w);
    ApplyColumnWidths(w[0], w[1], w[2], w[3]);
}
