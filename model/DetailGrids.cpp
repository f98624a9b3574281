#include "model/DetailGrids.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/CMyFile.h"
#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "platform/BusyGuard.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

namespace {

CString Dec(double d) { return CTool::FormatDecimal(d, false); }
CString Num(int n) { return CTool::IntToText(n); }

CString Count(int n) {
    CString s;
    s.Format("Anzahl: %d", n);
    return s;
}

CString Ordinal(int n) {
    CString s;
    s.Format("%d.", n + 1);
    return s;
}

// The price-block fields a value row of a branch stores into.
bool IsBranchStoredKey(const CString& key) {
    return key == "VALID_START_DATE" || key == "VALID_END_DATE" || key == "PRICE_TYPE" || key == "PRICE_AMOUNT";
}

}  // namespace

// ---- shared grid set-up ----------------------------------------------------------------------

void SetupDetailGrid(CGridCtrl& grid, BOOL bHeaderSort) {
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
    grid.SetHeaderSort(bHeaderSort);
    grid.SetCompareFunction(pfnCellNumericCompare, COL_NUMBER);
}

void DetailColumnWidths(int nClientWidth, int anWidths[4]) {
    int c = (nClientWidth - 70) / 3;
    anWidths[0] = 30;
    anWidths[1] = c > 300 ? c : 300;
    anWidths[2] = c > 300 ? 2 * c : 900;
    anWidths[3] = 20;
}

// ---- ArticleGrid -------------------------------------------------------------------------------

ArticleGrid::ArticleGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog)
    : m_grid(grid), m_tree(tree), m_catalog(catalog) {}

void ArticleGrid::SetupGrid() {
    SetupDetailGrid(m_grid, FALSE);
    int n = m_data.CollectGroupRows("ROOT");
    m_tree.TreeSetup(&m_grid, COL_CAPTION, n + 1, 1, m_data.m_abyLevel, TRUE, TRUE);
}

namespace {

struct StoredField {
    const char* key;
    CString C_BME_Product_Details::*field;  // null: SUPPLIER_PID, a field of the article itself
};

// The article's text fields that an edit in the grid stores.
const StoredField kStoredFields[] = {
    {"SUPPLIER_PID", nullptr},
    {"DESCRIPTION_SHORT", &C_BME_Product_Details::m_strDescriptionShort},
    {"DESCRIPTION_LONG", &C_BME_Product_Details::m_strDescriptionLong},
    {"EAN", &C_BME_Product_Details::m_strEan},
    {"GTIN", &C_BME_Product_Details::m_strGtin},
    {"UPC", &C_BME_Product_Details::m_strUpc},
    {"SUPPLIER_ALT_PID", &C_BME_Product_Details::m_strSupplierAltPid},
    {"BUYER_PID", &C_BME_Product_Details::m_strBuyerPid},
    {"MANUFACTURER_PID", &C_BME_Product_Details::m_strManufacturerPid},
    {"MANUFACTURER_NAME", &C_BME_Product_Details::m_strManufacturerName},
    {"MANUFACTURER_TYPE_DESCR", &C_BME_Product_Details::m_strManufacturerTypeDescr},
    {"ERP_GROUP_BUYER", &C_BME_Product_Details::m_strErpGroupBuyer},
    {"ERP_GROUP_SUPPLIER", &C_BME_Product_Details::m_strErpGroupSupplier},
    {"SPECIAL_TREATMENT_CLASS", &C_BME_Product_Details::m_strSpecialTreatmentClass},
    {"DELIVERY_TIME", &C_BME_Product_Details::m_strDeliveryTime},
    {"KEYWORD", &C_BME_Product_Details::m_strKeyword},
    {"REMARKS", &C_BME_Product_Details::m_strRemarks},
    {"SEGMENT", &C_BME_Product_Details::m_strSegment},
    {"PRODUCT_ORDER", &C_BME_Product_Details::m_strProductOrder},
    {"PRODUCT_STATUS", &C_BME_Product_Details::m_strProductStatus},
    {"INTERNATIONAL_RESTRICTIONS", &C_BME_Product_Details::m_strInternationalRestrictions},
    {"PRODUCT_TYPE", &C_BME_Product_Details::m_strProductType},
    {"PRODUCT_CATEGORY", &C_BME_Product_Details::m_strProductCategory},
};

const StoredField* FindStoredField(const CString& key) {
    for (const StoredField& f : kStoredFields)
        if (key == f.key) return &f;
    return nullptr;
}

}  // namespace

CString* ArticleGrid::StoredTextField(C_BME_Product& p, const CString& key) {
    const StoredField* f = FindStoredField(key);
    if (!f) return nullptr;
    return f->field ? &(p.m_details.*(f->field)) : &p.m_strSupplierPid;
}

CString ArticleGrid::StripMimeRoot(const CString& strFolder, const CString& strMimeRoot) {
    CString root(strMimeRoot);
    root.Replace('\\', '/');
    root.Trim('/');
    if (root.IsEmpty()) return strFolder;
    CString folder(strFolder);
    folder.Replace('\\', '/');
    folder.TrimRight('/');
    int cut = folder.GetLength() - root.GetLength();
    if (cut <= 0 || folder[cut - 1] != '/') return strFolder;
    if (folder.Mid(cut).CompareNoCase(root) != 0) return strFolder;
    return folder.Left(cut);  // keeps the separator in front of MIME_ROOT
}

CString ArticleGrid::HtmlFolder() {
    CString folder = paths::Join(paths::UserFolder(true), "html");
    // The pages repeat catalogue texts: only the user may read them.
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    return folder;
}

bool ArticleGrid::IsValueStored(int nRow) const {
    if (nRow < m_grid.GetFixedRowCount() || nRow >= m_grid.GetRowCount()) return false;
    CString key = m_grid.GetItemText(nRow, COL_KEY);
    return FindStoredField(key) != nullptr || IsBranchStoredKey(key);
}

bool ArticleGrid::IsPictureRow(int nRow) const {
    return std::find(m_pictureRows.begin(), m_pictureRows.end(), nRow) != m_pictureRows.end();
}

void ArticleGrid::SetRowIndexes(int nRow, int nIndex1, int nIndex2) {
    if (nRow < 0) return;
    if (size_t(nRow) >= m_rowPriceDetail.size()) {
        m_rowPriceDetail.resize(size_t(nRow) + 1, 0);
        m_rowPrice.resize(size_t(nRow) + 1, 0);
    }
    m_rowPriceDetail[size_t(nRow)] = nIndex1;
    m_rowPrice[size_t(nRow)] = nIndex2;
}

int ArticleGrid::SetFieldRow(const CString& strKey, int nRow, const CString& strValue, int nIndex1, int nIndex2) {
    CString number;
    number.Format("%d", nRow);
    m_grid.SetItemText(nRow, COL_NUMBER, number);
    m_grid.SetItemText(nRow, COL_CAPTION, m_data.GetFieldCaption(strKey));
    m_grid.SetItemText(nRow, COL_VALUE, strValue);
    m_grid.SetItemFgColour(nRow, COL_VALUE, m_data.IsGroupField(strKey) ? kGroupFieldColour : CLR_DEFAULT);
    m_grid.SetItemText(nRow, COL_KEY, strKey);
    m_grid.SetItemFormat(nRow, COL_VALUE, kValueFormat);
    // Only values that an edit stores may be edited: any other edit would
    // show the old value again after the refill.
    m_grid.SetItemState(nRow, COL_CAPTION, GVIS_READONLY);
    m_grid.SetItemState(nRow, COL_KEY, GVIS_READONLY);
    m_grid.SetItemState(nRow, COL_VALUE, IsValueStored(nRow) ? 0 : GVIS_READONLY);
    SetRowIndexes(nRow, nIndex1, nIndex2);
    return 1;
}

int ArticleGrid::SetFieldRowById(const CString& strKey, int nBase, const CString& strValue) {
    return SetFieldRow(strKey, nBase + m_data.FindFieldId(strKey), strValue, 0, 0);
}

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

int ArticleGrid::SetPictureRow(const CString& strKey, int nRow, const CString& strFolder,
                               const CString& strFileName) {
    CString folder(strFolder);
    CString mimeRoot = m_catalog.m_header.m_catalog.m_strMimeRoot;
    if (!mimeRoot.IsEmpty()) {
        mimeRoot.Replace('\\', '/');
        mimeRoot.TrimRight('/');
        folder += mimeRoot + "/";
    }
    CString number;
    number.Format("%d", nRow);
    m_grid.SetItemText(nRow, COL_NUMBER, number);
    m_grid.SetItemText(nRow, COL_CAPTION, m_data.GetFieldCaption(strKey));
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

void ArticleGrid::RememberKeepKey() {
    CCellRange range = m_grid.GetUnobstructedNonFixedCellRange();
    if (!range.IsValid()) return;
    CString key = m_grid.GetItemText(range.GetMaxRow(), COL_KEY);
    // picture rows carry no key; keep the previous one then
    if (!key.IsEmpty()) m_strKeepKey = key;
}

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

void ArticleGrid::DoFill() {
    m_pictureRows.clear();
    m_htmlRows.clear();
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
            if (expanded && std::find(m_expandedNames.begin(), m_expandedNames.end(), m_sectionKeys[i]) ==
                                m_expandedNames.end())
                m_expandedNames.push_back(m_sectionKeys[i]);
        }
        for (size_t i = m_sectionRows.size(); i-- > 0;) m_tree.DeleteTreeBranch(m_sectionRows[i], FALSE);
        m_sectionKeys.clear();
        m_sectionRows.clear();
        m_rowPriceDetail.assign(size_t(m_grid.GetRowCount()), 0);
        m_rowPrice.assign(size_t(m_grid.GetRowCount()), 0);
    }

    CSet* node = m_catalog.m_pCurrent;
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
    for (int row = 1; row < m_grid.GetRowCount(); ++row) {
        if (m_grid.GetItemText(row, COL_KEY) == m_strKeepKey) {
            m_grid.EnsureVisible(row, 0);
            break;
        }
    }
}

void ArticleGrid::FillArticle(CSet* pNode) {
    const C_BME_Product& p = pNode->m_product;
    const C_BME_Product_Details& d = p.m_details;

    SetFieldRowById("SUPPLIER_PID", 0, p.m_strSupplierPid);
    SetFieldRowById("PRODUCT_DETAILS", 0, d.m_strDescriptionShort);
    SetFieldRowById("DESCRIPTION_SHORT", 0, d.m_strDescriptionShort);
    SetFieldRowById("DESCRIPTION_LONG", 0, d.m_strDescriptionLong);
    SetFieldRowById("EAN", 0, d.m_strEan);
    SetFieldRowById("GTIN", 0, d.m_strGtin);
    SetFieldRowById("UPC", 0, d.m_strUpc);
    SetFieldRowById("SUPPLIER_ALT_PID", 0, d.m_strSupplierAltPid);
    SetFieldRowById("BUYER_PID", 0, d.m_strBuyerPid);
    SetFieldRowById("MANUFACTURER_PID", 0, d.m_strManufacturerPid);
    SetFieldRowById("MANUFACTURER_NAME", 0, d.m_strManufacturerName);
    SetFieldRowById("MANUFACTURER_TYPE_DESCR", 0, d.m_strManufacturerTypeDescr);
    SetFieldRowById("ERP_GROUP_BUYER", 0, d.m_strErpGroupBuyer);
    SetFieldRowById("ERP_GROUP_SUPPLIER", 0, d.m_strErpGroupSupplier);
    SetFieldRowById("SPECIAL_TREATMENT_CLASS", 0, d.m_strSpecialTreatmentClass);
    SetFieldRowById("DELIVERY_TIME", 0, d.m_strDeliveryTime);
    SetFieldRowById("KEYWORD", 0, d.m_strKeyword);
    SetFieldRowById("REMARKS", 0, d.m_strRemarks);
    SetFieldRowById("SEGMENT", 0, d.m_strSegment);
    SetFieldRowById("PRODUCT_ORDER", 0, d.m_strProductOrder);
    SetFieldRowById("PRODUCT_STATUS", 0, d.m_strProductStatus);
    SetFieldRowById("INTERNATIONAL_RESTRICTIONS", 0, d.m_strInternationalRestrictions);
    SetFieldRowById("PRODUCT_TYPE", 0, d.m_strProductType);
    SetFieldRowById("PRODUCT_CATEGORY", 0, d.m_strProductCategory);

    int r = m_data.FindFieldId("PRODUCT_CATEGORY") + 1;

    // feature blocks and their features
    for (int n = 0; n < p.m_features.m_nCount; ++n) {
        const C_BME_Product_Features* block = p.m_features.GetAt(n);
        if (!block) break;
        int k = InsertSection("PRODUCT_FEATURES", r);
        SetFieldRow("PRODUCT_FEATURES", r, Ordinal(n), n, 0);
        SetFieldRow("REFERENCE_FEATURE_SYSTEM_NAME", r + 1, block->m_strReferenceFeatureSystemName, n, 0);
        SetFieldRow("REFERENCE_FEATURE_GROUP_ID", r + 2, block->m_strReferenceFeatureGroupId, n, 0);
        SetFieldRow("REFERENCE_FEATURE_GROUP_NAME", r + 3, block->m_strReferenceFeatureGroupName, n, 0);
        r += k;
        for (int f = 0; f < block->m_featureList.m_nCount; ++f) {
            const C_BME_Feature* ft = block->m_featureList.GetAt(f);
            if (!ft) break;
            CString text;
            text.Format("%s: %s %s", ft->m_strFName.c_str(), ft->m_strFValue.c_str(), ft->m_strFUnit.c_str());
            if (!ft->m_strFValueDetails.IsEmpty()) text += ", " + ft->m_strFValueDetails;
            k = InsertSection("FEATURE", r);
            SetFieldRow("FEATURE", r, text, n, f);
            SetFieldRow("FNAME", r + 1, ft->m_strFName, n, f);
            SetFieldRow("FVALUE", r + 2, ft->m_strFValue, n, f);
            SetFieldRow("FUNIT", r + 3, ft->m_strFUnit, n, f);
            SetFieldRow("FVALUE_DETAILS", r + 4, ft->m_strFValueDetails, n, f);
            r += k;
        }
    }

    // price blocks and their prices
    for (int n = 0; n < p.m_priceDetails.m_nCount; ++n) {
        const C_BME_Product_Price_Details* block = p.m_priceDetails.GetAt(n);
        if (!block) break;
        int k = InsertSection("PRODUCT_PRICE_DETAIL", r);
        SetFieldRow("PRODUCT_PRICE_DETAIL", r, Ordinal(n), n, 0);
        SetFieldRow("VALID_START_DATE", r + 1, block->m_strValidStartDate, n, 0);
        SetFieldRow("VALID_END_DATE", r + 2, block->m_strValidEndDate, n, 0);
        SetFieldRow("DAILY_PRICE", r + 3, Num(block->m_nDailyPrice), n, 0);
        r += k;
        for (int q = 0; q < block->m_priceList.m_nCount; ++q) {
            const C_BME_Product_Price* pr = block->m_priceList.GetAt(q);
            if (!pr) break;
            k = InsertSection("PRODUCT_PRICE", r);
            SetFieldRow("PRODUCT_PRICE", r,
                        Dec(pr->m_dPriceAmount) + " " + pr->m_strPriceCurrency + " (" + pr->m_strPriceType + ")", n, q);
            SetFieldRow("PRICE_TYPE", r + 1, pr->m_strPriceType, n, q);
            SetFieldRow("PRICE_AMOUNT", r + 2, Dec(pr->m_dPriceAmount), n, q);
            SetFieldRow("PRICE_FORMULA", r + 3, pr->m_strPriceFormula, n, q);
            SetFieldRow("PRICE_CURRENCY", r + 4, pr->m_strPriceCurrency, n, q);
            SetFieldRow("TAX", r + 5, Dec(pr->m_dTax), n, q);
            SetFieldRow("PRICE_FACTOR", r + 6, Dec(pr->m_dPriceFactor), n, q);
            SetFieldRow("LOWER_BOUND", r + 7, Dec(pr->m_dLowerBound), n, q);
            SetFieldRow("TERRITORY", r + 8, pr->m_strTerritory, n, q);
            r += k;
        }
    }

    // documents and pictures
    SetFieldRow("MIME_INFO", r, Count(p.m_mime.m_nCount), 0, 0);
    ++r;
    for (int i = 0; i < p.m_mime.m_nCount; ++i) {
        const C_BME_Mime* m = p.m_mime.GetAt(i);
        if (!m) break;
        int k = InsertSection("MIME", r);
        const CString& type = m->m_strMimeType;
        bool text = type.Find("text/") >= 0;
        bool html = text && type.Find("text/html") >= 0;
        if (text && type.Find("text/plain") >= 0) {
            SetFieldRow("MIME", r, m->m_strMimeSource, i, 0);
        } else if (html && i < 1000) {
            if (m_htmlFiles.size() <= size_t(i)) m_htmlFiles.resize(size_t(i) + 1);
            m_htmlFiles[size_t(i)] = WriteHtmlPage(i, m->m_strMimeSource);
            SetPictureRow("MIME", r, CString(), m_htmlFiles[size_t(i)]);
            m_htmlRows.push_back(r);
        } else if (text) {
            SetFieldRow("MIME", r, CString(), i, 0);
        } else {
            SetPictureRow("MIME", r, m_catalog.m_strPictureFolder, m->m_strMimeSource);
        }
        SetFieldRow("MIME_TYPE", r + 1, m->m_strMimeType, i, 0);
        SetFieldRow("MIME_SOURCE", r + 2, html ? CTool::DecodeCharRefs(m->m_strMimeSource) : m->m_strMimeSource, i, 0);
        SetFieldRow("MIME_DESCR", r + 3, m->m_strMimeDescr, i, 0);
        SetFieldRow("MIME_ALT", r + 4, m->m_strMimeAlt, i, 0);
        SetFieldRow("MIME_PURPOSE", r + 5, m->m_strMimePurpose, i, 0);
        SetFieldRow("MIME_ORDER", r + 6, Num(m->m_nMimeOrder), i, 0);
        r += k;
    }

    // order and logistic details, ETIM extension fields
    const C_BME_Product_Order_Details& o = p.m_orderDetails;
    const C_BME_User_Defined_Extensions& u = p.m_udx;
    int base = r - m_data.FindFieldId("PRODUCT_ORDER_DETAILS");
    SetFieldRowById("PRODUCT_ORDER_DETAILS", base, o.m_strOrderUnit);
    SetFieldRowById("ORDER_UNIT", base, o.m_strOrderUnit);
    SetFieldRowById("CONTENT_UNIT", base, o.m_strContentUnit);
    SetFieldRowById("NO_CU_PER_OU", base, Num(o.m_nNoCuPerOu));
    SetFieldRowById("PRICE_QUANTITY", base, Num(o.m_nPriceQuantity));
    SetFieldRowById("QUANTITY_MIN", base, Dec(o.m_dQuantityMin));
    SetFieldRowById("QUANTITY_INTERVAL", base, Dec(o.m_dQuantityInterval));
    SetFieldRowById("QUANTITY_MAX", base, Dec(o.m_dQuantityMax));
    SetFieldRowById("PRODUCT_LOGISTIC_DETAILS", base, p.m_logisticDetails.m_strCustomsTariffNumber);
    SetFieldRowById("CUSTOMS_TARIFF_NUMBER", base, p.m_logisticDetails.m_strCustomsTariffNumber);
    SetFieldRowById("COUNTRY_OF_ORIGIN", base, p.m_logisticDetails.m_strCountryOfOrigin);
    SetFieldRowById("ETIM_EXTENSION", base, u.m_strManufacturerAcronym);
    SetFieldRowById("MANUFACTURER_ACRONYM", base, u.m_strManufacturerAcronym);
    SetFieldRowById("EXPIRATION_DATE", base, u.m_strExpirationDate);
    SetFieldRowById("DISCOUNT_GROUP_MANUFACTURER", base, u.m_discountGroup.m_strDiscountGroupManufacturer);
    SetFieldRowById("DISCOUNT_GROUP_SUPPLIER", base, u.m_discountGroup.m_strDiscountGroupSupplier);
    SetFieldRowById("UDX.EDXF.PACKING_UNITS", base, Count(u.m_packingUnits.m_nCount));
    r = base + m_data.FindFieldId("UDX.EDXF.PACKING_UNITS") + 1;

    for (int i = 0; i < u.m_packingUnits.m_nCount; ++i) {
        const C_BME_UDX_EDXF_Unit* pu = u.m_packingUnits.GetAt(i);
        if (!pu) break;
        int k = InsertSection("UDX.EDXF.PACKING_UNIT", r);
        SetFieldRow("UDX.EDXF.PACKING_UNIT", r,
                    Num(pu->m_nQuantityMin) + " - " + Num(pu->m_nQuantityMax) + " : " + pu->m_strPackingUnitCode, i, 0);
        SetFieldRow("UDX.EDXF.QUANTITY_MIN", r + 1, Num(pu->m_nQuantityMin), i, 0);
        SetFieldRow("UDX.EDXF.QUANTITY_MAX", r + 2, Num(pu->m_nQuantityMax), i, 0);
        SetFieldRow("UDX.EDXF.PACKING_UNIT_CODE", r + 3, pu->m_strPackingUnitCode, i, 0);
        SetFieldRow("UDX.EDXF.VOLUME", r + 4, Dec(pu->m_dVolume), i, 0);
        SetFieldRow("UDX.EDXF.WEIGHT", r + 5, Dec(pu->m_dWeight), i, 0);
        SetFieldRow("UDX.EDXF.LENGTH", r + 6, Dec(pu->m_dLength), i, 0);
        SetFieldRow("UDX.EDXF.WIDTH", r + 7, Dec(pu->m_dWidth), i, 0);
        SetFieldRow("UDX.EDXF.DEPTH", r + 8, Dec(pu->m_dDepth), i, 0);
        SetFieldRow("UDX.EDXF.EAN", r + 9, pu->m_strEan, i, 0);
        r += k;
    }

    const C_BME_UDX_EDXF_Product_Logistic_Details& ul = u.m_logisticDetails;
    base = r - m_data.FindFieldId("UDX.EDXF.PRODUCT_LOGISTIC_DETAILS");
    SetFieldRowById("UDX.EDXF.PRODUCT_LOGISTIC_DETAILS", base, CString());
    SetFieldRowById("UDX.EDXF.NETWEIGHT", base, Dec(ul.m_dNetweight));
    SetFieldRowById("UDX.EDXF.NETLENGTH", base, Dec(ul.m_dNetlength));
    SetFieldRowById("UDX.EDXF.NETWIDTH", base, Dec(ul.m_dNetwidth));
    SetFieldRowById("UDX.EDXF.NETDEPTH", base, Dec(ul.m_dNetdepth));
    SetFieldRowById("UDX.EDXF.PREFERENCE_KEY", base, ul.m_strPreferenceKey);
    SetFieldRowById("UDX.EDXF.REGION_OF_ORIGIN", base, ul.m_strRegionOfOrigin);
    SetFieldRowById("UDX.EDXF.REACH.HEADER", base, u.m_reach.m_strReachInfo);
    SetFieldRowById("UDX.EDXF.REACH.LISTDATE", base, u.m_reach.m_strReachListdate);
    SetFieldRowById("UDX.EDXF.REACH.INFO", base, u.m_reach.m_strReachInfo);
    SetFieldRowById("UDX.EDXF.SURCHARGE_LIST", base, Count(u.m_surcharges.m_nCount));
    r = base + m_data.FindFieldId("UDX.EDXF.SURCHARGE_LIST") + 1;

    for (int i = 0; i < u.m_surcharges.m_nCount; ++i) {
        const C_BME_UDX_EDXF_Surcharge* s = u.m_surcharges.GetAt(i);
        if (!s) break;
        int k = InsertSection("UDX.EDXF.SURCHARGE", r);
        SetFieldRow("UDX.EDXF.SURCHARGE", r, s->m_strSurchargeType, i, 0);
        SetFieldRow("UDX.EDXF.SURCHARGE_TYPE", r + 1, s->m_strSurchargeType, i, 0);
        SetFieldRow("UDX.EDXF.SURCHARGE_MANNER", r + 2, s->m_strSurchargeManner, i, 0);
        SetFieldRow("UDX.EDXF.SURCHARGE_PERCENTAGE", r + 3, Dec(s->m_dSurchargePercentage), i, 0);
        SetFieldRow("UDX.EDXF.SURCHARGE_PRICE_AMOUNT", r + 4, Dec(s->m_dSurchargePriceAmount), i, 0);
        SetFieldRow("UDX.EDXF.MATERIAL_BASIS", r + 5, Dec(s->m_dMaterialBasis), i, 0);
        SetFieldRow("UDX.EDXF.MATERIAL_BASIS_WEIGHT", r + 6, Dec(s->m_dMaterialBasisWeight), i, 0);
        SetFieldRow("UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD", r + 7, Dec(s->m_dMaterialBasisSurchargeThreshold), i, 0);
        SetFieldRow("UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER", r + 8, Dec(s->m_dMaterialBasisSurchargeShutter), i, 0);
        SetFieldRow("UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT", r + 9, Dec(s->m_dMaterialBasisSurchargeCredit), i, 0);
        SetFieldRow("UDX.EDXF.SURCHARGE_CALCULATION", r + 10, Dec(s->m_dSurchargeCalculation), i, 0);
        r += k;
    }

    SetFieldRow("PRODUCT_REFERENCE", r, Count(p.m_references.m_nCount), 0, 0);
    ++r;
    FillReferences(p, r);
    SetFieldRow("END", r, CString(), 0, 0);
}

void ArticleGrid::FillReferences(const C_BME_Product& p, int& r) {
    int count = p.m_references.m_nCount;
    if (count <= 0) return;
    // The progress window handles pending events: timers must wait, and a
    // refill asked for meanwhile runs after this one (FillArticleGrid).
    BusyGuard busy;
    CProgressWnd progress(nullptr, "Artikelverweise werden aufgebaut ");
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);
    for (int i = 0; i < count; ++i) {
        const C_BME_Product_Reference* ref = p.m_references.GetAt(i);
        if (!ref) break;
        if (i % 10 == 0) {
            progress.SetMessageText("%d von %d Artikel zugeordnet", i, count);
            progress.SetProgressPos(100 * i / count);
            progress.PumpMessages(TRUE);
        }
        CString text = ref->m_strProdIdTo;
        // an empty number names no article (it would find the catalogue's root)
        CSet* target = ref->m_strProdIdTo.IsEmpty() ? nullptr : m_catalog.FindArticleByPid(ref->m_strProdIdTo);
        if (target) text += " <<<" + target->m_product.m_details.m_strDescriptionShort + ">>>";
        int k = InsertSection("REFERENCE", r);
        SetFieldRow("REFERENCE", r, text, i, 0);
        SetFieldRow("REFERENCE_TYPE", r + 1, ref->m_strReferenceType, i, 0);
        SetFieldRow("REFERENCE_QUANTITY", r + 2, Num(ref->m_nReferenceQuantity), i, 0);
        SetFieldRow("REFERENCE_PROD_ID_TO", r + 3, ref->m_strProdIdTo, i, 0);
        SetFieldRow("REFERENCE_DESCR", r + 4, ref->m_strReferenceDescr, i, 0);
        r += k;
    }
    progress.DestroyWindow();
}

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

int ArticleGrid::WriteBackArticleField(int nRow) {
    if (nRow <= 0 || nRow >= m_grid.GetRowCount() || m_bFilling) return 0;
    CSet* node = m_catalog.m_pCurrent;
    if (!node || node->m_nType != NODE_ARTICLE) return 0;
    C_BME_Product& p = node->m_product;
    CString key = m_grid.GetItemText(nRow, COL_KEY);
    CString value = m_grid.GetItemText(nRow, COL_VALUE);

    if (CString* field = StoredTextField(p, key)) {
        *field = value;
        // the article-number index must see the new number
        if (key == "SUPPLIER_PID") m_catalog.InvalidateIndexes();
    }
    if (size_t(nRow) < m_rowPriceDetail.size() && IsBranchStoredKey(key)) {
        C_BME_Product_Price_Details* block = p.m_priceDetails.GetAt(m_rowPriceDetail[size_t(nRow)]);
        C_BME_Product_Price* price = block ? block->m_priceList.GetAt(m_rowPrice[size_t(nRow)]) : nullptr;
        if (block && key == "VALID_START_DATE") block->m_strValidStartDate = value;
        else if (block && key == "VALID_END_DATE") block->m_strValidEndDate = value;
        else if (price && key == "PRICE_TYPE") price->m_strPriceType = value;
        else if (price && key == "PRICE_AMOUNT") price->m_dPriceAmount = CTool::ParseDecimal(value);
    }
    // A folder chosen for a missing picture serves every picture of the
    // catalogue. HTML pages live in the program's own folder and say nothing
    // about where the pictures are.
    if (IsPictureRow(nRow) && std::find(m_htmlRows.begin(), m_htmlRows.end(), nRow) == m_htmlRows.end()) {
        if (const CGridCell* cell = m_grid.GetCell(nRow, COL_VALUE))
            m_catalog.m_strPictureFolder =
                StripMimeRoot(cell->GetDataFolder(), m_catalog.m_header.m_catalog.m_strMimeRoot);
    }
    FillArticleGrid(-1);
    if (m_fnSetModified) m_fnSetModified();
    return 1;
}

// ---- HeaderGrid --------------------------------------------------------------------------------

HeaderGrid::HeaderGrid(CGridCtrl& grid, CTreeColumn& tree, CSetCtrl& catalog)
    : m_grid(grid), m_tree(tree), m_catalog(catalog) {}

void HeaderGrid::SetupGrid() {
    SetupDetailGrid(m_grid, TRUE);
    int n = m_header.CollectGroupRows("ROOT");
    m_tree.TreeSetup(&m_grid, COL_CAPTION, n + 1, 1, m_header.m_abyLevel, TRUE, TRUE);
}

int HeaderGrid::SetHeaderRow(const CString& strKey, int nBase, const CString& strValue) {
    int row = nBase + m_header.FindFieldId(strKey);
    CString number;
    number.Format("%d", row);
    m_grid.SetItemText(row, COL_NUMBER, number);
    m_grid.SetItemText(row, COL_CAPTION, m_header.GetFieldCaption(strKey));
    m_grid.SetItemText(row, COL_VALUE, strValue);
    m_grid.SetItemFgColour(row, COL_VALUE, m_header.IsGroupField(strKey) ? kGroupFieldColour : CLR_DEFAULT);
    m_grid.SetItemText(row, COL_KEY, CString());
    for (int col = COL_CAPTION; col <= COL_KEY; ++col) m_grid.SetItemState(row, col, GVIS_READONLY);
    return 1;
}

void HeaderGrid::FillHeaderGrid(int) {
    const C_BME_Header& h = m_catalog.m_header;
    const C_BME_Catalog& c = h.m_catalog;
    const C_BME_Address& ba = h.m_buyer.m_address;
    const C_BME_Address& sa = h.m_supplier.m_address;

    // A sort on a title click moved the rows; the fill puts every row back at
    // its table place, so the outline levels go back with them.
    int n = m_header.CollectGroupRows("ROOT");
    m_tree.SetLevels(m_header.m_abyLevel, n);

    SetHeaderRow("BMECAT version", 0, m_catalog.m_strVersion);
    SetHeaderRow("HEADER", 0, CString());
    SetHeaderRow("GENERATOR_INFO", 0, h.m_strGeneratorInfo);
    SetHeaderRow("CATALOG", 0, c.m_strCatalogName);
    SetHeaderRow("LANGUAGE", 0, c.m_strLanguage);
    SetHeaderRow("CATALOG_ID", 0, c.m_strCatalogId);
    SetHeaderRow("CATALOG_VERSION", 0, c.m_strCatalogVersion);
    SetHeaderRow("CATALOG_NAME", 0, c.m_strCatalogName);
    SetHeaderRow("DATETIME", 0, c.m_strDate);
    SetHeaderRow("DATE", 0, c.m_strDate);
    SetHeaderRow("TIME", 0, c.m_strTime);
    SetHeaderRow("TIMEZONE", 0, c.m_strTimezone);
    SetHeaderRow("TERRITORY", 0, c.m_strTerritory);
    SetHeaderRow("CURRENCY", 0, c.m_strCurrency);
    SetHeaderRow("MIME_ROOT", 0, c.m_strMimeRoot);
    SetHeaderRow("PRICE_FLAG", 0, c.m_strPriceFlag);
    SetHeaderRow("PRICE_FACTOR", 0, CTool::FormatDecimal(c.m_dPriceFactor, false));
    SetHeaderRow("VALID_START_DATE", 0, c.m_strValidStartDate);
    SetHeaderRow("VALID_END_DATE", 0, c.m_strValidEndDate);
    SetHeaderRow("PRODUCT_TYPE", 0, c.m_strProductType);
    SetHeaderRow("COUNTRY_OF_ORIGIN", 0, c.m_strCountryOfOrigin);
    SetHeaderRow("BUYER", 0, h.m_buyer.m_strBuyerName);
    SetHeaderRow("BUYER_ID", 0, h.m_buyer.m_strBuyerId);
    SetHeaderRow("BUYER_NAME", 0, h.m_buyer.m_strBuyerName);
    SetHeaderRow("SUPPLIER", 0, h.m_supplier.m_strSupplierName);
    SetHeaderRow("SUPPLIER_ID", 0, h.m_supplier.m_strSupplierId);
    SetHeaderRow("SUPPLIER_NAME", 0, h.m_supplier.m_strSupplierName);
    SetHeaderRow("ETIM", 0, h.m_etim.m_strVersion);
    SetHeaderRow("VERSION", 0, h.m_etim.m_strVersion);

    // the two addresses: the supplier's rows carry a leading underscore
    SetHeaderRow("ADDRESS", 0, ba.m_strName);
    SetHeaderRow("_ADDRESS", 0, sa.m_strName);
    for (const AddressField& a : g_addressFields) {
        SetHeaderRow(a.name, 0, ba.*a.field);
        SetHeaderRow(CString("_") + a.name, 0, sa.*a.field);
    }

    m_tree.TreeRefreshRows();
    m_grid.Refresh();
}

// ---- GroupFields -------------------------------------------------------------------------------

BOOL GroupFields::LoadFromCurrent(CSetCtrl& catalog) {
    CSet* node = catalog.m_pCurrent;
    if (!node || node->m_nType != NODE_GROUP || !node->m_pGroup) return FALSE;
    m_strGroupId = node->m_pGroup->m_strGroupId;
    m_strGroupName = node->m_pGroup->m_strGroupName;
    m_strGroupDescription = node->m_pGroup->m_strGroupDescription;
    return TRUE;
}

BOOL GroupFields::StoreIntoCurrent(CSetCtrl& catalog) const {
    CSet* node = catalog.m_pCurrent;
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
