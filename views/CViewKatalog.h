#pragma once
// The catalogue header view (right pane, id 2): the 69 rows of the header
// table with the catalogue's version, catalogue data, buyer, supplier and
// ETIM version. A click on a column title sorts the rows by that column, a
// second click the other way round. Nothing edited here would be stored, so
// the grid is read-only.

#include "model/DetailGrids.h"
#include "views/CDetailGridView.h"

class CViewKatalog : public CDetailGridView {
public:
    enum { IDD = 138, IDC_GRID = 138 };

    CViewKatalog(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame);
    ~CViewKatalog() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint, void* obj) override;

    void FillHeaderGrid(int nMode) { m_logic.FillHeaderGrid(nMode); }
    HeaderGrid& GetLogic() { return m_logic; }

private:
    HeaderGrid m_logic;
};
