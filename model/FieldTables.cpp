#include "model/FieldTables.h"

#include <cstring>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

// Row order of the article table follows the element classes. Captions are the
// German texts shown to the user, spelt as the program always showed them.
const FieldTableRow g_productFieldTable[] = {
    {1, 1, "SUPPLIER_PID", "Artikelnummer", 3},  // 0
    {2, 1, "PRODUCT_DETAILS", "Artikel Details", 0},  // 1
    {3, 2, "DESCRIPTION_SHORT", "Kurztext", 3},  // 2
    {4, 2, "DESCRIPTION_LONG", "Langtext", 3},  // 3
    {5, 2, "EAN", "EAN", 3},  // 4
    {6, 2, "GTIN", "GTIN - Global Trade Item Number", 3},  // 5
    {7, 2, "UPC", "UPC - Universal Product Code", 3},  // 6
    {8, 2, "SUPPLIER_ALT_PID", "Alternative Artikelnummer", 3},  // 7
    {9, 2, "BUYER_PID", "Artikelnummer des einkaufenden Unternehmens", 3},  // 8
    {10, 2, "MANUFACTURER_PID", "Artikelnummer des Herstellers", 3},  // 9
    {11, 2, "MANUFACTURER_NAME", "Name des Herstellers", 3},  // 10
    {12, 2, "MANUFACTURER_TYPE_DESCR", "Herstellertypbezeichnung", 3},  // 11
    {13, 2, "ERP_GROUP_BUYER", "ERP-Warengruppe des einkaufenden Unternehmens", 3},  // 12
    {14, 2, "ERP_GROUP_SUPPLIER", "ERP-Warengruppe des Lieferanten", 3},  // 13
    {15, 2, "SPECIAL_TREATMENT_CLASS", "Sonderbehandlungsklasse", 3},  // 14
    {16, 2, "DELIVERY_TIME", "Planlieferzeit", 3},  // 15
    {17, 2, "KEYWORD", "Schlagwort", 3},  // 16
    {18, 2, "REMARKS", "Bemerkung", 3},  // 17
    {19, 2, "SEGMENT", "Segment", 3},  // 18
    {20, 2, "PRODUCT_ORDER", "Artikelreihenfolge", 3},  // 19
    {21, 2, "PRODUCT_STATUS", "Artikelbesonderheit", 3},  // 20
    {22, 2, "INTERNATIONAL_RESTRICTIONS", "Internationale Lieferbeschränkungen"_ansi, 3},  // 21
    {23, 2, "PRODUCT_TYPE", "Produkttyp", 3},  // 22
    {24, 2, "PRODUCT_CATEGORY", "Produktkategorie", 3},  // 23
    {1, 1, "PRODUCT_FEATURES", "Produktmerkmale", 1},  // 24
    {2, 2, "REFERENCE_FEATURE_SYSTEM_NAME", "Klassifikationssystem", 3},  // 25
    {3, 2, "REFERENCE_FEATURE_GROUP_ID", "Identifikator der referenzierten Gruppe", 3},  // 26
    {4, 2, "REFERENCE_FEATURE_GROUP_NAME", "Name der referenzierten Gruppe", 3},  // 27
    {1, 2, "FEATURE", "Produktmerkmal", 1},  // 28
    {2, 3, "FNAME", "Merkmalsname", 3},  // 29
    {3, 3, "FVALUE", "Merkmalswert", 3},  // 30
    {4, 3, "FUNIT", "Merkmalseinheit", 3},  // 31
    {5, 3, "FVALUE_DETAILS", "Details zu Merkmalswert", 3},  // 32
    {0, 2, "FEATURE", "", 2},  // 33
    {0, 1, "PRODUCT_FEATURES", "", 2},  // 34
    {1, 1, "PRODUCT_PRICE_DETAIL", "Preisbereich", 1},  // 35
    {2, 2, "VALID_START_DATE", "Beginn des Gültigkeitszeitraums"_ansi, 3},  // 36
    {3, 2, "VALID_END_DATE", "Ende des Gültigkeitszeitraums"_ansi, 3},  // 37
    {4, 2, "DAILY_PRICE", "Tagespreis", 4},  // 38
    {1, 2, "PRODUCT_PRICE", "Produktpreis", 1},  // 39
    {2, 3, "PRICE_TYPE", "Preistyp", 3},  // 40
    {3, 3, "PRICE_AMOUNT", "Preisbetrag", 5},  // 41
    {4, 3, "PRICE_FORMULA", "Preisformel", 3},  // 42
    {5, 3, "PRICE_CURRENCY", "Preiswährung"_ansi, 3},  // 43
    {6, 3, "TAX", "Steuersatz", 5},  // 44
    {7, 3, "PRICE_FACTOR", "Preisfaktor", 5},  // 45
    {8, 3, "LOWER_BOUND", "Untere Staffelgrenze", 5},  // 46
    {9, 3, "TERRITORY", "Territorium", 3},  // 47
    {0, 2, "PRODUCT_PRICE", "", 2},  // 48
    {0, 1, "PRODUCT_PRICE_DETAIL", "", 2},  // 49
    {25, 1, "MIME_INFO", "Dokumente", 0},  // 50
    {1, 2, "MIME", "Dokument", 1},  // 51
    {2, 3, "MIME_TYPE", "Typ", 3},  // 52
    {3, 3, "MIME_SOURCE", "Quelle", 3},  // 53
    {4, 3, "MIME_DESCR", "Beschreibung", 3},  // 54
    {5, 3, "MIME_ALT", "Alternativtext", 3},  // 55
    {6, 3, "MIME_PURPOSE", "Zweck", 3},  // 56
    {7, 3, "MIME_ORDER", "Reihenfolge", 4},  // 57
    {0, 2, "MIME", "", 2},  // 58
    {26, 1, "PRODUCT_ORDER_DETAILS", "Bestellkonditionen", 0},  // 59
    {27, 2, "ORDER_UNIT", "Bestelleinheit", 3},  // 60
    {28, 2, "CONTENT_UNIT", "Inhaltseinheit", 3},  // 61
    {29, 2, "NO_CU_PER_OU", "Verpackungsmenge", 4},  // 62
    {30, 2, "PRICE_QUANTITY", "Preisbezugsmenge", 4},  // 63
    {31, 2, "QUANTITY_MIN", "Mindestmenge", 5},  // 64
    {32, 2, "QUANTITY_INTERVAL", "Mengenstaffel", 5},  // 65
    {33, 2, "QUANTITY_MAX", "Höchstmenge"_ansi, 5},  // 66
    {34, 1, "PRODUCT_LOGISTIC_DETAILS", "Logistikinformationen", 0},  // 67
    {35, 2, "CUSTOMS_TARIFF_NUMBER", "Zolltarifnummer", 3},  // 68
    {36, 2, "COUNTRY_OF_ORIGIN", "Herkunftsland des Produktes", 3},  // 69
    {37, 1, "ETIM_EXTENSION", "ETIM Erweiterungen", 0},  // 70
    {38, 2, "MANUFACTURER_ACRONYM", "Kurzbezeichnung des Herstellers", 3},  // 71
    {39, 2, "EXPIRATION_DATE", "Auslaufdatum Artikel", 3},  // 72
    {40, 2, "DISCOUNT_GROUP_MANUFACTURER", "Rabattgruppe des Herstellers", 3},  // 73
    {41, 2, "DISCOUNT_GROUP_SUPPLIER", "Rabattgruppe des Lieferanten", 3},  // 74
    {42, 2, "UDX.EDXF.PACKING_UNITS", "Verpackungseinheiten", 0},  // 75
    {1, 3, "UDX.EDXF.PACKING_UNIT", "Verpackungseinheit", 1},  // 76
    {2, 4, "UDX.EDXF.QUANTITY_MIN", "Mindestmenge", 4},  // 77
    {3, 4, "UDX.EDXF.QUANTITY_MAX", "Höchstmenge"_ansi, 4},  // 78
    {4, 4, "UDX.EDXF.PACKING_UNIT_CODE", "Code der Verpackungseinheit", 3},  // 79
    {5, 4, "UDX.EDXF.VOLUME", "Volumen", 5},  // 80
    {6, 4, "UDX.EDXF.WEIGHT", "Bruttogewicht", 5},  // 81
    {7, 4, "UDX.EDXF.LENGTH", "Länge"_ansi, 5},  // 82
    {8, 4, "UDX.EDXF.WIDTH", "Breite", 5},  // 83
    {9, 4, "UDX.EDXF.DEPTH", "Tiefe", 5},  // 84
    {10, 4, "UDX.EDXF.EAN", "EAN-Code/GTIN", 3},  // 85
    {0, 3, "UDX.EDXF.PACKING_UNIT", "", 2},  // 86
    {43, 2, "UDX.EDXF.PRODUCT_LOGISTIC_DETAILS", "Logistikinformationen", 0},  // 87
    {44, 3, "UDX.EDXF.NETWEIGHT", "Nettogewicht in kg pro Preis- und Bestelleinheit", 5},  // 88
    {45, 3, "UDX.EDXF.NETLENGTH", "Nettolänge in m pro Preis- und Bestelleinheit"_ansi, 5},  // 89
    {46, 3, "UDX.EDXF.NETWIDTH", "Nettobreite in m pro Preis- und Bestelleinheit", 5},  // 90
    {47, 3, "UDX.EDXF.NETDEPTH", "Nettotiefe in m pro Preis- und Bestelleinheit", 5},  // 91
    {48, 3, "UDX.EDXF.PREFERENCE_KEY", "Präferenzschlüssel"_ansi, 3},  // 92
    {49, 3, "UDX.EDXF.REGION_OF_ORIGIN", "Ursprungsregion", 3},  // 93
    {50, 2, "UDX.EDXF.REACH.HEADER", "REACH", 0},  // 94
    {51, 3, "UDX.EDXF.REACH.LISTDATE", "REACH Datum", 3},  // 95
    {52, 3, "UDX.EDXF.REACH.INFO", "REACH-Info", 3},  // 96
    {53, 2, "UDX.EDXF.SURCHARGE_LIST", "Liste der Zuschlagsdaten", 0},  // 97
    {1, 3, "UDX.EDXF.SURCHARGE", "Zuschlagsdaten", 1},  // 98
    {2, 4, "UDX.EDXF.SURCHARGE_TYPE", "Zuschlagsart", 3},  // 99
    {3, 4, "UDX.EDXF.SURCHARGE_MANNER", "Zuschlagsschalter", 3},  // 100
    {4, 4, "UDX.EDXF.SURCHARGE_PERCENTAGE", "Zuschlagsfaktor", 5},  // 101
    {5, 4, "UDX.EDXF.SURCHARGE_PRICE_AMOUNT", "Zuschlagsbetrag", 5},  // 102
    {6, 4, "UDX.EDXF.MATERIAL_BASIS", "Materialbasis", 5},  // 103
    {7, 4, "UDX.EDXF.MATERIAL_BASIS_WEIGHT", "Materialgewicht", 5},  // 104
    {8, 4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD", "Sprunggröße"_ansi, 5},  // 105
    {9, 4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER", "Sprungauslösung"_ansi, 5},  // 106
    {10, 4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT", "Zuschlag/Gutschrift", 5},  // 107
    {11, 4, "UDX.EDXF.SURCHARGE_CALCULATION", "Kalkulationsart", 5},  // 108
    {0, 3, "UDX.EDXF.SURCHARGE", "", 2},  // 109
    {54, 1, "PRODUCT_REFERENCE", "Produktreferenz", 0},  // 110
    {1, 2, "REFERENCE", "Referenz", 1},  // 111
    {2, 3, "REFERENCE_TYPE", "Verweisart", 3},  // 112
    {3, 3, "REFERENCE_QUANTITY", "Anzahl", 4},  // 113
    {4, 3, "REFERENCE_PROD_ID_TO", "Bezugsprodukt", 3},  // 114
    {5, 3, "REFERENCE_DESCR", "Beschreibung", 3},  // 115
    {0, 2, "REFERENCE", "", 2},  // 116
    {55, 1, "END", "", 3},  // 117
};

// Row 0 stands for the BMECAT version attribute; the supplier's address rows
// carry a leading underscore so that every name is unique.
const FieldTableRow g_headerFieldTable[] = {
    {1, 1, "BMECAT version", "BmeCat Version", 3},  // 0
    {2, 1, "HEADER", "Kopfdaten", 0},  // 1
    {3, 2, "GENERATOR_INFO", "Erstellerinformation", 3},  // 2
    {4, 2, "CATALOG", "Katalog", 0},  // 3
    {5, 3, "LANGUAGE", "Sprache", 3},  // 4
    {6, 3, "CATALOG_ID", "Katalognummer", 3},  // 5
    {7, 3, "CATALOG_VERSION", "Katalog Version", 3},  // 6
    {8, 3, "CATALOG_NAME", "Katalogname", 3},  // 7
    {9, 3, "DATETIME", "Erstelldatum", 0},  // 8
    {10, 4, "DATE", "Datum", 3},  // 9
    {11, 4, "TIME", "Uhrzeit", 3},  // 10
    {12, 4, "TIMEZONE", "Zeitzone", 3},  // 11
    {13, 3, "TERRITORY", "Land", 3},  // 12
    {14, 3, "CURRENCY", "Währung"_ansi, 3},  // 13
    {15, 3, "MIME_ROOT", "Dokument-Basisverzeichnis", 3},  // 14
    {16, 3, "PRICE_FLAG", "Preiskennzeichen", 3},  // 15
    {17, 3, "PRICE_FACTOR", "Preisfaktor", 5},  // 16
    {18, 3, "VALID_START_DATE", "Beginn des Gültigkeitszeitraums"_ansi, 3},  // 17
    {19, 3, "VALID_END_DATE", "Ende des Gültigkeitszeitraums"_ansi, 3},  // 18
    {20, 3, "PRODUCT_TYPE", "Produkttyp", 3},  // 19
    {21, 3, "COUNTRY_OF_ORIGIN", "Herkunftsland", 3},  // 20
    {22, 2, "BUYER", "Einkäufer"_ansi, 0},  // 21
    {23, 3, "BUYER_ID", "ID", 3},  // 22
    {24, 3, "BUYER_NAME", "Name", 3},  // 23
    {25, 3, "ADDRESS", "Adresse", 0},  // 24
    {26, 4, "NAME", "Name", 3},  // 25
    {27, 4, "NAME2", "Name 2", 3},  // 26
    {28, 4, "NAME3", "Name 3", 3},  // 27
    {29, 4, "DEPARTMENT", "Abteilung", 3},  // 28
    {30, 4, "CONTACT", "Ansprechpartner", 3},  // 29
    {31, 4, "STREET", "Strasse", 3},  // 30
    {32, 4, "ZIP", "Postleitzahl", 3},  // 31
    {33, 4, "BOXNO", "Postfachnummer", 3},  // 32
    {34, 4, "ZIPBOX", "Postleitzahl Postfach", 3},  // 33
    {35, 4, "CITY", "Ort", 3},  // 34
    {36, 4, "STATE", "Bundeland", 3},  // 35
    {37, 4, "COUNTRY", "Land", 3},  // 36
    {38, 4, "COUNTRY_CODED", "Ländercode"_ansi, 3},  // 37
    {39, 4, "VAT_ID", "Umsatzsteuer-ID", 3},  // 38
    {40, 4, "PHONE", "Telefon", 3},  // 39
    {41, 4, "FAX", "Faxnummer", 3},  // 40
    {42, 4, "EMAIL", "E-Mail", 3},  // 41
    {43, 4, "URL", "Internet Adresse", 3},  // 42
    {44, 4, "ADDRESS_REMARKS", "Bemerkungen", 3},  // 43
    {45, 2, "SUPPLIER", "Lieferant", 0},  // 44
    {46, 3, "SUPPLIER_ID", "ID", 3},  // 45
    {47, 3, "SUPPLIER_NAME", "Name", 3},  // 46
    {48, 3, "_ADDRESS", "Adresse", 0},  // 47
    {49, 4, "_NAME", "Name", 3},  // 48
    {50, 4, "_NAME2", "Name 2", 3},  // 49
    {51, 4, "_NAME3", "Name 3", 3},  // 50
    {52, 4, "_DEPARTMENT", "Abteilung", 3},  // 51
    {53, 4, "_CONTACT", "Ansprechpartner", 3},  // 52
    {54, 4, "_STREET", "Strasse", 3},  // 53
    {55, 4, "_ZIP", "Postleitzahl", 3},  // 54
    {56, 4, "_BOXNO", "Postfachnummer", 3},  // 55
    {57, 4, "_ZIPBOX", "Postleitzahl Postfach", 3},  // 56
    {58, 4, "_CITY", "Ort", 3},  // 57
    {59, 4, "_STATE", "Bundeland", 3},  // 58
    {60, 4, "_COUNTRY", "Land", 3},  // 59
    {61, 4, "_COUNTRY_CODED", "Ländercode"_ansi, 3},  // 60
    {62, 4, "_VAT_ID", "Umsatzsteuer-ID", 3},  // 61
    {63, 4, "_PHONE", "Telefon", 3},  // 62
    {64, 4, "_FAX", "Faxnummer", 3},  // 63
    {65, 4, "_EMAIL", "E-Mail", 3},  // 64
    {66, 4, "_URL", "Internet Adresse", 3},  // 65
    {67, 4, "_ADDRESS_REMARKS", "Bemerkungen", 3},  // 66
    {68, 2, "ETIM", "ETIM Angaben", 0},  // 67
    {69, 3, "VERSION", "Version ETIM-Datenaustauschformat", 3},  // 68
};

static_assert(sizeof(g_productFieldTable) / sizeof(g_productFieldTable[0]) == PRODUCT_FIELD_COUNT);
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
    for (int i = 0; i < PRODUCT_FIELD_COUNT; ++i) m_abyLevel[i] = g_productFieldTable[i].m_nLevel;
}

int CBMECatData::CollectGroupRows(CString strGroup) {
    int n = 0;
    int depth = 0;
    if (strGroup == "ROOT") {
        for (const FieldTableRow& r : g_productFieldTable) {
            if (r.m_nKind == KIND_LIST_START) ++depth;
            else if (r.m_nKind == KIND_LIST_END) --depth;
            else if (depth == 0) m_abyLevel[n++] = r.m_nLevel;
        }
        return n;
    }
    // The rows of one repeated element: its start row and its own fields, up
    // to its first nested repeated element or its end row.
    bool collecting = false;
    for (const FieldTableRow& r : g_productFieldTable) {
        if (!(collecting || r.m_strName == strGroup)) continue;
        if (r.m_nKind == KIND_LIST_START) {
            ++depth;
            if (depth == 1) {
                collecting = true;
                m_abyLevel[n++] = r.m_nLevel;
            } else {
                collecting = false;
            }
        } else if (r.m_nKind == KIND_LIST_END) {
            --depth;
            if (depth == 0) collecting = false;
            else if (collecting) m_abyLevel[n++] = r.m_nLevel;
        } else if (collecting) {
            m_abyLevel[n++] = r.m_nLevel;
        }
    }
    return n;
}

int CBMECatData::FindFieldId(CString strElement) { return FindId(g_productFieldTable, strElement); }
BOOL CBMECatData::IsGroupField(CString strElement) { return IsGroup(g_productFieldTable, strElement); }
CString CBMECatData::GetFieldCaption(CString strElement) { return Caption(g_productFieldTable, strElement); }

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
