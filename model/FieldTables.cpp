#include "model/FieldTables.h"

#include <cstring>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

namespace {

// Built on first use, whatever the order in which static objects start.
const std::array<FieldTableRow, PRODUCT_FIELD_COUNT>& ProductRows() {
    static const auto rows = [] {
        std::array<FieldTableRow, PRODUCT_FIELD_COUNT> out;
        for (int i = 0; i < PRODUCT_FIELD_COUNT; ++i) {
            const ArticleField& f = kArticleFields[i];
            out[size_t(i)] = {kArticleFieldIds[size_t(i)], f.level, f.name, f.caption, f.kind};
        }
        return out;
    }();
    return rows;
}

}  // namespace

const std::array<FieldTableRow, PRODUCT_FIELD_COUNT>& g_productFieldTable = ProductRows();

// Row 0 stands for the BMECAT version attribute; the supplier's address rows
// carry a leading underscore so that every name is unique.
const FieldTableRow g_headerFieldTable[] = {
    {1, 1, "BMECAT version", "BmeCat Version", 3},                           // 0
    {2, 1, "HEADER", "Kopfdaten", 0},                                        // 1
    {3, 2, "GENERATOR_INFO", "Erstellerinformation", 3},                     // 2
    {4, 2, "CATALOG", "Katalog", 0},                                         // 3
    {5, 3, "LANGUAGE", "Sprache", 3},                                        // 4
    {6, 3, "CATALOG_ID", "Katalognummer", 3},                                // 5
    {7, 3, "CATALOG_VERSION", "Katalog Version", 3},                         // 6
    {8, 3, "CATALOG_NAME", "Katalogname", 3},                                // 7
    {9, 3, "DATETIME", "Erstelldatum", 0},                                   // 8
    {10, 4, "DATE", "Datum", 3},                                             // 9
    {11, 4, "TIME", "Uhrzeit", 3},                                           // 10
    {12, 4, "TIMEZONE", "Zeitzone", 3},                                      // 11
    {13, 3, "TERRITORY", "Land", 3},                                         // 12
    {14, 3, "CURRENCY", "Währung"_ansi, 3},                                  // 13
    {15, 3, "MIME_ROOT", "Dokument-Basisverzeichnis", 3},                    // 14
    {16, 3, "PRICE_FLAG", "Preiskennzeichen", 3},                            // 15
    {17, 3, "PRICE_FACTOR", "Preisfaktor", 5},                               // 16
    {18, 3, "VALID_START_DATE", "Beginn des Gültigkeitszeitraums"_ansi, 3},  // 17
    {19, 3, "VALID_END_DATE", "Ende des Gültigkeitszeitraums"_ansi, 3},      // 18
    {20, 3, "PRODUCT_TYPE", "Produkttyp", 3},                                // 19
    {21, 3, "COUNTRY_OF_ORIGIN", "Herkunftsland", 3},                        // 20
    {22, 2, "BUYER", "Einkäufer"_ansi, 0},                                   // 21
    {23, 3, "BUYER_ID", "ID", 3},                                            // 22
    {24, 3, "BUYER_NAME", "Name", 3},                                        // 23
    {25, 3, "ADDRESS", "Adresse", 0},                                        // 24
    {26, 4, "NAME", "Name", 3},                                              // 25
    {27, 4, "NAME2", "Name 2", 3},                                           // 26
    {28, 4, "NAME3", "Name 3", 3},                                           // 27
    {29, 4, "DEPARTMENT", "Abteilung", 3},                                   // 28
    {30, 4, "CONTACT", "Ansprechpartner", 3},                                // 29
    {31, 4, "STREET", "Strasse", 3},                                         // 30
    {32, 4, "ZIP", "Postleitzahl", 3},                                       // 31
    {33, 4, "BOXNO", "Postfachnummer", 3},                                   // 32
    {34, 4, "ZIPBOX", "Postleitzahl Postfach", 3},                           // 33
    {35, 4, "CITY", "Ort", 3},                                               // 34
    {36, 4, "STATE", "Bundeland", 3},                                        // 35
    {37, 4, "COUNTRY", "Land", 3},                                           // 36
    {38, 4, "COUNTRY_CODED", "Ländercode"_ansi, 3},                          // 37
    {39, 4, "VAT_ID", "Umsatzsteuer-ID", 3},                                 // 38
    {40, 4, "PHONE", "Telefon", 3},                                          // 39
    {41, 4, "FAX", "Faxnummer", 3},                                          // 40
    {42, 4, "EMAIL", "E-Mail", 3},                                           // 41
    {43, 4, "URL", "Internet Adresse", 3},                                   // 42
    {44, 4, "ADDRESS_REMARKS", "Bemerkungen", 3},                            // 43
    {45, 2, "SUPPLIER", "Lieferant", 0},                                     // 44
    {46, 3, "SUPPLIER_ID", "ID", 3},                                         // 45
    {47, 3, "SUPPLIER_NAME", "Name", 3},                                     // 46
    {48, 3, "_ADDRESS", "Adresse", 0},                                       // 47
    {49, 4, "_NAME", "Name", 3},                                             // 48
    {50, 4, "_NAME2", "Name 2", 3},                                          // 49
    {51, 4, "_NAME3", "Name 3", 3},                                          // 50
    {52, 4, "_DEPARTMENT", "Abteilung", 3},                                  // 51
    {53, 4, "_CONTACT", "Ansprechpartner", 3},                               // 52
    {54, 4, "_STREET", "Strasse", 3},                                        // 53
    {55, 4, "_ZIP", "Postleitzahl", 3},                                      // 54
    {56, 4, "_BOXNO", "Postfachnummer", 3},                                  // 55
    {57, 4, "_ZIPBOX", "Postleitzahl Postfach", 3},                          // 56
    {58, 4, "_CITY", "Ort", 3},                                              // 57
    {59, 4, "_STATE", "Bundeland", 3},                                       // 58
    {60, 4, "_COUNTRY", "Land", 3},                                          // 59
    {61, 4, "_COUNTRY_CODED", "Ländercode"_ansi, 3},                         // 60
    {62, 4, "_VAT_ID", "Umsatzsteuer-ID", 3},                                // 61
    {63, 4, "_PHONE", "Telefon", 3},                                         // 62
    {64, 4, "_FAX", "Faxnummer", 3},                                         // 63
    {65, 4, "_EMAIL", "E-Mail", 3},                                          // 64
    {66, 4, "_URL", "Internet Adresse", 3},                                  // 65
    {67, 4, "_ADDRESS_REMARKS", "Bemerkungen", 3},                           // 66
    {68, 2, "ETIM", "ETIM Angaben", 0},                                      // 67
    {69, 3, "VERSION", "Version ETIM-Datenaustauschformat", 3},              // 68
};

static_assert(sizeof(g_headerFieldTable) / sizeof(g_headerFieldTable[0]) == HEADER_FIELD_COUNT);

namespace {

template <int N>
int FindId(const FieldTableRow (&table)[N], const CString& name) {
    for (const FieldTableRow& r : table)
        if (r.m_strName == name) return r.m_nId;
    return 0;
}

template <int N>
BOOL IsGroup(const FieldTableRow (&table)[N], const CString& name) {
    for (const FieldTableRow& r : table)
        if (r.m_strName == name && (r.m_nKind == KIND_GROUP || r.m_nKind == KIND_LIST_START)) return TRUE;
    return FALSE;
}

template <int N>
CString Caption(const FieldTableRow (&table)[N], const CString& name) {
    for (const FieldTableRow& r : table)
        if (r.m_strName == name) return r.m_strCaption;
    return CString();
}

}  // namespace

// ---- CBMECatData ----------------------------------------------------------------

CBMECatData::CBMECatData() {
    for (int i = 0; i < PRODUCT_FIELD_COUNT; ++i) m_abyLevel[i] = kArticleFields[i].level;
}

int CBMECatData::CollectGroupRows(CString strGroup) {
    int n = 0;
    if (strGroup == "ROOT") {
        for (int i = 0; i < PRODUCT_FIELD_COUNT; i = kArticleFieldNext[size_t(i)])
            if (kArticleFields[i].kind != KIND_LIST_START) m_abyLevel[n++] = kArticleFields[i].level;
        return n;
    }
    // The rows of one repeated element: its start row and its own fields, up
    // to its first nested repeated element or its end row.
    const ArticleField* start = FindArticleField(strGroup.view());
    if (!start || start->kind != KIND_LIST_START) return 0;
    m_abyLevel[n++] = start->level;
    for (int i = IndexOf(*start) + 1;; ++i) {
        const ArticleField& f = kArticleFields[i];
        if (f.kind == KIND_LIST_START || f.kind == KIND_LIST_END) break;
        m_abyLevel[n++] = f.level;
    }
    return n;
}

int CBMECatData::FindFieldId(CString strElement) {
    const ArticleField* f = FindArticleField(strElement.view());
    return f ? kArticleFieldIds[size_t(IndexOf(*f))] : 0;
}

BOOL CBMECatData::IsGroupField(CString strElement) {
    // a name on several rows is a repeated element's: its start comes first
    const ArticleField* f = FindArticleField(strElement.view());
    return f && (f->kind == KIND_GROUP || f->kind == KIND_LIST_START);
}

CString CBMECatData::GetFieldCaption(CString strElement) {
    const ArticleField* f = FindArticleField(strElement.view());
    return f ? CString(f->caption) : CString();
}

// ---- CBMECatHeader --------------------------------------------------------------

CBMECatHeader::CBMECatHeader() {
    for (int i = 0; i < HEADER_FIELD_COUNT; ++i) m_abyLevel[i] = g_headerFieldTable[i].m_nLevel;
}

int CBMECatHeader::CollectGroupRows(CString strGroup) {
    if (strGroup != "ROOT") return 0;
    int n = 0;
    for (const FieldTableRow& r : g_headerFieldTable) m_abyLevel[n++] = r.m_nLevel;
    return n;
}

int CBMECatHeader::FindFieldId(CString strElement) { return FindId(g_headerFieldTable, strElement); }
BOOL CBMECatHeader::IsGroupField(CString strElement) { return IsGroup(g_headerFieldTable, strElement); }
CString CBMECatHeader::GetFieldCaption(CString strElement) { return Caption(g_headerFieldTable, strElement); }
