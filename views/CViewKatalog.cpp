/*
 * Shows the catalogue header table through HeaderGrid, which works on the grid, the tree column
 * and the editable catalogue given to it in the constructor. The first initial update builds,
 * fills and sizes the grid once. Later updates refill it only while it is the shown right view.
 */
#include "views/CViewKatalog.h"

#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "platform/Checkpoint.h"

CViewKatalog::CViewKatalog(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame)
    : CDetailGridView(parent, doc, frame, IDD, VIEW_CATALOG, IDC_GRID), m_logic(m_grid, m_treeColumn, doc->EditCatalogue()) {}

CViewKatalog::~CViewKatalog() = default;

void CViewKatalog::OnInitialUpdate() {
    SetCheckpoint(3501);
    CDetailGridView::OnInitialUpdate();
    if (!m_logic.m_bFirstFill) return;
    CreateGrid();
    m_logic.SetupGrid();
    m_logic.FillHeaderGrid(-1);
    m_treeColumn.TreeDisplayOutline(255);
    m_grid.Refresh();
    ApplyColumnWidths(30, 300, 500, 20);
    m_logic.m_bFirstFill = 0;
}

void CViewKatalog::OnUpdate(CView*, long, void*) {
    SetCheckpoint(3500);
    if (!IsShownRightView() || m_logic.m_bFirstFill) return;
    m_logic.FillHeaderGrid(-1);
}
