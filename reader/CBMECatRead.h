#pragma once
// The BMEcat reader: reads one BMEcat 1.2 or 2005 file (T_NEW_CATALOG) into the
// document's catalogue without an XML library. The file comes as a sequence of
// pieces from CMyFile::ReadPiece, each the text up to and including the next
// '>'; the reader joins them into whole markup (comments, CDATA sections,
// processing instructions, attribute values holding '>'), recognises start
// tags, end tags and element texts, and hands each element to a parser of its
// own. Element names of both BMEcat versions are accepted side by side.
//
// Every problem met is written as a German message line ("\r\n" first, most of
// them with "Zeile %d") into a text the caller owns and shows after the read;
// nothing is appended once that text has reached 50,000 characters.
//
// One object serves one read: construct on the stack, ReadCatalog, then the
// document runs the two checks (CheckXmlSyntax, ValidateXmlSchema), which use
// none of the reader's state.

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/CMyFile.h"
#include "model/catalogue.h"
#include "platform/CString.h"
#include "platform/Types.h"
#include "reader/ReadScan.h"

class CProgressWnd;

class CBMECatRead {
public:
    CBMECatRead();
    virtual ~CBMECatRead();
    CBMECatRead(const CBMECatRead&) = delete;
    CBMECatRead& operator=(const CBMECatRead&) = delete;

    // Reads the file into pCatalog, which holds only its root node; group and
    // article nodes are appended. 0 when the file cannot be opened or when no
    // BMECAT start tag stands among the first 1,000 pieces; otherwise 1, also
    // when the file ended inside an element or the user cancelled (what was
    // read stays in the catalogue).
    int ReadCatalog(CString strPath, CSetCtrl* pCatalog, CString* pMessages);
    // The last ReadCatalog met a BMECAT element.
    bool FoundBmecat() const { return m_bFoundBmecat; }

    // Well-formedness check and schema validation, run by the document after
    // the read.
    int CheckXmlSyntax(CString strPath, CString* pMessages, bool* pWellFormed = nullptr);
    // Starts the well-formedness check of the file on a thread of its own, to
    // run while ReadCatalog reads the same file; the next CheckXmlSyntax of
    // that path waits for it and gives its result and messages exactly where
    // a check run then would. The check touches nothing the reader uses.
    void StartXmlCheck(const CString& strPath);
    int ValidateXmlSchema(CString strPath, CString* pMessages);
    static CString ReadVersionElement(CString strPath);

    // -- scanner ------------------------------------------------------------------
    // Value of the first attribute whose name contains `name` (so "type" also
    // finds price_type), converted from the file's encoding as element texts
    // are, references decoded, lower-cased; values may stand in double or
    // single quotes.
    BOOL GetAttribute(std::string_view attributes, const CString& name, CString& value);
    // Decoded text of the element whose start tag ends the piece; reads on
    // through the element's end tag. "" for a self-closing element.
    CString ReadElementText(const CString& piece, const CString& tag);
    // The same as a view into the reader's buffers, valid until the next read.
    std::string_view ReadElementTextView(const CString& piece, const CString& tag);
    // Reads on to the end of the element started in the piece; 1 when found,
    // 0 at the end of the file.
    int SkipElement(const CString& piece, const CString& tag);
    static char FirstCharOrBlank(const CString& s);

    // -- value readers (each returns 1) -----------------------------------------------
    int ReadTextField(CString& field, const CString& piece, const CString& tag, CSetCtrl* pCatalog, CString* pMessages,
                      BOOL bIsoDate);
    int ReadIntField(int* pField, const CString& piece, const CString& tag, CSetCtrl* pCatalog, CString* pMessages);
    int ReadDecimalField(double* pField, const CString& piece, const CString& tag, CSetCtrl* pCatalog,
                         CString* pMessages);

    // -- element parsers: 1 at the element's end, 0 when the file ended first ------------
    int ParseBmecat(CSetCtrl* pCatalog, CString* pMessages);
    int ParseHeader(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseCatalog(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseDateTime(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseBuyer(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseSupplier(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseAddress(C_BME_Address* pAddress, CString* pMessages, const CString& tag);
    int ParseHeaderUserDefinedExtensions(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseNewCatalog(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseClassificationSystem(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseClassificationGroup(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);
    int ParseProductToCatalogGroupMap(CSetCtrl* pCatalog, CString* pMessages, const CString& tag);

    int ParseProduct(CSetCtrl* pCatalog, CString* pMessages, const CString& strTag);
    int ParseProductDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag);
    int ParseProductOrderDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag);
    int ParseProductLogisticDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag);
    int ParseProductFeatures(CSetCtrl* pCatalog, C_BME_Product_Features* pFeatures, CString* pMessages,
                             const CString& strTag);
    int ParseFeature(CSetCtrl* pCatalog, C_BME_Feature* pFeature, CString* pMessages, const CString& strTag);
    int ParseProductPriceDetails(CSetCtrl* pCatalog, C_BME_Product_Price_Details* pDetails, CString* pMessages,
                                 const CString& strTag);
    int ParseProductPrice(CSetCtrl* pCatalog, C_BME_Product_Price* pPrice, CString* pMessages, const CString& strTag);
    int ParseMimeInfo(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag);
    int ParseMime(CSetCtrl* pCatalog, C_BME_Mime* pMime, CString* pMessages, const CString& strTag);
    int ParseProductReference(CSetCtrl* pCatalog, C_BME_Product_Reference* pReference, CString* pMessages,
                              const CString& strTag);

    int ParseProductUserDefinedExtensions(CSetCtrl* pCatalog, CSet* pNode, C_BME_User_Defined_Extensions* pUdx,
                                          CString* pMessages, const CString& strTag);
    int ParseUdxDiscountGroup(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Discount_Group* pGroup, CString* pMessages,
                              const CString& strTag);
    int ParseUdxPackingUnits(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                             const CString& strTag);
    int ParseUdxPackingUnit(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Unit* pUnit, CString* pMessages, const CString& strTag);
    int ParseUdxProductLogisticDetails(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Product_Logistic_Details* pDetails,
                                       CString* pMessages, const CString& strTag);
    int ParseUdxReach(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Reach* pReach, CString* pMessages, const CString& strTag);
    int ParseUdxSurchargeList(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                              const CString& strTag);
    int ParseUdxSurcharge(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Surcharge* pSurcharge, CString* pMessages,
                          const CString& strTag);

    // Reads the element `name` (the current piece starts it) into the field of
    // the article table it fills in `object`, a part or element of an article
    // of that holder, and sets m_bHandled; false, reading nothing, when the
    // table has no such field there.
    [[gnu::always_inline]] bool ReadArticleField(const CString& name, FieldHolder holder, void* object,
                                                 CSetCtrl* pCatalog, CString* pMessages) {
        const ArticleField* f = FindArticleFieldByElement(holder, name.view());
        if (!f) return false;
        ReadFieldValue(*f, f->at(object), name, pCatalog, pMessages);
        return true;
    }
    // Reads the element into the field's member `value` after the row's kind
    // and flags, and sets m_bHandled.
    void ReadFieldValue(const ArticleField& f, void* value, const CString& name, CSetCtrl* pCatalog,
                        CString* pMessages);
    // The parser of an element whose children are all fields of the article
    // table in `object` (of that holder).
    int ParseArticleFields(FieldHolder holder, void* object, CSetCtrl* pCatalog, CString* pMessages,
                           const CString& strTag);

    // Appends m_strMessage to the caller's text while that is shorter than 50,000 characters.
    void AppendMessage(CString* pMessages);

    // -- state (in this order) ----------------------------------------------------------
    CString m_strPiece;    // the current piece; every parser loop stores here the piece it read
    CMyFile m_file;        // the input; m_bEof is the one stop signal (end of file and cancel)
    CString m_strMessage;  // the last formatted message
    int m_bHandled;        // set by the dispatch branch that takes a child
    // Encoding named in the XML declaration: 0 none, 1 UTF-8, 2 UTF-16, 3 ISO-8859-1.
    // A file with a UTF-16 byte-order mark is converted to UTF-8 as it is read
    // and counts as 1 whatever its declaration says.
    int m_nEncoding;
    CProgressWnd* m_pProgress;

private:
    // The name buffer of a running element parser: one per nesting depth, kept
    // from element to element, so that reading a tag name allocates nothing.
    struct NameSlot {
        explicit NameSlot(CBMECatRead& reader) : r(reader), name(reader.NameAt(reader.m_nDepth++)) {}
        ~NameSlot() { --r.m_nDepth; }
        NameSlot(const NameSlot&) = delete;
        NameSlot& operator=(const NameSlot&) = delete;
        CBMECatRead& r;
        CString& name;
    };
    CString& NameAt(size_t depth) {
        if (depth >= m_names.size()) m_names.resize(depth + 1);
        return m_names[depth];
    }

    // The element parsers' pattern for the element `tag` that m_strPiece
    // starts: each child's name (upper-cased) goes to onChild, which sets
    // m_bHandled when it takes the child; a child nobody took is skipped with
    // the "not allowed" message. pAttributes, when given, holds the child's
    // attribute text meanwhile. 1 at the element's end (at once for a
    // self-closing one), 0 when the file ended first.
    template <class OnChild>
    int ParseChildren(const CString& tag, CString* pMessages, std::string_view* pAttributes, OnChild&& onChild) {
        const int nStart = m_file.m_nLines;
        if (CurrentEnds(tag)) return 1;
        NameSlot slot(*this);
        const CString& name = slot.name;
        for (;;) {
            if (!NextChild(nStart, tag, pMessages, slot.name, pAttributes)) return 0;
            onChild(name);
            if (FinishChild(name, tag, pMessages)) return 1;
        }
    }

    // One step of an element parser's loop: checks the end of the file (the
    // "Formatfehler" message), reads the next piece into m_strPiece and gives
    // the name of its start tag (upper-cased, into `name`) and its attribute text.
    bool NextChild(int nStartLine, const CString& tag, CString* pMessages, CString& name,
                   std::string_view* pAttributes);
    // The unlisted-child rule and the end test of the parser pattern; true when
    // m_strPiece ends the parser's own element.
    bool FinishChild(const CString& name, const CString& tag, CString* pMessages);
    // What m_strPiece is (classified again when someone else changed it).
    const bmescan::PieceInfo& Current();
    // True when m_strPiece is the parser's own end tag or self-closing start tag.
    bool CurrentEnds(const CString& tag) { return Current().Ends(tag.view()); }
    // Upper-cased name of m_strPiece's start tag, or "".
    void CurrentName(CString& name);

    // The next piece from the file, joined with the pieces that follow while its
    // markup is not complete ('>' inside a comment, CDATA section, processing
    // instruction or quoted attribute value; a text longer than the buffer),
    // and what it is.
    void ReadPieceInto(CString& out, bmescan::PieceInfo& info);
    static void ClassifyAny(std::string_view piece, bmescan::PieceInfo& info);
    // What a piece is: Current() for m_strPiece, else classified into scratch.
    const bmescan::PieceInfo& InfoOf(const CString& piece, bmescan::PieceInfo& scratch);
    // The raw text of the element whose start tag ends the piece (markup of
    // children kept), read on through its end tag; false at the end of the file.
    bool ReadRawElementText(const CString& piece, std::string_view tag, std::string_view& raw);
    // Raw inner text of the first child element `tag` inside an already
    // collected raw text; never reads the file. Empty when there is none.
    static std::string_view FindChildText(std::string_view raw, std::string_view tag, bool* pFound);
    // Raw element text to the program's text: pretty-printing line breaks at the
    // ends dropped, the file's encoding converted, references decoded, comments
    // and processing instructions left out, CDATA content kept as it stands.
    CString DecodeText(std::string_view raw);
    // The same as a view of raw or of a reader buffer, valid until the next read.
    std::string_view DecodeTextView(std::string_view raw);
    // A text read for a field of a node of pCatalog: stored in the list's text
    // arena; a repeated element adds a line unless bLastWins.
    void StoreNodeText(CString& field, std::string_view text, CSetCtrl* pCatalog, bool bLastWins);
    // Appends the text in the file's encoding to out as Windows-1252.
    void ConvertEncoding(std::string_view in, std::string& out);
    // Characters that Windows-1252 cannot hold became '?': `count` of them in
    // the element text `text` (empty for an attribute), the first at `first`;
    // its line is the current one less the line breaks behind it.
    void NoteReplaced(size_t count, std::string_view text, size_t first);

    // The progress and cancel step, run for every piece: the clock is asked
    // only every 64th time, the window served at most every 50 ms (and at
    // once on the first step).
    void ProgressStep() {
        if ((m_nProgressTick++ & 63) == 0) ServeProgress();
    }
    void ServeProgress();
    bool DetectEncoding(std::string_view piece);

    // Groups whose parent was not in the list when their PARENT_ID was read:
    // hung under it at the end of the group system in which it comes.
    std::vector<CSet*> m_pendingGroups;
    // The parent ids those groups wait for. While none of them has come, the
    // groups stand parents first and each is hung as its PARENT_ID is read.
    // Once one comes, a group that waits for it stands at the top with its
    // parent id, where a walk over the parent's subtree would take it (and the
    // groups hung behind it) for that subtree: so from then on the groups of
    // the system are only collected and hung together at its end.
    std::unordered_set<CString, CStringHash> m_awaitedIds;
    bool m_bCollectGroups = false;
    // Every group node in the order read: where parent ids close a circle,
    // the group of it read first stays at the top.
    std::vector<CSet*> m_groupsRead;
    void WaitForParent(CSet* pGroup);
    void HangPendingGroups(CSetCtrl* pCatalog);
    bmescan::PieceInfo m_cur;     // what m_strPiece is, see Current()
    std::deque<CString> m_names;  // NameSlot buffers by depth (a deque keeps them in place)
    size_t m_nDepth = 0;
    CString m_strTextPiece;  // pieces read while collecting an element text
    CString m_strMore;       // a further piece joined to an incomplete one
    bool m_bDeclaredOther = false;
    bool m_bFoundBmecat = false;  // the declaration names an encoding other than UTF-8
    std::string m_raw;            // collected raw element text (reused)
    std::string m_decoded;        // decoding work buffer (reused)
    std::string m_converted;      // encoding work buffer (reused)
    CString m_strNumber;          // number text being parsed (reused)
    unsigned m_nProgressTick = 0;
    std::chrono::steady_clock::time_point m_lastProgress{};
    bool m_bCancelShown = false;
    size_t m_nReplaced = 0;  // characters of this read that became '?'
    int m_nFirstReplacedLine = 0;
    int m_nBreaksAfterText = 0;  // of the text being decoded: line breaks its trimmed end held

    struct PendingCheck;
    std::unique_ptr<PendingCheck> m_pCheck;  // started by StartXmlCheck, taken by CheckXmlSyntax
};
