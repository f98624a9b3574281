/*
 * Fills and edits the detail grids beside the catalogue tree. ArticleGrid turns the current
 * article into rows of a four-column outline grid by walking the kArticleFields table: plain
 * fields go at their table rows, and each element of a repeated part gets a tree branch, with
 * per-row indexes kept so an edit can be written back into the right element. Every edit, and
 * every jump through a reference, ends in a full refill; a refill asked for during a fill runs
 * after it. HeaderGrid shows the catalogue header read-only, and GroupFields copies a group node's
 * texts in and out.
 */
#include "model/DetailGrids.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/CMyFile.h"
#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "model/HeaderFields.h"
#include "platform/BusyGuard.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

namespace {

CString Dec(double d) { return CTool::FormatDecimal(d, false); }
CString Num(int n) { return CTool::IntToText(n); }

// The text of a count row: 3 elements give "Anzahl: 3".
CString Count(int n) {
    CString s;
    s.Format("Anzahl: %d", n);
    return s;
}

// Element indexes count from 0 but show from 1: index 0 gives "1.".
CString Ordinal(int n) {
    CString s;
    s.Format("%d.", n + 1);
    return s;
}

// Group rows and start rows of repeated elements; SetFieldRow colours their values
// kGroupFieldColour.
bool IsGroupKind(const ArticleField& f) { return f.kind == KIND_GROUP || f.kind == KIND_LIST_START; }

// An edited text as a value of the field's type.
FieldValue EditedValue(const ArticleField& f, const CString& value) {
    // Integer and Decimal fields are parsed from the text; every other type stores the text as
    // typed.
    switch (f.type) {
    case FieldType::Integer: return int32_t(CGridCtrl::ParseLeadingInt(value));
    case FieldType::Decimal: return CTool::ParseDecimal(value);
    default: return value;
    }
}

}  // namespace

// ---- shared grid set-up ----------------------------------------------------------------------

void SetupDetailGrid(CGridCtrl& grid, BOOL bHeaderSort) {
    // The columns are number, caption, value and key. The title row and the number column stay
    // fixed, and the fills add the rows below the title.
    grid.SetEditable(TRUE);
    grid.EnableDragAndDrop(TRUE);
    grid.SetColumnCount(4);
    grid.SetRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, COL_NUMBER, " ");
    grid.SetItemText(0, COL_CAPTION, "Feldname");
    grid.SetItemText(0, COL_VALUE, "Wert");
    grid.SetItemText(0, COL_KEY, "---");
    grid.ResetSelectedRange();
    grid.EnableSelection(TRUE);
    grid.ResetSelectedRange();
    // Only the header grid sorts on a title click: HeaderGrid passes TRUE and ArticleGrid passes
    // FALSE.
    grid.SetHeaderSort(bHeaderSort);
    grid.SetCompareFunction(pfnCellNumericCompare, COL_NUMBER);
}

// Widths of the number, caption, value and key columns. On a wide pane of 1000 pixels, room is 930
// and c is 310, giving 30, 310, 620 and 20, so the values get twice the names.
void DetailColumnWidths(int nClientWidth, int anWidths[4]) {
    const int room = nClientWidth - 70;  // the number column, the key column and a scroll bar aside
    const int c = room / 3;
    anWidths[0] = 30;
    anWidths[3] = 20;
    if (c > 300) {
        anWidths[1] = c;
        anWidths[2] = 2 * c;
        return;
    }
    // A narrower pane: a value column wider than the pane would push the
    // field names out of sight whenever a value is shown whole. The values
    // take what the names leave and wrap within it.
    anWidths[1] = std::clamp(room / 2, kMinDetailColumnWidth, 300);
    // On a 700-pixel pane, room is 630 and c is 210, so the names get min(315, 300) = 300 and the
    // values the other 330. Both columns keep at least kMinDetailColumnWidth, even where that
    // passes the pane's width.
    anWidths[2] = std::max(kMinDetailColumnWidth, room - anWidths[1]);
}

// ---- ArticleGrid -------------------------------------------------------------------------------

ArticleGrid::ArticleGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog)
    : m_grid(grid), m_tree(tree), m_catalog(catalog) {}

// The outline starts with the title row plus the root's group rows only; the article's repeated
// elements come in later as branches through InsertSection.
void ArticleGrid::SetupGrid() {
    SetupDetailGrid(m_grid, FALSE);
    int n = m_data.CollectGroupRows("ROOT");
    m_tree.TreeSetup(&m_grid, COL_CAPTION, n + 1, 1, m_data.m_abyLevel, TRUE, TRUE);
}

// Puts the mime root after the first folder of the newline-separated list and keeps the rest, with
// its slashes made forward and trailing ones dropped. For example, "C:/pics/\nD:/more" with root
// "img\" gives "C:/pics/img/\nD:/more".
CString ArticleGrid::PictureCellFolders(const CString& strPictureFolders, const CString& strMimeRoot) {
    int end = strPictureFolders.Find('\n');
    CString folders = end < 0 ? strPictureFolders : strPictureFolders.Left(end);
    CString mimeRoot(strMimeRoot);
    if (!mimeRoot.IsEmpty()) {
        mimeRoot.Replace('\\', '/');
        mimeRoot.TrimRight('/');
        folders += mimeRoot + "/";
    }
    if (end >= 0) folders += strPictureFolders.Mid(end);
    return folders;
}

// Appends strFolder as a new line unless it is empty, spans lines, or equals a folder the picture
// cells already look in, counting the first one with its mime root. For example, "A/" with "B/"
// gives "A/\nB/", and adding "B/" again leaves it unchanged.
CString ArticleGrid::WithChosenPictureFolder(const CString& strPictureFolders, const CString& strMimeRoot,
                                             const CString& strFolder) {
    if (strFolder.IsEmpty() || strFolder.Find('\n') >= 0) return strPictureFolders;
    // The closing newline ends the last folder too, so the loop, which cuts at each newline,
    // compares that folder as well.
    const CString known = PictureCellFolders(strPictureFolders, strMimeRoot) + "\n";
    for (int start = 0, end; (end = known.Find('\n', start)) >= 0; start = end + 1)
        if (known.Mid(start, end - start) == strFolder) return strPictureFolders;
    return strPictureFolders + "\n" + strFolder;
}

CString ArticleGrid::HtmlFolder() {
    // On an existing folder mkdir fails and chmod still narrows the folder's mode; neither result
    // is checked, and the path is returned either way.
    CString folder = paths::Join(paths::UserFolder(true), "html");
    // The pages repeat catalogue texts: only the user may read them.
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

// Each DoFill clears m_pictureRows and SetPictureRow fills it, so it names only rows of the
// current fill.
bool ArticleGrid::IsPictureRow(int nRow) const {
    return std::find(m_pictureRows.begin(), m_pictureRows.end(), nRow) != m_pictureRows.end();
}

// Grows both vectors to reach nRow, with new rows getting 0; a negative row is ignored.
// WriteBackArticleField reads these back to find the element a row belongs to.
void ArticleGrid::SetRowIndexes(int nRow, int nIndex1, int nIndex2) {
    if (nRow < 0) return;
    if (size_t(nRow) >= m_rowPriceDetail.size()) {
        m_rowPriceDetail.resize(size_t(nRow) + 1, 0);
        m_rowPrice.resize(size_t(nRow) + 1, 0);
    }
    m_rowPriceDetail[size_t(nRow)] = nIndex1;
    m_rowPrice[size_t(nRow)] = nIndex2;
}

// The key column carries the field's table name, which WriteBackArticleField looks up again; the
// return value is the one row filled.
int ArticleGrid::SetFieldRow(const ArticleField& f, int nRow, const CString& strValue, int nIndex1, int nIndex2) {
    CString number;
    number.Format("%d", nRow);
    m_grid.SetItemText(nRow, COL_NUMBER, number);
    m_grid.SetItemText(nRow, COL_CAPTION, f.caption);
    m_grid.SetItemText(nRow, COL_VALUE, strValue);
    m_grid.SetItemFgColour(nRow, COL_VALUE, IsGroupKind(f) ? kGroupFieldColour : CLR_DEFAULT);
    m_grid.SetItemText(nRow, COL_KEY, f.name);
    m_grid.SetItemFormat(nRow, COL_VALUE, kValueFormat);
    // Only values that an edit stores may be edited: any other edit would
    // show the old value again after the refill.
    m_grid.SetItemState(nRow, COL_CAPTION, GVIS_READONLY);
    m_grid.SetItemState(nRow, COL_KEY, GVIS_READONLY);
    m_grid.SetItemState(nRow, COL_VALUE, f.Has(FIELD_EDIT) ? 0 : GVIS_READONLY);
    SetRowIndexes(nRow, nIndex1, nIndex2);
    return 1;
}

// Inserts the branch of strKey's group rows at nRow and records key and row, so the next DoFill
// can read the branch's expansion and delete it. Expansion is kept by name: if any branch of a key
// was open, each branch of that key opens again. Returns the rows inserted; when none are
// inserted, nothing is recorded.
int ArticleGrid::InsertSection(const CString& strKey, int nRow) {
    int n = m_data.CollectGroupRows(strKey);
    int inserted = m_tree.InsertTreeBranch(m_data.m_abyLevel, n, nRow, FALSE);
    if (inserted <= 0) return 0;
    m_sectionKeys.push_back(strKey);
    m_sectionRows.push_back(nRow);
    if (std::find(m_expandedNames.begin(), m_expandedNames.end(), strKey) != m_expandedNames.end())
        m_tree.TreeExpandBranch(nRow);
    return inserted;
}

// The value cell becomes a picture cell showing strFileName from the folder list, with the mime
// root joined to its first folder. The key cell and the row's element indexes are not written, and
// the row is listed in m_pictureRows for the write-back.
int ArticleGrid::SetPictureRow(const ArticleField& f, int nRow, const CString& strFolder, const CString& strFileName) {
    CString folder = PictureCellFolders(strFolder, m_catalog.m_header.m_catalog.m_strMimeRoot);
    CString number;
    number.Format("%d", nRow);
    m_grid.SetItemText(nRow, COL_NUMBER, number);
    m_grid.SetItemText(nRow, COL_CAPTION, f.caption);
    m_grid.SetItemState(nRow, COL_CAPTION, GVIS_READONLY);
    m_grid.SetCellType(nRow, COL_VALUE, GVCELL_PICTURE);
    if (CGridCell* cell = m_grid.GetCell(nRow, COL_VALUE)) {
        cell->m_strFileName = strFileName;
        cell->SetDataFolder(folder);
    }
    m_grid.SetItemState(nRow, COL_KEY, GVIS_READONLY);
    m_grid.SetRowHeight(nRow, kPictureRowHeight);
    m_pictureRows.push_back(nRow);
    return 1;
}

// Writes TEMP<n>.HTML for the n-th mime element and rewrites it on each fill; FillElement keeps n
// below 1000. The path is returned even when the file could not be written.
CString ArticleGrid::WriteHtmlPage(int nIndex, const CString& strSource) {
    CString path;
    path.Format("%s/TEMP%d.HTML", HtmlFolder().c_str(), nIndex);
    try {
        CMyFile file;
        if (file.OpenWrite(path, 0)) {
            // The page's bytes are the program's Windows-1252 text; say so, or a
            // browser guesses.
            file.Write("<meta charset=\"windows-1252\">\r\n");
            file.Write(CTool::DecodeCharRefs(strSource));
            file.Close();
        }
    } catch (const CFileException&) {
        // the picture cell then shows its not-found picture
    }
    return path;
}

// Keeps the key of the lowest row wholly in view, which DoFill scrolls back to after a refill;
// does nothing when no non-fixed cell is in view.
void ArticleGrid::RememberKeepKey() {
    CCellRange range = m_grid.GetUnobstructedNonFixedCellRange();
    if (!range.IsValid()) return;
    CString key = m_grid.GetItemText(range.GetMaxRow(), COL_KEY);
    // picture rows carry no key; keep the previous one then
    if (!key.IsEmpty()) m_strKeepKey = key;
}

// A call made during a fill, such as one from events the reference progress window dispatches,
// only marks a refill, and the running call repeats DoFill until none is pending. On an exception
// the flag is cleared before rethrowing, or every later fill would only mark itself. The argument
// is ignored.
void ArticleGrid::FillArticleGrid(int) {
    if (m_bFilling) {
        m_bRefillPending = true;
        return;
    }
    m_bFilling = true;
    try {
        do {
            m_bRefillPending = false;
            DoFill();
        } while (m_bRefillPending);
    } catch (...) {
        m_bFilling = false;
        throw;
    }
    m_bFilling = false;
}

// Rebuilds the rows: saves which keys had an open branch and removes all branches, then fills the
// current article or blanks the values, and finally scrolls the kept key back into view.
void ArticleGrid::DoFill() {
    m_pictureRows.clear();
    m_htmlRows.clear();
    // A grid not yet set up has no branches to read or delete.
    if (m_grid.GetColumnCount() > 0) {
        m_prevSectionKeys.clear();
        m_prevSectionExpanded.clear();
        m_expandedNames.clear();
        for (size_t i = 0; i < m_sectionKeys.size(); ++i) {
            if (m_sectionKeys[i].IsEmpty()) continue;
            bool expanded = m_tree.IsBranchExpanded(m_sectionRows[i]);
            m_prevSectionKeys.push_back(m_sectionKeys[i]);
            m_prevSectionExpanded.push_back(expanded ? 1 : 0);
            // the few branch names, so that an article with thousands of
            // branches does not compare each new one with every old one
            if (expanded &&
                std::find(m_expandedNames.begin(), m_expandedNames.end(), m_sectionKeys[i]) == m_expandedNames.end())
                m_expandedNames.push_back(m_sectionKeys[i]);
        }
        // Deletes from the last branch back: removing a branch moves only the rows below it, so
        // the rows recorded for earlier branches stay correct.
        for (size_t i = m_sectionRows.size(); i-- > 0;) m_tree.DeleteTreeBranch(m_sectionRows[i], FALSE);
        m_sectionKeys.clear();
        m_sectionRows.clear();
        // What remains are the table's own rows, and their element indexes go back to 0.
        m_rowPriceDetail.assign(size_t(m_grid.GetRowCount()), 0);
        m_rowPrice.assign(size_t(m_grid.GetRowCount()), 0);
    }

    CSet* node = m_catalog.Current();
    if (node && node->m_nType == NODE_ARTICLE) {
        FillArticle(node);
    } else {
        // no article: nothing of the one shown before stays to be read or typed into
        for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(); ++row) {
            m_grid.SetItemText(row, COL_VALUE, CString());
            m_grid.SetItemState(row, COL_VALUE, GVIS_READONLY);
        }
    }

    m_tree.TreeRefreshRows();
    m_grid.Refresh();
    // Searches from row 1, past the title row; the first row carrying the kept key is scrolled
    // into view.
    for (int row = 1; row < m_grid.GetRowCount(); ++row) {
        if (m_grid.GetItemText(row, COL_KEY) == m_strKeepKey) {
            m_grid.EnsureVisible(row, 0);
            break;
        }
    }
}

void ArticleGrid::FillArticle(CSet* pNode) {
    // the rows outside repeated elements at their table places, the branches
    // of the repeated elements inserted where their rows stand in the table
    C_BME_Product& p = pNode->m_product;
    // r is the next grid row, and 1 is the first row after the title. Each plain field takes one
    // row, while FillElements moves r past the branches of each list.
    int r = 1;
    // kArticleFieldNext leads on from a list start past its elements' fields, so those fields are
    // written only inside the branches.
    for (int i = 0; i < kArticleFieldCount; i = kArticleFieldNext[size_t(i)]) {
        const ArticleField& f = kArticleFields[i];
        if (f.kind == KIND_LIST_START) {
            FillElements(i, ArticlePart(p, f.holder), -1, r);
            continue;
        }
        CString value;
        if (f.Has(FIELD_COUNT)) {
            // In the table, a count field stands just before the list it counts.
            const ArticleField& list = kArticleFields[i + 1];
            value = Count(ElementCount(list, ArticlePart(p, list.holder)));
        } else if (f.at) {
            value = FieldShownText(f, ArticlePart(p, f.holder));
        }
        // Rows outside repeated elements keep indexes 0, 0; only rows of repeated holders use the
        // indexes on write-back.
        SetFieldRow(f, r++, value, 0, 0);
    }
}

// Fills each element of the list that the start field reaches from pParent, moving r past each
// inserted branch. References go through FillReferences and its progress window, and a null
// element ends the list early.
void ArticleGrid::FillElements(int nStart, void* pParent, int nOuter, int& r) {
    const ArticleField& s = kArticleFields[nStart];
    void* head = s.at(pParent);
    const int count = s.list->count(head);
    if (s.element == FieldHolder::Reference) {
        FillReferences(nStart, head, count, r);
        return;
    }
    for (int n = 0; n < count; ++n) {
        void* element = s.list->at(head, n);
        if (!element) break;
        FillElement(nStart, element, n, nOuter, r);
    }
}

void ArticleGrid::FillElement(int nStart, void* pElement, int n, int nOuter, int& r) {
    const ArticleField& s = kArticleFields[nStart];
    // the indexes a row keeps for its write-back: the element of the outermost
    // repeated element, the element within it
    const int first = nOuter < 0 ? n : nOuter, second = nOuter < 0 ? 0 : n;
    // For an element of a top-level list (nOuter -1), element 2 keeps indexes 2, 0; element 1 of a
    // list inside that element keeps 2, 1. Row r becomes the start row, and the element's plain
    // fields fill the rows after it up to the table's next list start or list end.
    int k = InsertSection(s.name, r);
    SetStartRow(s, pElement, n, first, second, r);
    int j = nStart + 1;
    for (int row = r + 1; kArticleFields[j].kind != KIND_LIST_START && kArticleFields[j].kind != KIND_LIST_END;
         ++j, ++row)
        SetFieldRow(kArticleFields[j], row, FieldShownText(kArticleFields[j], pElement), first, second);
    // r moves past the whole branch, and the element's nested lists insert their branches there,
    // each passing n as the outer index.
    r += k;
    for (; kArticleFields[j].kind == KIND_LIST_START; j = kArticleFieldNext[size_t(j)]) FillElements(j, pElement, n, r);
}

// The start row shows a one-line summary of the element, built according to the kind of element it
// holds.
void ArticleGrid::SetStartRow(const ArticleField& s, const void* pElement, int n, int nIndex1, int nIndex2, int r) {
    switch (s.element) {
    case FieldHolder::FeatureBlock:
    case FieldHolder::PriceBlock: SetFieldRow(s, r, Ordinal(n), nIndex1, nIndex2); return;
    case FieldHolder::Feature: {
        const C_BME_Feature* ft = static_cast<const C_BME_Feature*>(pElement);
        CString text;
        // For example, name "Länge", value "12", unit "mm" and details "gerundet" give "Länge: 12
        // mm, gerundet".
        text.Format("%s: %s %s", ft->m_strFName.c_str(), ft->m_strFValue.c_str(), ft->m_strFUnit.c_str());
        if (!ft->m_strFValueDetails.IsEmpty()) text += ", " + ft->m_strFValueDetails;
        SetFieldRow(s, r, text, nIndex1, nIndex2);
        return;
    }
    case FieldHolder::Price: {
        const C_BME_Product_Price* pr = static_cast<const C_BME_Product_Price*>(pElement);
        SetFieldRow(s, r, Dec(pr->m_dPriceAmount) + " " + pr->m_strPriceCurrency + " (" + pr->m_strPriceType + ")",
                    nIndex1, nIndex2);
        return;
    }
    case FieldHolder::Mime: {
        // documents and pictures
        const C_BME_Mime* m = static_cast<const C_BME_Mime*>(pElement);
        const CString& type = m->m_strMimeType;
        // Types are matched anywhere in the text. text/plain shows its source as text, text/html
        // becomes a page shown in a picture cell, other text types give an empty row, and
        // everything else becomes a picture looked up in the catalogue's picture folders.
        bool text = type.Find("text/") >= 0;
        bool html = text && type.Find("text/html") >= 0;
        if (text && type.Find("text/plain") >= 0) {
            SetFieldRow(s, r, m->m_strMimeSource, nIndex1, nIndex2);
        } else if (html && n < 1000) {
            if (m_htmlFiles.size() <= size_t(n)) m_htmlFiles.resize(size_t(n) + 1);
            m_htmlFiles[size_t(n)] = WriteHtmlPage(n, m->m_strMimeSource);
            SetPictureRow(s, r, CString(), m_htmlFiles[size_t(n)]);
            // Listing the row here keeps a folder chosen in this cell out of the picture folders.
            m_htmlRows.push_back(r);
        } else if (text) {
            SetFieldRow(s, r, CString(), nIndex1, nIndex2);
        } else {
            SetPictureRow(s, r, m_catalog.m_strPictureFolder, m->m_strMimeSource);
        }
        return;
    }
    case FieldHolder::PackingUnit: {
        const C_BME_UDX_EDXF_Unit* pu = static_cast<const C_BME_UDX_EDXF_Unit*>(pElement);
        CString text = Num(pu->m_nQuantityMin) + " - " + Num(pu->m_nQuantityMax) + " : " + pu->m_strPackingUnitCode;
        SetFieldRow(s, r, text, nIndex1, nIndex2);
        return;
    }
    case FieldHolder::Surcharge:
        SetFieldRow(s, r, static_cast<const C_BME_UDX_EDXF_Surcharge*>(pElement)->m_strSurchargeType, nIndex1, nIndex2);
        return;
    case FieldHolder::Reference: {
        const C_BME_Product_Reference* ref = static_cast<const C_BME_Product_Reference*>(pElement);
        // The text is the target's number followed by " <<<", the short description and ">>>";
        // OnGridBeginLabelEdit cuts the number back out of it.
        CString text = ref->m_strProdIdTo;
        // an empty number names no article (it would find the catalogue's root)
        CSet* target = ref->m_strProdIdTo.IsEmpty() ? nullptr : m_catalog.FindArticleByPid(ref->m_strProdIdTo);
        if (target) text += " <<<" + target->m_product.m_details.m_strDescriptionShort + ">>>";
        SetFieldRow(s, r, text, nIndex1, nIndex2);
        return;
    }
    default: SetFieldRow(s, r, CString(), nIndex1, nIndex2); return;
    }
}

void ArticleGrid::FillReferences(int nStart, void* pHead, int nCount, int& r) {
    if (nCount <= 0) return;
    const ArticleField& s = kArticleFields[nStart];
    // The progress window handles pending events: timers must wait, and a
    // refill asked for meanwhile runs after this one (FillArticleGrid).
    BusyGuard busy;
    CProgressWnd progress(nullptr, "Artikelverweise werden aufgebaut ");
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);
    for (int i = 0; i < nCount; ++i) {
        void* ref = s.list->at(pHead, i);
        if (!ref) break;
        // Every tenth reference updates the window and lets pending events run; at the 50th of 200
        // the bar shows 25.
        if (i % 10 == 0) {
            progress.SetMessageText("%d von %d Artikel zugeordnet", i, nCount);
            progress.SetProgressPos(100 * i / nCount);
            progress.PumpMessages(TRUE);
        }
        // References are top-level elements, so each keeps indexes i, 0.
        FillElement(nStart, ref, i, -1, r);
    }
    progress.DestroyWindow();
}

// Returns TRUE to let the edit start. On a reference row whose value is "4711 <<<Schraube>>>", the
// text before " <<<" ("4711") names the article to jump to, and that article becomes current
// before the grid refills. A value without the marks, or with no number before them, is edited as
// usual.
BOOL ArticleGrid::OnGridBeginLabelEdit(int nRow) {
    if (m_bFilling) return FALSE;  // the grid is half built
    if (m_grid.GetItemText(nRow, COL_KEY) != "REFERENCE") return TRUE;
    CString value = m_grid.GetItemText(nRow, COL_VALUE);
    int a = value.Find(" <<<");
    int b = value.Find(">>>");
    if (a <= 0 || b <= 0) return TRUE;
    CSet* target = m_catalog.FindArticleByPid(value.Left(a));
    if (!target) return TRUE;
    m_catalog.SetCurrent(target);
    FillArticleGrid(-1);
    // the edit would open on whatever cell of the other article now sits here
    return FALSE;
}

// Returns 0 for the title row, rows outside the grid, a running fill, or a current node that is
// not an article; otherwise it returns 1, even when nothing was stored.
int ArticleGrid::WriteBackArticleField(int nRow) {
    if (nRow <= 0 || nRow >= m_grid.GetRowCount() || m_bFilling) return 0;
    CSet* node = m_catalog.Current();
    if (!node || node->m_nType != NODE_ARTICLE) return 0;
    C_BME_Product& p = node->m_product;
    CString key = m_grid.GetItemText(nRow, COL_KEY);
    CString value = m_grid.GetItemText(nRow, COL_VALUE);

    const ArticleField* f = FindArticleField(key.view());
    if (f && f->Has(FIELD_EDIT)) {
        void* holder = nullptr;
        // Repeated holders are found through the row's two element indexes; a row past the index
        // vectors stores nothing.
        if (!IsRepeatedHolder(f->holder)) holder = ArticlePart(p, f->holder);
        else if (size_t(nRow) < m_rowPriceDetail.size())
            holder = ArticleHolder(p, f->holder, m_rowPriceDetail[size_t(nRow)], m_rowPrice[size_t(nRow)]);
        if (holder) m_catalog.StoreArticleField(*f, holder, EditedValue(*f, value));
    }
    // A folder chosen for a missing picture serves every picture of the
    // catalogue not found where the catalogue's pictures are: it is added to
    // the folders looked in, so that the pictures found before stay found.
    // HTML pages live in the program's own folder and say nothing about where
    // the pictures are.
    if (IsPictureRow(nRow) && std::find(m_htmlRows.begin(), m_htmlRows.end(), nRow) == m_htmlRows.end()) {
        if (const CGridCell* cell = m_grid.GetCell(nRow, COL_VALUE))
            m_catalog.m_strPictureFolder = WithChosenPictureFolder(
                m_catalog.m_strPictureFolder, m_catalog.m_header.m_catalog.m_strMimeRoot, cell->GetDataFolder());
    }
    // The refill shows the value as stored, which is why only editable values may be edited, and
    // rebuilds the picture cells from the possibly widened folder list.
    FillArticleGrid(-1);
    if (m_fnSetModified) m_fnSetModified();
    return 1;
}

// ---- HeaderGrid --------------------------------------------------------------------------------

HeaderGrid::HeaderGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog)
    : m_grid(grid), m_tree(tree), m_catalog(catalog) {}

void HeaderGrid::SetupGrid() {
    // Unlike the article grid, a title click sorts the header rows; FillHeaderGrid puts them back
    // in table order.
    SetupDetailGrid(m_grid, TRUE);
    int n = m_header.CollectGroupRows("ROOT");
    m_tree.TreeSetup(&m_grid, COL_CAPTION, n + 1, 1, m_header.m_abyLevel, TRUE, TRUE);
}

// The row is nBase plus the field's id in the header table. Every column but the number is
// read-only and the key stays empty, so the header grid only displays values. Returns the one row
// written.
int HeaderGrid::SetHeaderRow(const CString& strKey, int nBase, const CString& strValue) {
    int row = nBase + m_header.FindFieldId(strKey);
    CString number;
    number.Format("%d", row);
    m_grid.SetItemText(row, COL_NUMBER, number);
    m_grid.SetItemText(row, COL_CAPTION, m_header.GetFieldCaption(strKey));
    m_grid.SetItemText(row, COL_VALUE, strValue);
    m_grid.SetItemFgColour(row, COL_VALUE, m_header.IsGroupField(strKey) ? kGroupFieldColour : CLR_DEFAULT);
    // long values wrap within their column, as the article's do
    m_grid.SetItemFormat(row, COL_VALUE, kValueFormat);
    m_grid.SetItemText(row, COL_KEY, CString());
    for (int col = COL_CAPTION; col <= COL_KEY; ++col) m_grid.SetItemState(row, col, GVIS_READONLY);
    return 1;
}

void HeaderGrid::FillHeaderGrid(int) {
    // A sort on a title click moved the rows; the fill puts every row back at
    // its table place, so the outline levels go back with them.
    int n = m_header.CollectGroupRows("ROOT");
    m_tree.SetLevels(m_header.m_abyLevel, n);

    for (const HeaderField& f : kHeaderFields) SetHeaderRow(f.name, 0, HeaderValueText(f, m_catalog));

    m_tree.TreeRefreshRows();
    m_grid.Refresh();
}

// ---- GroupFields -------------------------------------------------------------------------------

BOOL GroupFields::LoadFromCurrent(const CSetCtrl& catalog) {
    // Copies the three texts from a current group node that has group data; otherwise it returns
    // FALSE and leaves the members as they were.
    CSet* node = catalog.Current();
    if (!node || node->m_nType != NODE_GROUP || !node->m_pGroup) return FALSE;
    m_strGroupId = node->m_pGroup->m_strGroupId;
    m_strGroupName = node->m_pGroup->m_strGroupName;
    m_strGroupDescription = node->m_pGroup->m_strGroupDescription;
    return TRUE;
}

// Returns FALSE when the current node is not a group or nothing differs, so TRUE means the group
// changed.
BOOL GroupFields::StoreIntoCurrent(CSetCtrl& catalog) const {
    CSet* node = catalog.Current();
    if (!node || node->m_nType != NODE_GROUP || !node->m_pGroup) return FALSE;
    C_BME_Class_Group& g = *node->m_pGroup;
    if (g.m_strGroupId == m_strGroupId && g.m_strGroupName == m_strGroupName &&
        g.m_strGroupDescription == m_strGroupDescription)
        return FALSE;
    bool idChanged = g.m_strGroupId != m_strGroupId;
    g.m_strGroupId = m_strGroupId;
    g.m_strGroupName = m_strGroupName;
    g.m_strGroupDescription = m_strGroupDescription;
    // the group-id index must see the new id
    if (idChanged) catalog.InvalidateIndexes();
    return TRUE;
}
