#pragma once
// The catalogue tree in the left pane: a check-box tree of the catalogue that
// the view creates in its first initial update and hands to the document. A
// click on a check box sets the selection marks of the node and its subtree, a
// selected node shows its detail view on the right, the context menu sets how
// deep the tree is expanded. The main window's timers start after the view's
// first initial update.

#include <memory>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "views/CDragDropTreeCtrl.h"
#include "views/CMyFormView.h"
#include "views/WxTreeCtrlAdapter.h"

class CDlgSuche;

class CViewBaum : public CMyFormView {
public:
    enum { IDD = 101, IDC_TREE = 1005 };

    CViewBaum(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame);
    ~CViewBaum() override;

    // First call: creates the tree control, its images and (for an empty
    // catalogue) the root, and tells the main window (which starts its
    // timers). Every call: fills
    // the tree from the catalogue, expanded to the document's depth.
    void OnInitialUpdate() override;

    CDragDropTreeCtrl* GetTreeCtrl() const { return m_pTree; }
    WxTreeCtrlAdapter* GetAdapter() const { return m_pTree ? m_pTree->GetAdapter() : nullptr; }
    // Selects a node's item (the selection change shows its detail view); it
    // becomes the only item marked, as after a click on it.
    void SelectNodeItem(HTREEITEM item);
    // The search dialog of every view, made with the tree (null before).
    CDlgSuche* GetSearchDialog() const { return m_searchDialog.get(); }

    // -- handlers --------------------------------------------------------------------------
    // A click on an item's check box.
    void OnTreeCheckClick(const wxTreeItemId& item);
    // The selection moved to item (invalid: no item is selected any more).
    void OnTreeSelChanged(const wxTreeItemId& item);
    bool OnCommandHelp(unsigned data) override;
    void OnHelpHitTest() override { OnCommandHelp(0); }

    int m_bFirstInit = 1;
    int m_bMixedToggle = 0;

private:
    void CreateTree();
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    CDragDropTreeCtrl* m_pTree = nullptr;   // owns the binding's adapter
    wxImageList* m_pImages = nullptr;       // owned by the tree
    wxImageList* m_pStateImages = nullptr;  // owned by the tree
    std::unique_ptr<CDlgSuche> m_searchDialog;
};
