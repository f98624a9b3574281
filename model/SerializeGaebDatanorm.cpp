#include "model/SerializeGaebDatanorm.h"

#include <unistd.h>

#include <array>
#include <memory>
#include <new>
#include <utility>

#include "base/CTool.h"
#include "model/NodeRuns.h"
#include "model/TreeSelection.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"

// ---- the mapping table ----------------------------------------------------------------------
//
// field  article node                                group node            root node
//  1     node type                                   node type             node type
//  2     level                                       level                 level
//  3     check mark                                  check mark            check mark
//  4     DAILY_PRICE of the first price block (0/1)  -                     -
//  5     SUPPLIER_PID                                GROUP_ID              name ("Katalog")
//  6     DESCRIPTION_SHORT                           GROUP_NAME
//  7     DESCRIPTION_LONG                            GROUP_DESCRIPTION
//  8     EAN                                         GROUP_ORDER
//  9     MANUFACTURER_NAME
// 10     MANUFACTURER_PID
// 11     NO_CU_PER_OU
// 12     PRICE_QUANTITY
// 13-20  PRICE_AMOUNT of the first four prices of the first price block, each followed by a
//        byte that is 1 when that price is there
// 21     QUANTITY_MIN
// 22     not used (0)
// 23     ORDER_UNIT
// 24     CONTENT_UNIT
// 25, 26 not used (0)
// 27-34  PRICE_TYPE and PRICE_CURRENCY of those four prices, in pairs
// 35     the parent group's id (GetParentId)        the parent group's id
// 36     MANUFACTURER_TYPE_DESCR
// 37     SUPPLIER_ALT_PID
// 38     ERP_GROUP_SUPPLIER
// 39     not used (0)
// 40     UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER
// 41     UDX.EDXF.DISCOUNT_GROUP_SUPPLIER
// 42     GTIN
// 43-46  UDX.EDXF.NETWEIGHT, NETLENGTH, NETWIDTH, NETDEPTH
// 47     QUANTITY_INTERVAL
// 48     UDX.EDXF.MANUFACTURER_ACRONYM
//
// The plain fields are the rows below, used in both directions; the fields 1 to 5 of the
// root, 3, 4, 13 to 20, 27 to 35 are handled in FillFrom and FillNodeIn.

namespace {

template <class T>
using ProductField = T& (*)(C_BME_Product&);
template <class T>
using GroupField = T& (*)(C_BME_Class_Group&);

template <class T>
struct ArticleRow {
    int field;
    T GdzRecord::*record;
    ProductField<T> node;
};

template <class T>
struct GroupRow {
    int field;
    T GdzRecord::*record;
    GroupField<T> node;
};

constexpr ArticleRow<CString> kArticleTexts[] = {
    {5, &GdzRecord::m_strNumber, [](C_BME_Product& p) -> CString& { return p.m_strSupplierPid; }},
    {6, &GdzRecord::m_strShortText, [](C_BME_Product& p) -> CString& { return p.m_details.m_strDescriptionShort; }},
    {7, &GdzRecord::m_strLongText, [](C_BME_Product& p) -> CString& { return p.m_details.m_strDescriptionLong; }},
    {8, &GdzRecord::m_strEan, [](C_BME_Product& p) -> CString& { return p.m_details.m_strEan; }},
    {9, &GdzRecord::m_strManufacturerName,
     [](C_BME_Product& p) -> CString& { return p.m_details.m_strManufacturerName; }},
    {10, &GdzRecord::m_strManufacturerPid,
     [](C_BME_Product& p) -> CString& { return p.m_details.m_strManufacturerPid; }},
    {23, &GdzRecord::m_strOrderUnit, [](C_BME_Product& p) -> CString& { return p.m_orderDetails.m_strOrderUnit; }},
    {24, &GdzRecord::m_strContentUnit, [](C_BME_Product& p) -> CString& { return p.m_orderDetails.m_strContentUnit; }},
    {36, &GdzRecord::m_strManufacturerTypeDescr,
     [](C_BME_Product& p) -> CString& { return p.m_details.m_strManufacturerTypeDescr; }},
    {37, &GdzRecord::m_strSupplierAltPid, [](C_BME_Product& p) -> CString& { return p.m_details.m_strSupplierAltPid; }},
    {38, &GdzRecord::m_strErpGroupSupplier,
     [](C_BME_Product& p) -> CString& { return p.m_details.m_strErpGroupSupplier; }},
    {40, &GdzRecord::m_strDiscountGroupManufacturer,
     [](C_BME_Product& p) -> CString& { return p.m_udx.m_discountGroup.m_strDiscountGroupManufacturer; }},
    {41, &GdzRecord::m_strDiscountGroupSupplier,
     [](C_BME_Product& p) -> CString& { return p.m_udx.m_discountGroup.m_strDiscountGroupSupplier; }},
    {42, &GdzRecord::m_strGtin, [](C_BME_Product& p) -> CString& { return p.m_details.m_strGtin; }},
    {48, &GdzRecord::m_strManufacturerAcronym,
     [](C_BME_Product& p) -> CString& { return p.m_udx.m_strManufacturerAcronym; }},
};

constexpr ArticleRow<int32_t> kArticleInts[] = {
    {11, &GdzRecord::m_nContentUnits, [](C_BME_Product& p) -> int32_t& { return p.m_orderDetails.m_nNoCuPerOu; }},
    {12, &GdzRecord::m_nPriceQuantity, [](C_BME_Product& p) -> int32_t& { return p.m_orderDetails.m_nPriceQuantity; }},
};

constexpr ArticleRow<double> kArticleDoubles[] = {
    {21, &GdzRecord::m_dQuantityMin, [](C_BME_Product& p) -> double& { return p.m_orderDetails.m_dQuantityMin; }},
    {43, &GdzRecord::m_dNetWeight, [](C_BME_Product& p) -> double& { return p.m_udx.m_logisticDetails.m_dNetweight; }},
    {44, &GdzRecord::m_dNetLength, [](C_BME_Product& p) -> double& { return p.m_udx.m_logisticDetails.m_dNetlength; }},
    {45, &GdzRecord::m_dNetWidth, [](C_BME_Product& p) -> double& { return p.m_udx.m_logisticDetails.m_dNetwidth; }},
    {46, &GdzRecord::m_dNetDepth, [](C_BME_Product& p) -> double& { return p.m_udx.m_logisticDetails.m_dNetdepth; }},
    {47, &GdzRecord::m_dQuantityInterval,
     [](C_BME_Product& p) -> double& { return p.m_orderDetails.m_dQuantityInterval; }},
};

constexpr GroupRow<CString> kGroupTexts[] = {
    {5, &GdzRecord::m_strNumber, [](C_BME_Class_Group& g) -> CString& { return g.m_strGroupId; }},
    {6, &GdzRecord::m_strShortText, [](C_BME_Class_Group& g) -> CString& { return g.m_strGroupName; }},
    {7, &GdzRecord::m_strLongText, [](C_BME_Class_Group& g) -> CString& { return g.m_strGroupDescription; }},
    {8, &GdzRecord::m_strEan, [](C_BME_Class_Group& g) -> CString& { return g.m_strGroupOrder; }},
};

constexpr int kPricesPerRecord = 4;

// A record's value into a node: texts into the arena when there is one.
template <class T>
void Take(T& to, const T& from, CTextArena*) {
    to = from;
}
void Take(CString& to, const CString& from, CTextArena* arena) {
    if (arena) to.AssignIn(*arena, from.view());
    else to = from;
}

// Node to record, for every row of a table.
template <class Row, class Node>
void RowsToRecord(const Row& rows, Node& node, GdzRecord& record) {
    for (const auto& row : rows) record.*row.record = row.node(node);
}

// Record to node, for every row of a table.
template <class Row, class Node>
void RowsToNode(const Row& rows, Node& node, const GdzRecord& record, CTextArena* arena) {
    for (const auto& row : rows) Take(row.node(node), record.*row.record, arena);
}

constexpr int kFields = 48;

// The texts of one record by field number (index 0 and the number fields
// unused); null is an empty text. Writing reads the texts where they are
// kept, a record's own strings or a node's, so that no text is copied on
// its way into the file.
using TextFields = std::array<const CString*, kFields + 1>;

const CString& TextAt(const TextFields& texts, int field) {
    static const CString empty;
    const CString* t = texts[size_t(field)];
    return t ? *t : empty;
}

// The text fields of a record: where each of its strings goes in the file.
// An article's rows name every text besides the prices and the parent id
// (a group's and the root's are among them).
template <class Slot>
void RecordTextSlots(GdzRecord& r, std::array<Slot*, kFields + 1>& slots) {
    slots = {};
    for (const auto& row : kArticleTexts) slots[size_t(row.field)] = &(r.*row.record);
    for (int i = 0; i < kPricesPerRecord; ++i) {
        slots[size_t(27 + 2 * i)] = &r.m_strPriceType[i];
        slots[size_t(28 + 2 * i)] = &r.m_strPriceCurrency[i];
    }
    slots[35] = &r.m_strParentId;
}

// A node's record: its numbers go into numbers (a cleared record), its texts
// are pointed at where the node keeps them.
void NodeFields(CSet& node, GdzRecord& numbers, TextFields& texts) {
    texts = {};
    // an extra node goes as the ordinary node it stands for, as its copy does
    numbers.m_nType = node.m_nType > NODE_EXTRA_BASE ? node.m_nType - NODE_EXTRA_BASE : node.m_nType;
    numbers.m_nLevel = node.GetLevel();
    numbers.m_nCheck = node.GetCheck();
    texts[35] = &node.GetParentId();
    switch (numbers.m_nType) {
    case NODE_ROOT: texts[5] = &node.m_strName; break;
    case NODE_GROUP:
        if (node.m_pGroup)
            for (const auto& row : kGroupTexts) texts[size_t(row.field)] = &row.node(*node.m_pGroup);
        break;
    case NODE_ARTICLE: {
        C_BME_Product& p = node.m_product;
        for (const auto& row : kArticleTexts) texts[size_t(row.field)] = &row.node(p);
        RowsToRecord(kArticleInts, p, numbers);
        RowsToRecord(kArticleDoubles, p, numbers);
        if (const C_BME_Product_Price_Details* block = p.m_priceDetails.GetAt(0)) {
            numbers.m_nDailyPrice = block->m_nDailyPrice ? 1 : 0;
            for (int i = 0; i < kPricesPerRecord; ++i) {
                const C_BME_Product_Price* price = block->m_priceList.GetAt(i);
                if (!price) break;
                numbers.m_dPrice[i] = price->m_dPriceAmount;
                numbers.m_nHasPrice[i] = 1;
                texts[size_t(27 + 2 * i)] = &price->m_strPriceType;
                texts[size_t(28 + 2 * i)] = &price->m_strPriceCurrency;
            }
        }
        break;
    }
    default: break;
    }
}

// Writes the 48 fields in file order: the numbers of r, the texts of texts.
// Every record written carries the fields of version 2.
void StoreFields(CArchive& ar, const GdzRecord& r, const TextFields& t) {
    auto text = [&t](int field) -> const CString& { return TextAt(t, field); };
    ar << r.m_nType << r.m_nLevel << r.m_nCheck << r.m_nDailyPrice;
    for (int f = 5; f <= 10; ++f) ar << text(f);
    ar << r.m_nContentUnits << r.m_nPriceQuantity;
    for (int i = 0; i < kPricesPerRecord; ++i) ar << r.m_dPrice[i] << r.m_nHasPrice[i];
    ar << r.m_dQuantityMin << r.m_nField22 << text(23) << text(24) << r.m_nField25 << r.m_nField26;
    for (int f = 27; f <= 38; ++f) ar << text(f);
    ar << r.m_nField39 << text(40) << text(41);
    ar << text(42) << r.m_dNetWeight << r.m_dNetLength << r.m_dNetWidth << r.m_dNetDepth << r.m_dQuantityInterval
       << text(48);
}

// Asks for the texts a node's record will read, so that they are on their
// way while the node before it is written: they lie anywhere in the heap.
void PrefetchTexts(CSet& node) {
    auto fetch = [](const CString& text) { __builtin_prefetch(text.c_str()); };
    fetch(node.GetParentId());
    if (node.m_nType == NODE_ARTICLE) {
        C_BME_Product& p = node.m_product;
        for (const auto& row : kArticleTexts) fetch(row.node(p));
        if (const C_BME_Product_Price* price = p.m_priceDetails.m_priceList.GetAt(0)) {
            fetch(price->m_strPriceType);
            fetch(price->m_strPriceCurrency);
        }
    } else if (node.m_nType == NODE_GROUP && node.m_pGroup) {
        for (const auto& row : kGroupTexts) fetch(row.node(*node.m_pGroup));
    }
}

// A node's record written straight from the node.
void StoreNode(CArchive& ar, CSet& node) {
    GdzRecord numbers;
    TextFields texts;
    NodeFields(node, numbers, texts);
    StoreFields(ar, numbers, texts);
}

// A node below the subtree's top that goes into a file: one the tree shows
// (every node without a tree) with a check mark.
bool IsWritten(const CSet& node, ITreeCtrl* pTree) { return (!pTree || node.m_hItem) && node.GetCheck() != 0; }

// The nodes below pTop that go into a file.
int CountWritten(const CSet* pTop, ITreeCtrl* pTree) {
    int count = 0;
    for (const CSet& node : CSetCtrl::Subtree(pTop)) count += IsWritten(node, pTree) ? 1 : 0;
    return count;
}

}  // namespace

// ---- record -----------------------------------------------------------------------------------

void GdzRecord::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        TextFields texts;
        RecordTextSlots(*this, texts);
        StoreFields(ar, *this, texts);
        return;
    }
    ar >> m_nType >> m_nLevel >> m_nCheck >> m_nDailyPrice;
    ar >> m_strNumber >> m_strShortText >> m_strLongText >> m_strEan >> m_strManufacturerName >> m_strManufacturerPid;
    ar >> m_nContentUnits >> m_nPriceQuantity;
    for (int i = 0; i < kPricesPerRecord; ++i) ar >> m_dPrice[i] >> m_nHasPrice[i];
    ar >> m_dQuantityMin >> m_nField22 >> m_strOrderUnit >> m_strContentUnit >> m_nField25 >> m_nField26;
    for (int i = 0; i < kPricesPerRecord; ++i) ar >> m_strPriceType[i] >> m_strPriceCurrency[i];
    ar >> m_strParentId >> m_strManufacturerTypeDescr >> m_strSupplierAltPid >> m_strErpGroupSupplier >> m_nField39 >>
        m_strDiscountGroupManufacturer >> m_strDiscountGroupSupplier;
    if (nVersion >= 2) {
        ar >> m_strGtin >> m_dNetWeight >> m_dNetLength >> m_dNetWidth >> m_dNetDepth >> m_dQuantityInterval >>
            m_strManufacturerAcronym;
    } else {
        m_strGtin.Empty();
        m_dNetWeight = m_dNetLength = m_dNetWidth = m_dNetDepth = m_dQuantityInterval = 0;
        m_strManufacturerAcronym.Empty();
    }
}

void GdzRecord::Clear() { *this = GdzRecord(); }

size_t GdzRecord::MinBytes(int nVersion) {
    // an empty text is its one length byte
    constexpr size_t v1 = 3 * 4 + 1 + 6 * 1 + 2 * 4 + 4 * (8 + 1) + 8 + 4 + 2 * 1 + 2 * 1 + 8 * 1 + 4 * 1 + 4 + 2 * 1;
    constexpr size_t v2 = v1 + 1 + 5 * 8 + 1;
    return nVersion >= 2 ? v2 : v1;
}

void GdzRecord::FillFrom(CSet& node) {
    Clear();
    TextFields texts;
    NodeFields(node, *this, texts);
    std::array<CString*, kFields + 1> slots;
    RecordTextSlots(*this, slots);
    for (int f = 1; f <= kFields; ++f)
        if (slots[size_t(f)] && texts[size_t(f)]) *slots[size_t(f)] = *texts[size_t(f)];
}

void GdzRecord::FillNodeIn(CSet& node, CTextArena& arena) const { ApplyTo(node, &arena); }

void GdzRecord::ApplyTo(CSet& node, CTextArena* arena) const {
    node.m_nType = m_nType;
    // only groups and the root are partly checked; whatever else a file says
    // is checked or not
    node.SetCheck(m_nCheck == 0 ? 0 : (m_nCheck == 2 && m_nType != NODE_ARTICLE ? 2 : 1));
    node.SetParentId(m_strParentId);
    switch (m_nType) {
    case NODE_ROOT: Take(node.m_strName, m_strNumber, arena); break;
    case NODE_GROUP:
        if (!node.m_pGroup) node.m_pGroup = new C_BME_Class_Group;
        node.m_pGroup->Clear();
        RowsToNode(kGroupTexts, *node.m_pGroup, *this, arena);
        break;
    case NODE_ARTICLE: {
        C_BME_Product& p = node.m_product;
        RowsToNode(kArticleTexts, p, *this, arena);
        RowsToNode(kArticleInts, p, *this, arena);
        RowsToNode(kArticleDoubles, p, *this, arena);
        bool anyPrice = false;
        for (int i = 0; i < kPricesPerRecord; ++i) anyPrice = anyPrice || m_nHasPrice[i];
        if (anyPrice || m_nDailyPrice) {
            C_BME_Product_Price_Details* block = p.m_priceDetails.AppendBlank(arena);
            block->m_nDailyPrice = m_nDailyPrice ? 1 : 0;
            for (int i = 0; i < kPricesPerRecord; ++i) {
                if (!m_nHasPrice[i]) continue;
                C_BME_Product_Price* price = block->m_priceList.AppendBlank(arena);
                price->m_dPriceAmount = m_dPrice[i];
                Take(price->m_strPriceType, m_strPriceType[i], arena);
                Take(price->m_strPriceCurrency, m_strPriceCurrency[i], arena);
            }
        }
        break;
    }
    default: break;
    }
}

// ---- transfer formats -----------------------------------------------------------------------------

const char* TransferFormatName(int format) {
    switch (format) {
    case CF_ARTICLE_RECORDS: return "application/x-pelmora-article-records";
    case CF_SENDER_PROCESS: return "application/x-pelmora-sender-process";
    default: return "";
    }
}

int32_t CurrentProcessId() { return int32_t(::getpid()); }

CString RecordLimitMessage(int limit, int selected) {
    CString text;
    text.Format("Achtung: Es werden max. %d Artikel (statt %d) in den Zwischenspeicher kopiert.", limit, selected);
    return text;
}

// ---- writing ------------------------------------------------------------------------------------

int CSerializeGaebDatanorm::WriteGdzFile(const CString& strPath, ITreeCtrl* pTree, HTREEITEM hRoot) {
    CSet* root = pTree && hRoot ? pTree->GetItemData(hRoot) : nullptr;
    return WriteFile(strPath, pTree, root);
}

int CSerializeGaebDatanorm::WriteGdzFile(const CString& strPath, CSet* pRoot) {
    return WriteFile(strPath, nullptr, pRoot);
}

int CSerializeGaebDatanorm::WriteFile(const CString& strPath, ITreeCtrl* pTree, CSet* pRoot) {
    // a new file replaces the old one only once it is complete
    CSafeFile file;
    if (!file.OpenFor(strPath)) return -1;
    const bool rootCounts = pRoot && pRoot->GetCheck() != 0;
    // The head's count goes into a file once the records are written: one
    // walk over the nodes instead of two. A pipe or a device cannot go back,
    // so there the nodes are counted first.
    const bool countFirst = file.IsInPlace();
    int count = rootCounts ? 1 : 0;
    if (countFirst) count += CountWritten(pRoot, pTree);

    int written = 0;
    {
        CArchive ar(&file, CArchive::store);
        ar << int32_t(m_nVersion) << int32_t(count);
        if (rootCounts) {
            StoreNode(ar, *pRoot);
            written = 1;
        }
        if (pRoot) {
            CNodeRunWriter runs(ar, [](CArchive& out, CSet& node, CSet* next) {
                if (next) PrefetchTexts(*next);
                StoreNode(out, node);
            });
            for (CSet& node : CSetCtrl::Subtree(pRoot)) {
                if (!IsWritten(node, pTree)) continue;
                runs.Add(&node);
                ++written;
            }
            runs.Finish();
        }
        ar.Close();
    }
    if (!countFirst && written != count) {
        unsigned char head[4];
        for (int i = 0; i < 4; ++i) head[i] = static_cast<unsigned char>(uint32_t(written) >> (8 * i));
        file.Seek(4, CFile::begin);
        file.Write(head, sizeof head);
    }
    file.Commit();
    return written;
}

// ---- transfer -----------------------------------------------------------------------------------

BOOL CSerializeGaebDatanorm::CacheTransferData(ITransferSource* pSource, const TreeSelection& selection,
                                               ITreeCtrl* pTree, HTREEITEM hFirst) {
    if (!pSource) return FALSE;
    int n = 0;
    selection.GetLastSelectedItem(&n);
    if (n > m_nRecordLimit) {
        Ui().AfxMessageBox(RecordLimitMessage(m_nRecordLimit, n), MB_OK);
        n = m_nRecordLimit;
    }
    try {
        CMemFile mem;
        int32_t written = 0;
        {
            CArchive ar(&mem, CArchive::store);
            ar << int32_t(m_nVersion) << int32_t(n);
            for (HTREEITEM h = hFirst; h && written < n; h = selection.GetNextSelectedItem(h)) {
                // an item without a node has nothing to carry, and a blank
                // record is one that no reader takes
                CSet* node = pTree ? pTree->GetItemData(h) : nullptr;
                if (!node) continue;
                StoreNode(ar, *node);
                ++written;
            }
            ar.Close();
        }
        std::vector<unsigned char> block = mem.Detach();
        // the count says what the block holds, also when the walk ended early
        for (int i = 0; i < 4; ++i) block[4 + size_t(i)] = static_cast<unsigned char>(uint32_t(written) >> (8 * i));
        return pSource->SetBlock(CF_ARTICLE_RECORDS, std::move(block)) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CSerializeGaebDatanorm::CacheSenderProcess(ITransferSource* pSource) {
    if (!pSource) return FALSE;
    try {
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            ar << CurrentProcessId();
            ar.Close();
        }
        return pSource->SetBlock(CF_SENDER_PROCESS, mem.Detach()) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CSerializeGaebDatanorm::IsFromOwnProcess(ITransferData* pData) {
    if (!pData || !pData->IsAvailable(CF_SENDER_PROCESS)) return FALSE;
    std::vector<unsigned char> block;
    if (!pData->GetBlock(CF_SENDER_PROCESS, block)) return FALSE;
    try {
        CMemFile mem(std::move(block));
        CArchive ar(&mem, CArchive::load);
        int32_t pid = 0;
        ar >> pid;
        return pid == CurrentProcessId() ? TRUE : FALSE;
    } catch (const CArchiveException&) {
        return FALSE;  // a block too short to hold an id names no process
    }
}

BOOL CSerializeGaebDatanorm::HasArticleData(ITransferData* pData) {
    return pData && pData->IsAvailable(CF_ARTICLE_RECORDS) ? TRUE : FALSE;
}

BOOL CSerializeGaebDatanorm::FreeTransferData(ITransferData* pData) {
    // no text format is ever offered, so there is no text copy to let go of
    if (pData) {
        pData->ReleaseBlock(CF_ARTICLE_RECORDS);
        pData->ReleaseBlock(CF_SENDER_PROCESS);
    }
    return TRUE;
}

// ---- reading and importing -------------------------------------------------------------------------

std::vector<GdzRecord> ReadGdzRecords(CArchive& ar, CTextArena* texts) {
    CArchive::TextArenaScope scope(ar, texts);
    int32_t version = 0, count = 0;
    ar >> version >> count;
    if (version < 1 || version > kGdzVersion || count < 0) throw CArchiveException(CArchiveException::badSchema);
    ar.CheckCount(count, GdzRecord::MinBytes(version));
    std::vector<GdzRecord> records;
    records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        GdzRecord& r = records.emplace_back();
        r.Serialize(ar, version);
        // A record that is neither root, group nor article has no place in the
        // tree the records describe: the records behind it would hang under
        // the wrong node without it, so it is damage like any other.
        if (r.m_nType != NODE_ROOT && r.m_nType != NODE_GROUP && r.m_nType != NODE_ARTICLE)
            throw CArchiveException(CArchiveException::badSchema);
    }
    // bytes behind the last record counted: the count or the records are damaged
    if (ar.BytesLeft() != 0) throw CArchiveException(CArchiveException::badSchema);
    return records;
}

int ReadAndImportGdz(CArchive& ar, CSetCtrl& list, ITreeCtrl* pTree, CSet* pTarget) {
    // the records are read only to be copied into the nodes: their texts need
    // no heap blocks of their own
    CTextArena texts;
    const std::vector<GdzRecord> records = ReadGdzRecords(ar, &texts);
    return ImportGdzRecords(list, pTree, pTarget, records);
}

namespace {

// The group id that nodes hung under `node` carry as their parent id: a
// group's own id; the root (or anything else) names no group.
CString GroupIdOf(const CSet* node) {
    return node && node->m_nType == NODE_GROUP && node->m_pGroup ? node->m_pGroup->m_strGroupId : CString();
}

}  // namespace

int ImportGdzRecords(CSetCtrl& list, ITreeCtrl* pTree, CSet* pTarget, const std::vector<GdzRecord>& records) {
    if (!pTarget) return 0;
    // an article holds no nodes of its own: what is dropped on it goes beside it
    const bool besides = pTarget->m_nType == NODE_ARTICLE && pTarget->GetLevel() > 0;
    const int baseLevel = besides ? pTarget->GetLevel() : pTarget->GetLevel() + 1;
    CSet* after = besides ? pTarget : CSetCtrl::LastOfSubtree(pTarget);
    const CString topParentId = GroupIdOf(besides ? CSetCtrl::ParentOf(pTarget) : pTarget);

    const bool withItems = pTree && pTarget->m_hItem;
    const HTREEITEM topParent =
        withItems ? (besides ? pTree->GetParentItem(pTarget->m_hItem) : pTarget->m_hItem) : nullptr;
    HTREEITEM topAfter = besides ? pTarget->m_hItem : TVI_LAST;

    // The records inserted so far that a later record may hang under, from the
    // top down: a record goes under the last one of a smaller record level,
    // as in the tree it was taken from. Only groups hold nodes, so a record
    // that would go under an article goes beside it, under the article's
    // group.
    struct Open {
        int32_t level;  // the record's level
        int depth;      // below the target: 0 for its direct children
        CSet* node;
    };
    std::vector<Open> open;

    int inserted = 0;
    for (const GdzRecord& r : records) {
        if (r.m_nType != NODE_GROUP && r.m_nType != NODE_ARTICLE) continue;
        while (!open.empty() && (open.back().level >= r.m_nLevel || open.back().node->m_nType != NODE_GROUP))
            open.pop_back();
        const int depth = open.empty() ? 0 : open.back().depth + 1;

        // the new node is appended blank and filled where it stands: no lookup
        // has seen it yet, and copying a filled node would cost as much again
        CSet* node = list.AppendNodeCopy(after, nullptr);
        node->SetLevel(baseLevel + depth);
        r.FillNodeIn(*node, list.TextArena());
        // the group it hangs under here, not the one of the tree it came from
        node->SetParentId(open.empty() ? topParentId : GroupIdOf(open.back().node));
        if (withItems) {
            HTREEITEM parent = open.empty() ? topParent : open.back().node->m_hItem;
            HTREEITEM behind = depth == 0 ? topAfter : TVI_LAST;
            // shown at the deepest level, beside the items of its neighbours in the list
            if (node->GetLevel() >= kMaxTreeLevel) ItemPlaceBehind(*pTree, after, node->GetLevel(), parent, behind);
            HTREEITEM h = pTree->InsertItem(CTool::CutForDisplay(node->GetNodeText()), GetImageIndex(node->m_nType),
                                            GetSelectedImageIndex(node->m_nType), parent, behind);
            if (!h) {
                // the list must not hold a node the tree does not show
                list.RemoveNode(node);
                break;
            }
            pTree->SetItemData(h, node);
            node->m_hItem = h;
            if (depth == 0 && besides) topAfter = h;
        }
        open.push_back(Open{r.m_nLevel, depth, node});
        after = node;
        ++inserted;
    }
    return inserted;
}
