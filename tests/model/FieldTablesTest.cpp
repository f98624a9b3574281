/*
 * Tests of the product and header field tables, reached through CBMECatData and CBMECatHeader.
 * They cover lookups of id, group flag and caption by element name, and the shape of
 * g_productFieldTable and g_headerFieldTable. They also cover CollectGroupRows, which returns how
 * many rows belong directly to a group and writes those rows' levels into m_abyLevel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/FieldTables.h"
#include "platform/Ansi.h"

// Names that are unknown, differ in case or are empty give id 0, FALSE and an empty caption.
TEST(FieldTables, ArticleLookups) {
    CBMECatData data;
    struct Case {
        const char* name;
        int id;
        BOOL group;
        const char* caption;
    } cases[] = {
        {"SUPPLIER_PID", 1, FALSE, "Artikelnummer"},
        {"PRODUCT_DETAILS", 2, TRUE, "Artikel Details"},
        {"PRODUCT_CATEGORY", 24, FALSE, "Produktkategorie"},
        {"FEATURE", 1, TRUE, "Produktmerkmal"},  // the start row comes before the end row
        {"MIME", 1, TRUE, "Dokument"},
        {"MIME_TYPE", 2, FALSE, "Typ"},
        {"MIME_INFO", 25, TRUE, "Dokumente"},
        {"INTERNATIONAL_RESTRICTIONS", 22, FALSE, "Internationale Lieferbeschränkungen"_ansi},
        {"PRICE_CURRENCY", 5, FALSE, "Preiswährung"_ansi},
        {"UDX.EDXF.NETWEIGHT", 44, FALSE, "Nettogewicht in kg pro Preis- und Bestelleinheit"},
        {"UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD", 8, FALSE, "Sprunggröße"_ansi},
        {"REFERENCE_PROD_ID_TO", 4, FALSE, "Bezugsprodukt"},
        {"END", 55, FALSE, ""},
        {"supplier_pid", 0, FALSE, ""},  // names are case-sensitive
        {"NO_SUCH_ELEMENT", 0, FALSE, ""},
        {"", 0, FALSE, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(data.FindFieldId(k.name), k.id) << k.name;
        EXPECT_EQ(data.IsGroupField(k.name), k.group) << k.name;
        EXPECT_EQ(data.GetFieldCaption(k.name), k.caption) << k.name;
    }
    // captions are Windows-1252 bytes: "ä" is the single byte E4
    EXPECT_EQ(CString("Preiswährung"_ansi).GetLength(), 12);
    // In "Preiswährung" the characters P r e i s w take indices 0 to 5, so index 6 is the ä, which
    // must be one byte.
    EXPECT_EQ((unsigned char)data.GetFieldCaption("PRICE_CURRENCY")[6], 0xE4);
}

// Header names with a leading underscore are separate rows with the same caption, for example ZIP
// is 32 and _ZIP is 55; an article name such as SUPPLIER_PID is not found here.
TEST(FieldTables, HeaderLookups) {
    CBMECatHeader header;
    struct Case {
        const char* name;
        int id;
        BOOL group;
        const char* caption;
    } cases[] = {
        {"BMECAT version", 1, FALSE, "BmeCat Version"},
        {"HEADER", 2, TRUE, "Kopfdaten"},
        {"ZIP", 32, FALSE, "Postleitzahl"},
        {"_ZIP", 55, FALSE, "Postleitzahl"},
        {"ADDRESS", 25, TRUE, "Adresse"},
        {"_ADDRESS", 48, TRUE, "Adresse"},
        {"STATE", 36, FALSE, "Bundeland"},
        {"BUYER", 22, TRUE, "Einkäufer"_ansi},
        {"COUNTRY_CODED", 38, FALSE, "Ländercode"_ansi},
        {"VERSION", 69, FALSE, "Version ETIM-Datenaustauschformat"},
        {"SUPPLIER_PID", 0, FALSE, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(header.FindFieldId(k.name), k.id) << k.name;
        EXPECT_EQ(header.IsGroupField(k.name), k.group) << k.name;
        EXPECT_EQ(header.GetFieldCaption(k.name), k.caption) << k.name;
    }
}

TEST(FieldTables, TablesAreConsistent) {
    // every repeated element opens and closes under the same name; ids outside
    // repeated elements run 1 to 55; list ends have id 0 and no caption
    std::vector<const FieldTableRow*> open;
    int outside = 0;
    for (const FieldTableRow& r : g_productFieldTable) {
        // A list start must have id 1 and is pushed, so that each end can be matched with the
        // innermost open start of the same name.
        if (r.m_nKind == KIND_LIST_START) {
            EXPECT_EQ(r.m_nId, 1) << r.m_strName.c_str();
            open.push_back(&r);
        } else if (r.m_nKind == KIND_LIST_END) {
            ASSERT_FALSE(open.empty());
            EXPECT_EQ(open.back()->m_strName, r.m_strName);
            EXPECT_EQ(r.m_nId, 0);
            EXPECT_TRUE(r.m_strCaption.IsEmpty());
            open.pop_back();
        } else if (open.empty()) {
            // Only rows outside every list are counted, and each must carry the next number,
            // starting at 1.
            EXPECT_EQ(r.m_nId, ++outside) << r.m_strName.c_str();
        }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(outside, 55);
    // Header rows are numbered by position: row i has id i + 1.
    for (int i = 0; i < HEADER_FIELD_COUNT; ++i) EXPECT_EQ(g_headerFieldTable[i].m_nId, i + 1);
}

TEST(FieldTables, CollectGroupRows) {
    auto levels = [](const std::vector<int>& rows) {
        std::vector<int> out;
        for (int r : rows) out.push_back(g_productFieldTable[r].m_nLevel);
        return out;
    };
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    // ROOT's rows are 0 to 23, 50, 59 to 75, 87 to 97, 110 and 117, which is 55 in all, the same
    // count as the rows outside every list in the consistency test.
    std::vector<int> root = range(0, 23);
    root.push_back(50);
    for (int i : range(59, 75)) root.push_back(i);
    for (int i : range(87, 97)) root.push_back(i);
    root.push_back(110);
    root.push_back(117);

    // A name that is not a list start, such as PRODUCT_DETAILS or MIME_TYPE, and a wrongly cased
    // name both collect no rows.
    struct Case {
        const char* group;
        std::vector<int> rows;
    } cases[] = {
        {"ROOT", root},
        {"PRODUCT_FEATURES", range(24, 27)},
        {"FEATURE", range(28, 32)},
        {"PRODUCT_PRICE_DETAIL", range(35, 38)},
        {"PRODUCT_PRICE", range(39, 47)},
        {"MIME", range(51, 57)},
        {"UDX.EDXF.PACKING_UNIT", range(76, 85)},
        {"UDX.EDXF.SURCHARGE", range(98, 108)},
        {"REFERENCE", range(111, 115)},
        {"PRODUCT_DETAILS", {}},
        {"MIME_TYPE", {}},
        {"root", {}},
    };
    CBMECatData data;
    for (const Case& k : cases) {
        // fill with a marker so that stale entries would show
        std::fill(std::begin(data.m_abyLevel), std::end(data.m_abyLevel), uint8_t(9));
        int n = data.CollectGroupRows(k.group);
        ASSERT_EQ(n, int(k.rows.size())) << k.group;
        EXPECT_EQ(std::vector<int>(data.m_abyLevel, data.m_abyLevel + n), levels(k.rows)) << k.group;
        // The entry just after the last written level still holds the marker 9, so
        // CollectGroupRows writes no more than n entries.
        EXPECT_EQ(data.m_abyLevel[n], 9) << k.group;
    }
    EXPECT_EQ(root.size(), 55u);

    CBMECatHeader header;
    // ADDRESS is a group in the header table yet collects no rows, while ROOT collects all 69
    // header rows.
    EXPECT_EQ(header.CollectGroupRows("ADDRESS"), 0);
    ASSERT_EQ(header.CollectGroupRows("ROOT"), 69);
    EXPECT_EQ(header.m_abyLevel[0], 1);
    EXPECT_EQ(header.m_abyLevel[9], 4);   // DATE
    EXPECT_EQ(header.m_abyLevel[68], 3);  // VERSION

    // the constructor starts with the levels of every row
    CBMECatData fresh;
    EXPECT_EQ(fresh.m_abyLevel[117], 1);
    EXPECT_EQ(fresh.m_abyLevel[77], 4);
}
