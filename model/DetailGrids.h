#pragma once
// What the detail views show and store, without a window.
//
// ArticleGrid: the field/value grid of the current article (one row per field
// of the article table, one inserted branch per feature block, feature, price
// block, price, MIME entry, packing unit, surcharge and reference), the
// write-back of edited values and the jump along a reference. HeaderGrid: the
// rows of the catalogue header. GroupFields: the group view's three fields.
// The wx views (views/CViewArtikel.h, CViewKatalog.h, CViewGruppe.h) own these
// over their controls and forward the controls' notifications to them.

#include <functional>
#include <vector>

#include "model/FieldTables.h"
#include "model/GridModel.h"
#include "model/TreeColumn.h"
#include "model/catalogue.h"
#include "platform/CString.h"

// Grid columns of the detail views.
enum DetailColumn : int {
    COL_NUMBER = 0,   // the row's number, fixed
    COL_CAPTION = 1,  // the German caption, in the tree column
    COL_VALUE = 2,
    COL_KEY = 3,  // the element name: the row's key for write-back, search and jumps
};

constexpr COLORREF kGroupFieldColour = 0xFF0000;                        // blue
constexpr UINT kValueFormat = DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX;  // 0x814
constexpr int kPictureRowHeight = 200;

// The settings both detail views give their grid before the tree column is set
// up: editable, 4 columns, 1 fixed row and column, the titles, selection, the
// numeric comparison for column 0, sorting on header click as given.
void SetupDetailGrid(CGridCtrl& grid, BOOL bHeaderSort);

// Column widths for a client area of this width: 30, then c and 2c with
// c = (width - 70) / 3 when c exceeds 300, then 20. In a narrower area the
// caption gets half of width - 70, at most 300, and the value the rest, so
// that the columns fit the area (each at least kMinDetailColumnWidth).
void DetailColumnWidths(int nClientWidth, int anWidths[4]);
constexpr int kMinDetailColumnWidth = 100;

class ArticleGrid {
public:
    ArticleGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog);
    ArticleGrid(const ArticleGrid&) = delete;
    ArticleGrid& operator=(const ArticleGrid&) = delete;

    // The grid settings and the 55 rows outside repeated elements.
    void SetupGrid();

    // Rebuilds the grid for the current node (an article; anything else
    // removes the previous article's branches and empties the values, which
    // then take no edit). Asked for while a fill runs
    // (the reference progress window handles pending events), the refill runs
    // once the running fill has ended.
    void FillArticleGrid(int nMode);

    // Row nRow as the field's row showing strValue; the indexes say which
    // element of a repeated element the row came from (see m_rowPriceDetail).
    int SetFieldRow(const ArticleField& f, int nRow, const CString& strValue, int nIndex1, int nIndex2);
    // Inserts the rows of repeated element strKey at nRow; returns how many.
    int InsertSection(const CString& strKey, int nRow);
    // A picture cell in the value column showing strFileName, looked for in
    // the picture folders strFolder (see CSetCtrl::m_strPictureFolder): below
    // the catalogue's MIME_ROOT in the first, then in the ones the user showed.
    int SetPictureRow(const ArticleField& f, int nRow, const CString& strFolder, const CString& strFileName);

    // An edit is about to start in row nRow. On a reference row naming an
    // article of the catalogue, that article becomes current and the grid is
    // refilled; the edit must then not open (FALSE). TRUE otherwise.
    BOOL OnGridBeginLabelEdit(int nRow);

    // Stores the value of row nRow into the current article when its field is
    // one that is kept, adds the folder a picture row's file dialog chose to
    // the catalogue's picture folders, refills and marks the document
    // modified. 1 when handled.
    int WriteBackArticleField(int nRow);

    bool IsPictureRow(int nRow) const;

    // Before a refill: the key of the last row shown whole becomes the key to
    // keep in sight.
    void RememberKeepKey();

    // The folders a picture cell looks in (one a line): the catalogue's own
    // picture folder with MIME_ROOT below it, then the folders the user showed.
    static CString PictureCellFolders(const CString& strPictureFolders, const CString& strMimeRoot);
    // The picture folders with one more folder the user showed; unchanged when
    // it is one of them already.
    static CString WithChosenPictureFolder(const CString& strPictureFolders, const CString& strMimeRoot,
                                           const CString& strFolder);
    // Where the HTML pages of text/html entries are written (created private).
    static CString HtmlFolder();

    // Sets the document's modified flag.
    std::function<void()> m_fnSetModified;

    int m_bFirstFill = 1;
    CString m_strKeepKey = "SUPPLIER_PID";
    std::vector<CString> m_sectionKeys;  // name and first row of every branch of the current fill
    std::vector<int> m_sectionRows;
    std::vector<CString> m_prevSectionKeys;  // name and expanded state of the previous fill's branches
    std::vector<int> m_prevSectionExpanded;
    std::vector<CString> m_expandedNames;  // the names among them with an expanded branch
    std::vector<int> m_pictureRows;
    std::vector<int> m_htmlRows;        // picture rows that show an HTML page of the fill
    std::vector<int> m_rowPriceDetail;  // per grid row: the element (block) of the repeated element it came from
    std::vector<int> m_rowPrice;        // per grid row: the element within that block (nested ones)
    std::vector<CString> m_htmlFiles;   // the HTML page of MIME entry i

private:
    void DoFill();
    void FillArticle(CSet* pNode);
    // The branches of every element of the repeated element starting at table
    // row nStart whose list head is in pParent; r: the grid row, moved on.
    void FillElements(int nStart, void* pParent, int nOuter, int& r);
    void FillElement(int nStart, void* pElement, int n, int nOuter, int& r);
    void SetStartRow(const ArticleField& s, const void* pElement, int n, int nIndex1, int nIndex2, int r);
    void FillReferences(int nStart, void* pHead, int nCount, int& r);
    CString WriteHtmlPage(int nIndex, const CString& strSource);
    void SetRowIndexes(int nRow, int nIndex1, int nIndex2);

    CGridCtrl& m_grid;
    CTreeColumn& m_tree;
    CSetCtrl& m_catalog;
    CBMECatData m_data;
    bool m_bFilling = false;
    bool m_bRefillPending = false;
};

// The catalogue header view's grid: the 69 rows of the header table.
class HeaderGrid {
public:
    HeaderGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog);

    // The grid settings (sorting on header click) and the 69 rows. Every cell
    // is read-only: nothing edited in the header grid would be stored.
    void SetupGrid();
    void FillHeaderGrid(int nMode);
    int SetHeaderRow(const CString& strKey, int nBase, const CString& strValue);

    int m_bFirstFill = 1;

private:
    CGridCtrl& m_grid;
    CTreeColumn& m_tree;
    CSetCtrl& m_catalog;
    CBMECatHeader m_header;
};

// The group view's three fields.
struct GroupFields {
    CString m_strGroupId;
    CString m_strGroupName;
    CString m_strGroupDescription;

    // Copies the group of the current node; FALSE (fields unchanged) when the
    // current node is not a group.
    BOOL LoadFromCurrent(const CSetCtrl& catalog);
    // Stores the fields into the current group; TRUE when anything changed.
    BOOL StoreIntoCurrent(CSetCtrl& catalog) const;
};
