#pragma once
// What the article view and the catalogue header view share: a field/value
// grid (model, tree column, wx adapter, picture cells) that fills the view and
// shares its width out among the columns when the view is resized.

#include <memory>

#include "model/GridModel.h"
#include "model/TreeColumn.h"
#include "views/CGridCellPicture.h"
#include "views/CMyFormView.h"
#include "views/WxGridAdapter.h"

class CDetailGridView : public CMyFormView, public IGridNotify {
public:
    CDetailGridView(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame, int templateId, int viewId, int gridId);
    ~CDetailGridView() override;

    CGridCtrl& GetGridModel() { return m_grid; }
    CTreeColumn& GetTreeColumn() { return m_treeColumn; }
    // Null until the first initial update has built the grid.
    WxGridAdapter* GetAdapter() const { return m_adapter.get(); }
    CGridCellPicture& GetPictureCells() { return m_picture; }

    // The main frame shows this view on the right (without a frame: the view is shown).
    bool IsShownRightView() const;
    // An open cell editor stores its text, as Enter would.
    void CommitPendingEdit() override;

protected:
    // The wx grid over the model, filling the view.
    void CreateGrid();
    // The columns' widths to the grid.
    void ApplyColumnWidths(int w0, int w1, int w2, int w3);
    void OnSize(wxSizeEvent& event);

    CGridCtrl m_grid;
    CTreeColumn m_treeColumn;
    CGridCellPicture m_picture;
    std::unique_ptr<WxGridAdapter> m_adapter;

private:
    int m_nGridId;
};
