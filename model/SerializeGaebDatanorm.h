#pragma once
// The GAEB/Datanorm intermediate file (*.gdz) and the record blocks that a drag
// in the catalogue tree places on its data object.
//
// A file is an archive (platform/CArchive.h) holding int32 version (2), int32
// count and that many records of 48 fields; a version-1 record lacks the fields
// 42 to 48. A drag carries the same head and records as the block
// CF_ARTICLE_RECORDS, plus the block CF_SENDER_PROCESS with the int32 process
// id of the program that started the drag, so that a drop target tells a drag
// of its own program from one of another running instance.
//
// Which node data fills which record field is this program's choice: one
// mapping table (SerializeGaebDatanorm.cpp) serves writing and reading, so a
// file written and read again gives back every mapped field. Records of groups
// and articles become groups and articles again; the root's record (the first
// one of a file written from the root) is never imported.

#include <cstdint>
#include <vector>

#include "model/CSet.h"
#include "model/TreeBinding.h"
#include "platform/CArchive.h"
#include "platform/CString.h"
#include "platform/Types.h"

class TreeSelection;

// The format version written; files and blocks of version 1 and 2 are read.
constexpr int32_t kGdzVersion = 2;

// One record: the fields 1 to 48 in file order. What each field holds for a
// group or an article node is the mapping table in the source file.
struct GdzRecord {
    int32_t m_nType = 0;                     // 1  node type (1 root, 2 group, 3 article)
    int32_t m_nLevel = 0;                    // 2  depth in the tree
    int32_t m_nCheck = 0;                    // 3  check mark: 0 unchecked, 1 checked, 2 partly
    uint8_t m_nDailyPrice = 0;               // 4
    CString m_strNumber;                     // 5
    CString m_strShortText;                  // 6
    CString m_strLongText;                   // 7
    CString m_strEan;                        // 8
    CString m_strManufacturerName;           // 9
    CString m_strManufacturerPid;            // 10
    int32_t m_nContentUnits = 0;             // 11
    int32_t m_nPriceQuantity = 0;            // 12
    double m_dPrice[4] = {};                 // 13, 15, 17, 19
    uint8_t m_nHasPrice[4] = {};             // 14, 16, 18, 20: 1 when the price is there
    double m_dQuantityMin = 0;               // 21
    int32_t m_nField22 = 0;                  // 22 not used: written 0
    CString m_strOrderUnit;                  // 23
    CString m_strContentUnit;                // 24
    uint8_t m_nField25 = 0;                  // 25 not used: written 0
    uint8_t m_nField26 = 0;                  // 26 not used: written 0
    CString m_strPriceType[4];               // 27, 29, 31, 33
    CString m_strPriceCurrency[4];           // 28, 30, 32, 34
    CString m_strParentId;                   // 35
    CString m_strManufacturerTypeDescr;      // 36
    CString m_strSupplierAltPid;             // 37
    CString m_strErpGroupSupplier;           // 38
    int32_t m_nField39 = 0;                  // 39 not used: written 0
    CString m_strDiscountGroupManufacturer;  // 40
    CString m_strDiscountGroupSupplier;      // 41
    CString m_strGtin;                       // 42 (version 2)
    double m_dNetWeight = 0;                 // 43 (version 2)
    double m_dNetLength = 0;                 // 44 (version 2)
    double m_dNetWidth = 0;                  // 45 (version 2)
    double m_dNetDepth = 0;                  // 46 (version 2)
    double m_dQuantityInterval = 0;          // 47 (version 2)
    CString m_strManufacturerAcronym;        // 48 (version 2)

    // Writes all 48 fields; reads the fields 42 to 48 only for nVersion 2 or
    // more (older records leave them empty and 0).
    void Serialize(CArchive& ar, int nVersion);
    void Clear();
    // The fewest bytes a record of that version takes (every text empty).
    static size_t MinBytes(int nVersion);

    // The mapping between a node and a record. FillFrom takes type, level,
    // check mark, parent id and the group's or article's data; FillNodeIn
    // makes the node a group or article of the record (an unknown type gives
    // an article node of type 0) and leaves its level to the caller. The
    // node's texts and prices are kept in the arena (for a node of a list,
    // the list's: CSetCtrl::TextArena), so that filling it allocates nothing
    // per text.
    void FillFrom(CSet& node);
    void FillNodeIn(CSet& node, CTextArena& arena) const;

private:
    void ApplyTo(CSet& node, CTextArena* arena) const;
};

// The clipboard formats of a drag, by the numbers the blocks are known by; on
// the desktop they travel under the names TransferFormatName gives.
enum : int {
    CF_SENDER_PROCESS = 98,   // int32 process id of the program that started the drag
    CF_ARTICLE_RECORDS = 99,  // int32 version, int32 count, the records
};
const char* TransferFormatName(int format);

// What a drag source is given: the blocks it offers.
class ITransferSource {
public:
    virtual ~ITransferSource() = default;
    // False when the block cannot be offered.
    virtual bool SetBlock(int format, std::vector<unsigned char> block) = 0;
};

// What a drop target sees of a drag.
class ITransferData {
public:
    virtual ~ITransferData() = default;
    virtual bool IsAvailable(int format) const = 0;
    // The block of a format; false when it is not there (or cannot be read yet).
    virtual bool GetBlock(int format, std::vector<unsigned char>& block) = 0;
    // Lets go of the copy of a block obtained from the data.
    virtual void ReleaseBlock(int format) {}
};

class CSerializeGaebDatanorm : public GdzRecord {
public:
    CSerializeGaebDatanorm() = default;
    virtual ~CSerializeGaebDatanorm() = default;
    virtual void Serialize(CArchive& ar, int nVersion) { GdzRecord::Serialize(ar, nVersion); }

    int m_nVersion = kGdzVersion;
    // The most records a drag places on its data object (the catalogue tree
    // takes the setting max_dragdrop instead).
    int m_nRecordLimit = 100000;

    // Writes a file of hRoot's record (when it counts) and the records of the
    // checked items below it, through a temporary file that replaces the
    // target once everything is written. Returns the number of records, or -1
    // when the file cannot be opened for writing. Write errors throw.
    int WriteGdzFile(const CString& strPath, ITreeCtrl* pTree, HTREEITEM hRoot);
    // The same for a subtree of nodes without a tree (every node is an item).
    int WriteGdzFile(const CString& strPath, CSet* pRoot);

    // Places the block of the selected items (at most m_nRecordLimit, with a
    // message when there are more) from hFirst on in selection order.
    // FALSE when no block could be made.
    BOOL CacheTransferData(ITransferSource* pSource, const TreeSelection& selection, ITreeCtrl* pTree,
                           HTREEITEM hFirst);
    BOOL CacheSenderProcess(ITransferSource* pSource);
    // TRUE when the sender block is there and holds this process's id.
    BOOL IsFromOwnProcess(ITransferData* pData);
    BOOL HasArticleData(ITransferData* pData);
    // Releases the copies of the blocks obtained from the data. Returns TRUE.
    BOOL FreeTransferData(ITransferData* pData);

private:
    int WriteFile(const CString& strPath, ITreeCtrl* pTree, CSet* pRoot);
};

// The message when a drag holds more items than the record limit.
CString RecordLimitMessage(int limit, int selected);

// Reads the head and every record of a file or block. A version other than 1
// or 2, a negative count, a count that the bytes left cannot hold, a record
// cut short, a record whose type is neither root, group nor article, and
// bytes left behind the last counted record (a count too small, or anything
// appended) throw CArchiveException; nothing is kept then. With texts,
// the records' texts are kept there instead of heap blocks of their own (the
// records must not outlive it): for records read only to be imported.
std::vector<GdzRecord> ReadGdzRecords(CArchive& ar, CTextArena* texts = nullptr);

// Inserts the group and article records (root records and records of other
// types are left out) into the catalogue at pTarget, in their order: under a
// root or group as its last children, behind an article as its next siblings.
// The record levels keep the records' own tree shape, at any depth: a record
// goes under the last record before it of a smaller level, and is one of the
// top ones when there is none. Only a group holds nodes: a record that would
// go under an article goes beside it, under the article's group (or the
// target). Each new node's parent id is the id of the group it hangs under
// (empty below the root), whatever the record says. With a tree, every new
// node gets its item at once; without one the caller rebuilds the tree. The
// nodes' texts are kept in the list's text arena. Returns the number of
// nodes inserted.
int ImportGdzRecords(CSetCtrl& list, ITreeCtrl* pTree, CSet* pTarget, const std::vector<GdzRecord>& records);

// Reads every record of a file or block (ReadGdzRecords), then inserts them
// (ImportGdzRecords). A damaged one throws CArchiveException before anything
// is inserted. Returns the number of nodes inserted.
int ReadAndImportGdz(CArchive& ar, CSetCtrl& list, ITreeCtrl* pTree, CSet* pTarget);

// The id the sender block carries for this process.
int32_t CurrentProcessId();
