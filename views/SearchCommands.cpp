// The search commands of every view and the search run on the tree view, the
// owner of the search dialog.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/treectrl.h>

#include "dialogs/CDlgSuche.h"
#include "document/CQuirvelDoc.h"
#include "document/SearchRun.h"
#include "document/ViewRules.h"
#include "platform/Checkpoint.h"
#include "views/CMyFormView.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/ViewContext.h"
#include "views/WxProgressBackend.h"
#include "views/WxTreeCtrlAdapter.h"

CDlgSuche* CMyFormView::GetSearchDialog() const {
    ViewContext* frame = GetFrame();
    return frame && frame->GetTreeView() ? frame->GetTreeView()->GetSearchDialog() : nullptr;
}

void CMyFormView::OnSearchReplace() {
    CDlgSuche* dlg = GetSearchDialog();
    if (!dlg) return;
    if (!dlg->GetWindow()) dlg->CreateModeless();
    if (wxDialog* wnd = dlg->GetWindow()) wnd->Raise();
    // a run always starts at the head of the catalogue after F3
    dlg->ResetSearch();
}

void CMyFormView::OnSearchNext() {
    CDlgSuche* dlg = GetSearchDialog();
    if (dlg && dlg->GetWindow()) dlg->OnSearch();
}

void CMyFormView::OnReplaceNext() {
    CDlgSuche* dlg = GetSearchDialog();
    if (dlg && dlg->GetWindow()) dlg->OnReplace();
}

void CMyFormView::OnSearchClose() {
    CDlgSuche* dlg = GetSearchDialog();
    if (!dlg) return;
    dlg->ResetSearch();
    dlg->DestroyWindow();
}

void CMyFormView::OnSearchRun() {
    CQuirvelDoc* doc = GetDoc();
    CDlgSuche* dlg = doc ? GetSearchDialog() : nullptr;
    if (!dlg) return;
    ViewContext* frame = GetFrame();

    SearchRunHooks hooks;
    // the dialog's buttons and the close box work while the run goes on
    hooks.pumpMessages = [] {
        if (wxTheApp) wxTheApp->Yield(true);
    };
    hooks.showNode = [doc, frame](CSet& node) {
        CViewBaum* tree = frame ? frame->GetTreeView() : nullptr;
        wxTreeCtrl* ctrl = tree ? tree->GetTreeCtrl() : nullptr;
        // current first: an edit still open in the pane goes into its own node
        doc->EditCatalogue().SetCurrent(&node);
        if (frame)
            if (int view = viewrules::ViewIdForNodeType(node.m_nType)) frame->SwitchRightView(view);
        if (ctrl && node.m_hItem && ctrl->GetSelection() != WxTreeCtrlAdapter::ToId(node.m_hItem)) {
            // the tree's selection change makes the node current and updates the views
            tree->SelectNodeItem(node.m_hItem);
        } else {
            doc->UpdateAllViews(nullptr);
        }
    };
    hooks.checkChanged = [doc](CSet& node) {
        doc->ShowNodeCheck(node);
    };
    hooks.markModified = [doc] { doc->SetModifiedFlag(TRUE); };
    hooks.syncTreeSelection = [doc] { doc->SyncTreeSelection(); };
    hooks.postNextSearch = [this] { CallAfter([this] { OnSearchRun(); }); };
    // each hit's view fill may show a progress window; the dialog stays
    // usable under it, so that "Suche abbrechen" stops the run
    pelmora::wx::ProgressKeepsWindowUsable keep(dlg->GetWindow());
    RunSearch(doc->EditCatalogue(), *dlg, hooks);
}

int CViewArtikel::HighlightSearchHits() {
    CQuirvelDoc* doc = GetDoc();
    CDlgSuche* dlg = doc ? GetSearchDialog() : nullptr;
    if (!dlg) return 1;
    dlg->m_bShowHit = 0;
    if (!doc->Catalogue().Current()) return 1;
    if (dlg->m_strSearch.IsEmpty()) return 0;
    // the hit's row: the n-th row that carries its field's key
    const SearchHit& hit = dlg->m_shownHit;
    const char* key = SearchFieldKey(hit.field);
    int row = -1;
    for (int r = m_grid.GetFixedRowCount(), n = 0; r < m_grid.GetRowCount() && row < 0; ++r)
        if (m_grid.GetItemText(r, COL_KEY) == key && n++ == hit.valueIndex) row = r;
    if (row < 0) return 1;
    m_grid.SetSelectedCell(row, COL_VALUE);
    m_grid.EnsureVisible(row, COL_VALUE);
    if (m_adapter) {
        wxGrid* grid = m_adapter->GetGrid();
        int r = row - m_grid.GetFixedRowCount(), c = COL_VALUE - m_grid.GetFixedColumnCount();
        if (r >= 0 && r < grid->GetNumberRows() && c >= 0 && c < grid->GetNumberCols()) {
            grid->SetGridCursor(r, c);
            grid->SelectBlock(r, c, r, c);
        }
    }
    return 1;
}
