#pragma once
// The article view (right pane, id 4): every field of the current article as
// a field/value grid with a branch per repeated element, pictures in picture
// cells, editable values for the fields an edit stores, and the jump to a
// referenced article by starting an edit in its reference row. What is shown
// and stored is decided by ArticleGrid (model/DetailGrids.h).

#include "model/DetailGrids.h"
#include "views/CDetailGridView.h"

class CViewArtikel : public CDetailGridView {
public:
    enum { IDD = 137, IDC_GRID = 137 };

    CViewArtikel(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame);
    ~CViewArtikel() override;

    // The first call builds the grid and fills it, later ones only refresh.
    void OnInitialUpdate() override;
    // Refills, keeping the last fully shown field in sight, while the frame shows this view.
    void OnUpdate(CView* sender, long hint, void* obj) override;

    void FillArticleGrid(int nMode) { m_logic.FillArticleGrid(nMode); }
    int WriteBackArticleField(int nRow) { return m_logic.WriteBackArticleField(nRow); }
    ArticleGrid& GetLogic() { return m_logic; }
    // The search's hit shown last: its cell selected and in sight
    // (views/SearchCommands.cpp). 0 for an empty search text, else 1.
    int HighlightSearchHits();

    // -- grid notifications ---------------------------------------------------------------------
    bool OnGridBeginLabelEdit(int nRow, int nCol) override;
    void OnGridEndLabelEdit(int nRow, int nCol) override;

private:
    ArticleGrid m_logic;
};
