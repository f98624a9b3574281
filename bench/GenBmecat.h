#pragma once
// Synthetic BMEcat catalogues for the benchmarks, deterministic for a given N,
// spelling and shape. Every shape has a header, N products with ETIM features,
// prices, MIME entries, references and a UDX.EDXF block, then the group maps
// after the products, as real files have them. Texts carry umlauts and
// entities; the file is UTF-8. The shapes:
//   flat   685 groups in three even levels, every article in a leaf group
//   deep   2,000 groups hung under pseudo-random parents up to depth 8, the
//          articles spread over inner groups and leaves alike
//   large  the flat tree, but each article as big as in real ETIM catalogues:
//          30-40 features, a long text of a few hundred to a few thousand
//          characters, several prices and MIME entries (about twice
//          the bytes of a flat article)
// The deep and large files pass the program's schema check. The flat one keeps
// what it always had, so that figures stay comparable with earlier runs: a root
// group without PARENT_ID and the references after the logistic details,
// which the schema check reports.
// Header-only so that the generator program and the benchmarks share it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace genbmecat {

enum class Spelling { V2005, V12 };
enum class Shape { Flat, Deep, Large };

inline const char* ShapeName(Shape s) {
    switch (s) {
    case Shape::Deep: return "deep";
    case Shape::Large: return "large";
    default: return "flat";
    }
}

// "flat", "deep" or "large"; false for anything else.
inline bool ParseShape(const char* name, Shape* shape) {
    for (Shape s : {Shape::Flat, Shape::Deep, Shape::Large})
        if (std::strcmp(name, ShapeName(s)) == 0) {
            *shape = s;
            return true;
        }
    return false;
}

// A list of shapes parted by commas ("flat,large"); false, with *shapes
// unchanged, when a name in it is not a shape.
inline bool ParseShapeList(const std::string& list, std::vector<Shape>* shapes) {
    std::vector<Shape> parsed;
    for (size_t p = 0; p <= list.size();) {
        const size_t c = std::min(list.find(',', p), list.size());
        Shape s;
        if (!ParseShape(list.substr(p, c - p).c_str(), &s)) return false;
        parsed.push_back(s);
        p = c + 1;
    }
    *shapes = std::move(parsed);
    return true;
}

// Where argv[i] is "--shape NAME": sets *shape, moves i onto NAME and returns
// true; false for any other argument. Ends the program with a message when
// NAME is missing or not a shape.
inline bool ShapeOption(int argc, char** argv, int& i, Shape* shape) {
    if (std::strcmp(argv[i], "--shape") != 0) return false;
    if (i + 1 >= argc || !ParseShape(argv[i + 1], shape)) {
        std::fprintf(stderr, "%s: --shape takes flat, deep or large\n", argv[0]);
        std::exit(2);
    }
    ++i;
    return true;
}

class Writer {
public:
    Writer(FILE* f, Spelling s, Shape shape = Shape::Flat)
        : m_f(f),
          m_v12(s == Spelling::V12),
          m_flat(shape == Shape::Flat),
          m_deep(shape == Shape::Deep),
          m_large(shape == Shape::Large) {
        m_buf.reserve(1 << 20);
    }
    ~Writer() { Flush(); }

    // In place of the header's CATALOG_NAME and of the BMECAT element's
    // version attribute: texts as they stand in the file (escaped already).
    // Empty: the usual ones.
    void SetCatalogName(std::string xml) { m_catalogName = std::move(xml); }
    void SetVersionAttribute(std::string xml) { m_versionAttribute = std::move(xml); }
    // In place of the first article's DESCRIPTION_LONG, as it stands in the file.
    void SetFirstLongText(std::string xml) { m_firstLongText = std::move(xml); }

    void Catalogue(int nProducts) {
        Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        const std::string version = !m_versionAttribute.empty() ? m_versionAttribute : m_v12 ? "1.2" : "2005";
        Raw("<BMECAT version=\"" + version + "\" xmlns=\"" +
            (m_v12 ? "http://www.bmecat.org/bmecat/1.2/bmecat_new_catalog" : "http://www.bmecat.org/bmecat/2005") +
            "\">\n");
        Header();
        Raw("  <T_NEW_CATALOG>\n");
        Raw("    <CATALOG_GROUP_SYSTEM>\n");
        El(6, "GROUP_SYSTEM_ID", "GS-1");
        El(6, "GROUP_SYSTEM_NAME", "Warengruppen Elektro");
        Group("1", "", "Katalog", "root");
        if (m_deep) DeepGroups();
        else FlatGroups();
        Raw("    </CATALOG_GROUP_SYSTEM>\n");
        for (int i = 0; i < nProducts; ++i) Product(i);
        const char* map = m_v12 ? "ARTICLE_TO_CATALOGGROUP_MAP" : "PRODUCT_TO_CATALOGGROUP_MAP";
        const char* id = m_v12 ? "ART_ID" : "PROD_ID";
        for (int i = 0; i < nProducts; ++i) {
            Raw("    <");
            Raw(map);
            Raw(">\n");
            El(6, id, Pid(i));
            El(6, "CATALOG_GROUP_ID", MapGroup(i));
            Raw("    </");
            Raw(map);
            Raw(">\n");
        }
        Raw("  </T_NEW_CATALOG>\n</BMECAT>\n");
        Flush();
    }

private:
    static constexpr int kTop = 12, kMid = 8, kLeaf = 6;  // 12 + 96 + 576 groups
    static constexpr int kDeepGroups = 2000, kDeepMaxDepth = 8;

    void FlatGroups() {
        for (int t = 1; t <= kTop; ++t) {
            const std::string tid = Numbered("T", t);
            Group(tid, "1", "Hauptgruppe " + std::to_string(t) + " Installationsmaterial &amp; Zubehör", "node");
            for (int m = 1; m <= kMid; ++m) {
                std::string mid = tid + "-" + std::to_string(m);
                Group(mid, tid, "Gruppe " + mid + " Schalter und Steckdosen", "node");
                for (int l = 1; l <= kLeaf; ++l) {
                    std::string lid = mid + "-" + std::to_string(l);
                    Group(lid, mid, "Untergruppe " + lid + " Größe Ä–Ü", "leaf");
                }
            }
        }
    }

    // Group k (1 .. kDeepGroups) hangs under a pseudo-random earlier group or
    // the root, and under that one's parent where the earlier group is already
    // at the deepest level. Parents come before their children in the file;
    // groups with children are "node", the others "leaf".
    void DeepGroups() {
        std::vector<int> parent(kDeepGroups + 1, 0), depth(kDeepGroups + 1, 0);
        std::vector<bool> inner(kDeepGroups + 1, false);
        for (int k = 1; k <= kDeepGroups; ++k) {
            int p = int(Hash(uint32_t(k) * 2654435761u + 99u) % uint32_t(k));  // 0 is the root
            while (depth[p] >= kDeepMaxDepth) p = parent[p];
            parent[k] = p;
            depth[k] = depth[p] + 1;
            inner[p] = true;
        }
        for (int k = 1; k <= kDeepGroups; ++k) {
            std::string id = DeepGroupId(k);
            Group(id, parent[k] ? DeepGroupId(parent[k]) : "1",
                  (inner[k] ? "Gruppe " : "Untergruppe ") + id + " Ebene " + std::to_string(depth[k]) +
                      " Leitungen &amp; Größe Ä–Ü",
                  inner[k] ? "node" : "leaf");
        }
    }
    static std::string DeepGroupId(int k) { return Numbered("G", k); }

    // The group the i-th product is mapped into: any leaf of the flat tree, any
    // group of the deep one, inner or leaf.
    std::string MapGroup(int i) const {
        uint32_t r = Hash(uint32_t(i) * 7919u + 17u);
        if (m_deep) return DeepGroupId(int(r % kDeepGroups) + 1);
        std::string id = Numbered("T", r % kTop + 1);
        id += '-';
        id += std::to_string((r / 16) % kMid + 1);
        id += '-';
        id += std::to_string((r / 256) % kLeaf + 1);
        return id;
    }

    // The prefix followed by the number. Built by appending, since GCC 12
    // takes a short literal put before a temporary string ("G" +
    // std::to_string(k)) for an overlapping copy and warns at -O3.
    static std::string Numbered(const char* prefix, long long n) {
        std::string s = prefix;
        s += std::to_string(n);
        return s;
    }

    static uint32_t Hash(uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }
    static std::string Pid(int i) {
        char b[32];
        std::snprintf(b, sizeof b, "A-%07d", i + 1);
        return b;
    }
    void Raw(const char* s) {
        m_buf += s;
        Spill();
    }
    void Raw(const std::string& s) {
        m_buf += s;
        Spill();
    }
    void Spill() {
        if (m_buf.size() > (1u << 20) - 8192) Flush();
    }
    void Flush() {
        if (!m_buf.empty()) std::fwrite(m_buf.data(), 1, m_buf.size(), m_f);
        m_buf.clear();
    }
    void Indent(int n) { m_buf.append(size_t(n / 2), '\t'); }
    void El(int ind, const char* name, const std::string& text, const char* attrs = nullptr) {
        Indent(ind);
        m_buf += '<';
        m_buf += name;
        if (attrs) {
            m_buf += ' ';
            m_buf += attrs;
        }
        m_buf += '>';
        m_buf += text;
        m_buf += "</";
        m_buf += name;
        m_buf += ">\n";
        Spill();
    }
    void Open(int ind, const char* name, const char* attrs = nullptr) {
        Indent(ind);
        m_buf += '<';
        m_buf += name;
        if (attrs) {
            m_buf += ' ';
            m_buf += attrs;
        }
        m_buf += ">\n";
    }
    void Close(int ind, const char* name) {
        Indent(ind);
        m_buf += "</";
        m_buf += name;
        m_buf += ">\n";
        Spill();
    }
    const char* N(const char* v2005, const char* v12) const { return m_v12 ? v12 : v2005; }

    void Header() {
        Open(2, "HEADER");
        El(4, "GENERATOR_INFO", "gen_bmecat");
        Open(4, "CATALOG");
        El(6, "LANGUAGE", "deu");
        El(6, "CATALOG_ID", "BENCH-1");
        El(6, "CATALOG_VERSION", "1.0");
        El(6, "CATALOG_NAME", m_catalogName.empty() ? "Synthetischer Katalog für Messungen" : m_catalogName);
        Open(6, "DATETIME", "type=\"generation_date\"");
        El(8, "DATE", "2024-05-17");
        El(8, "TIME", "08:15:00");
        Close(6, "DATETIME");
        El(6, "TERRITORY", "DE");
        El(6, "CURRENCY", "EUR");
        El(6, "MIME_ROOT", "bilder/");
        El(6, "PRICE_FLAG", "true", "type=\"incl_freight\"");
        Close(4, "CATALOG");
        Open(4, "BUYER");
        El(6, "BUYER_ID", "K-4711");
        El(6, "BUYER_NAME", "Großhandel Müller GmbH &amp; Co. KG");
        Close(4, "BUYER");
        Open(4, "SUPPLIER");
        El(6, "SUPPLIER_ID", "L-0815");
        El(6, "SUPPLIER_NAME", "Schäfer Elektrotechnik AG");
        Open(6, "ADDRESS", "type=\"supplier\"");
        El(8, "NAME", "Schäfer Elektrotechnik AG");
        El(8, "STREET", "Hauptstraße 12");
        El(8, "ZIP", "12345");
        El(8, "CITY", "Köln");
        El(8, "PHONE", "+49 221 123456");
        El(8, "EMAIL", "info@example.com");
        Close(6, "ADDRESS");
        Close(4, "SUPPLIER");
        if (!m_v12) {
            Open(4, "USER_DEFINED_EXTENSIONS");
            El(6, "UDX.EDXF.VERSION", "5.0");
            Close(4, "USER_DEFINED_EXTENSIONS");
        }
        Close(2, "HEADER");
    }

    void Group(const std::string& id, const std::string& parent, const std::string& name, const char* type) {
        std::string attr = std::string("type=\"") + type + "\"";
        Open(6, "CATALOG_STRUCTURE", attr.c_str());
        El(8, "GROUP_ID", id);
        El(8, "GROUP_NAME", name);
        El(8, "GROUP_DESCRIPTION", "Beschreibung der Gruppe " + name);
        // the schema wants a parent for the root too: "0" (not for the flat shape, which stays as it was)
        if (!parent.empty() || !m_flat) El(8, "PARENT_ID", parent.empty() ? "0" : parent);
        El(8, "GROUP_ORDER", std::to_string(Hash(uint32_t(id.size()) * 31u + uint32_t(id.back())) % 100 + 1));
        Close(6, "CATALOG_STRUCTURE");
    }

    void Product(int i) {
        uint32_t r = Hash(uint32_t(i) + 1u);
        std::string pid = Pid(i);
        const char* art = N("PRODUCT", "ARTICLE");
        Open(4, art, m_v12 ? "mode=\"new\"" : "mode=\"new\"");
        El(6, N("SUPPLIER_PID", "SUPPLIER_AID"), pid);

        Open(6, N("PRODUCT_DETAILS", "ARTICLE_DETAILS"));
        El(8, "DESCRIPTION_SHORT",
           "Fehlerstrom-Schutzschalter Größe " + std::to_string(r % 90 + 10) + " für Außenbereich");
        std::string longText =
            "FI-Schutzschalter für die Hutschiene nach DIN &amp; VDE, " + std::to_string(r % 63 + 1) +
            " A, 30 mA.\nGehäuse IP20, -25 °C bis +40 °C, Klemmen bis 25 mm² &lt;massiv&gt;, Prüftaste, Maße 36 × 85 mm.";
        if (i == 0 && !m_firstLongText.empty()) El(8, "DESCRIPTION_LONG", m_firstLongText);
        else El(8, "DESCRIPTION_LONG", m_large ? LongText(r) : longText);
        if (m_v12) El(8, "EAN", "40" + std::to_string(1000000000u + r % 900000000u) + "1");
        else El(8, "INTERNATIONAL_PID", "40" + std::to_string(1000000000u + r % 900000000u) + "1", "type=\"gtin\"");
        El(8, N("MANUFACTURER_PID", "MANUFACTURER_AID"), "M" + std::to_string(r % 1000000));
        El(8, "MANUFACTURER_NAME", "Schäfer Elektrotechnik");
        El(8, "DELIVERY_TIME", std::to_string(r % 10 + 1));
        El(8, "KEYWORD", "Schutzschalter");
        El(8, N("PRODUCT_STATUS", "ARTICLE_STATUS"), "Kernsortiment", "type=\"core_product\"");
        Close(6, N("PRODUCT_DETAILS", "ARTICLE_DETAILS"));

        Open(6, N("PRODUCT_FEATURES", "ARTICLE_FEATURES"));
        El(8, "REFERENCE_FEATURE_SYSTEM_NAME", "ETIM-8.0");
        El(8, "REFERENCE_FEATURE_GROUP_ID", "EC" + std::to_string(100000 + r % 5000).substr(0, 6));
        int nFeatures = m_large ? int(30 + r % 11) : int(5 + r % 21);  // 30 .. 40 or 5 .. 25
        for (int f = 0; f < nFeatures; ++f) {
            uint32_t q = Hash(r + uint32_t(f) * 131u);
            Open(8, "FEATURE");
            char fname[16];
            // A class's features are distinct; the small articles draw theirs freely.
            std::snprintf(fname, sizeof fname, "EF%06u",
                          m_large ? (r % 15000 + uint32_t(f) * 113u) % 20000 : q % 20000);
            El(10, "FNAME", fname);
            switch (q % 8 < 4 ? 0 : q % 8 - 4) {
            case 0: {
                char ev[16];
                std::snprintf(ev, sizeof ev, "EV%06u", (q / 4) % 20000);
                El(10, "FVALUE", ev);
                break;
            }
            case 1:
                El(10, "FVALUE", std::to_string(q % 1000) + "." + std::to_string(q % 10));
                El(10, "FUNIT", "MMT");
                break;
            case 2: El(10, "FVALUE", (q & 8) ? "true" : "false"); break;
            default:
                El(10, "FVALUE", std::to_string(q % 100));
                El(10, "FVALUE", std::to_string(q % 100 + 50));
                El(10, "FUNIT", "CEL");
                break;
            }
            Close(8, "FEATURE");
        }
        Close(6, N("PRODUCT_FEATURES", "ARTICLE_FEATURES"));

        Open(6, N("PRODUCT_ORDER_DETAILS", "ARTICLE_ORDER_DETAILS"));
        El(8, "ORDER_UNIT", "C62");
        El(8, "CONTENT_UNIT", "C62");
        El(8, "NO_CU_PER_OU", "1");
        El(8, "QUANTITY_MIN", "1");
        Close(6, N("PRODUCT_ORDER_DETAILS", "ARTICLE_ORDER_DETAILS"));

        Open(6, N("PRODUCT_PRICE_DETAILS", "ARTICLE_PRICE_DETAILS"));
        Open(8, "DATETIME", "type=\"valid_start_date\"");
        El(10, "DATE", "2024-01-01");
        Close(8, "DATETIME");
        El(8, "DAILY_PRICE", "false");
        const char* price = N("PRODUCT_PRICE", "ARTICLE_PRICE");
        Open(8, price, "price_type=\"net_list\"");
        El(10, "PRICE_AMOUNT", std::to_string(r % 500 + 10) + "." + std::to_string(r % 100));
        El(10, "PRICE_CURRENCY", "EUR");
        El(10, "TAX", "0.19");
        El(10, "LOWER_BOUND", "1");
        Close(8, price);
        if (r % 2) {
            Open(8, price, "price_type=\"nrp\"");
            El(10, "PRICE_AMOUNT", std::to_string(r % 700 + 20) + ".50");
            El(10, "PRICE_CURRENCY", "EUR");
            Close(8, price);
        }
        if (m_large) ScalePrices(r, price);
        Close(6, N("PRODUCT_PRICE_DETAILS", "ARTICLE_PRICE_DETAILS"));

        Open(6, "MIME_INFO");
        if (m_large) {
            LargeMimes(r, pid);
        } else {
            for (int m = 0; m < int(1 + (r % 4 == 2)); ++m) {
                Open(8, "MIME");
                El(10, "MIME_TYPE", m ? "application/pdf" : "image/jpeg");
                El(10, "MIME_SOURCE", pid + (m ? "_datenblatt.pdf" : "_bild.jpg"));
                El(10, "MIME_PURPOSE", m ? "data_sheet" : "normal");
                Close(8, "MIME");
            }
        }
        Close(6, "MIME_INFO");

        Open(6, "USER_DEFINED_EXTENSIONS");
        El(8, "UDX.EDXF.MANUFACTURER_ACRONYM", "SET");
        Open(8, "UDX.EDXF.DISCOUNT_GROUP");
        El(10, "UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER", "RG" + std::to_string(r % 90 + 10));
        Close(8, "UDX.EDXF.DISCOUNT_GROUP");
        Open(8, "UDX.EDXF.PACKING_UNITS");
        for (int p = 0; p < int(1 + (r % 4 == 0)); ++p) {
            Open(10, "UDX.EDXF.PACKING_UNIT");
            El(12, "UDX.EDXF.QUANTITY_MIN", p ? "10" : "1");
            El(12, "UDX.EDXF.QUANTITY_MAX", p ? "10" : "1");
            El(12, "UDX.EDXF.PACKING_UNIT_CODE", p ? "CT" : "C62");
            El(12, "UDX.EDXF.WEIGHT", p ? "2.4" : "0.24");
            El(12, "UDX.EDXF.GTIN", "40" + std::to_string(2000000000u + r % 900000000u) + std::to_string(p));
            Close(10, "UDX.EDXF.PACKING_UNIT");
        }
        Close(8, "UDX.EDXF.PACKING_UNITS");
        Open(8, "UDX.EDXF.PRODUCT_LOGISTIC_DETAILS");
        El(10, "UDX.EDXF.NETWEIGHT", "0.21");
        El(10, "UDX.EDXF.REGION_OF_ORIGIN", "DE-NW");
        Close(8, "UDX.EDXF.PRODUCT_LOGISTIC_DETAILS");
        if (r % 4 == 1) {
            Open(8, "UDX.EDXF.REACH");
            El(10, "UDX.EDXF.REACH.LISTDATE", "2023-06-14");
            El(10, "UDX.EDXF.REACH.INFO", "no data");
            Close(8, "UDX.EDXF.REACH");
        }
        if (r % 5 == 0) {
            Open(8, "UDX.EDXF.SURCHARGE_LIST");
            Open(10, "UDX.EDXF.SURCHARGE");
            El(12, "UDX.EDXF.SURCHARGE_TYPE", "copper");
            El(12, "UDX.EDXF.SURCHARGE_MANNER", "base");
            El(12, "UDX.EDXF.MATERIAL_BASIS", "150");
            El(12, "UDX.EDXF.MATERIAL_BASIS_WEIGHT", "0.012");
            Close(10, "UDX.EDXF.SURCHARGE");
            Close(8, "UDX.EDXF.SURCHARGE_LIST");
        }
        Close(6, "USER_DEFINED_EXTENSIONS");

        // The flat shape keeps the order it always had, so that its files
        // stay the same; the others put the references where the schema wants them.
        if (!m_flat) References(r);
        if (!m_v12) {
            Open(6, "PRODUCT_LOGISTIC_DETAILS");
            Open(8, "CUSTOMS_TARIFF_NUMBER");
            El(10, "CUSTOMS_NUMBER", "85362010");
            Close(8, "CUSTOMS_TARIFF_NUMBER");
            El(8, "COUNTRY_OF_ORIGIN", "DE");
            Close(6, "PRODUCT_LOGISTIC_DETAILS");
        }
        if (m_flat) References(r);
        Close(4, art);
    }

    void References(uint32_t r) {
        for (int k = 0; k < int(r % 3); ++k) {
            const char* ref = N("PRODUCT_REFERENCE", "ARTICLE_REFERENCE");
            Open(6, ref, k ? "type=\"accessories\" quantity=\"2\"" : "type=\"similar\"");
            El(8, N("PROD_ID_TO", "ART_ID_TO"), Pid(int((r / 7 + uint32_t(k)) % 1000)));
            Close(6, ref);
        }
    }

    // A long product text of 300 to 3,000 characters from sentences with
    // umlauts, entities and line breaks.
    static std::string LongText(uint32_t r) {
        static const char* const kSentences[] = {
            "Der Fehlerstrom-Schutzschalter schützt Personen und Anlagen vor gefährlichen Körperströmen. ",
            "Geeignet für Wohngebäude, Büros &amp; Gewerbe; Einbau auf der Hutschiene nach EN 60715. ",
            "Bemessungsstrom &lt;= 63 A, Bemessungsfehlerstrom 30 mA, Kurzschlussfestigkeit 10 kA.\n",
            ("Die Prüftaste ist halbjährlich zu betätigen; die Schaltstellungsanzeige zeigt \"EIN\" (rot) bzw. "
             "\"AUS\" (grün). "),  // one sentence on two lines
            "Klemmen für Leiter von 1,5 bis 25 mm² &#8211; eindrähtig, mehrdrähtig oder feindrähtig mit Aderendhülse. ",
            "Umgebungstemperatur -25 °C bis +40 °C, Schutzart IP20, Einbaulage beliebig.\n",
            "Lieferung im Karton zu 1 Stück; Maße (B × H × T) 36 × 85 × 70 mm, Gewicht ca. 240 g. ",
            "Zubehör: Hilfsschalter, Arbeitsstromauslöser &amp; Plombierkappen (separat erhältlich). ",
            "Hinweis: Montage und Anschluss nur durch eine Elektrofachkraft gemäß DIN VDE 0100-530.\n",
            "Übereinstimmung mit der Niederspannungsrichtlinie; RoHS-konform, halogenfrei, Preis in &#x20AC; netto. ",
        };
        constexpr unsigned kCount = sizeof kSentences / sizeof kSentences[0];
        size_t target = 300 + Hash(r ^ 0x5bd1e995u) % 2701;
        std::string text;
        for (uint32_t k = 0; text.size() < target; ++k) text += kSentences[Hash(r + k * 7u) % kCount];
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        return text;
    }

    // Graduated list prices and a customer price after the basic ones.
    void ScalePrices(uint32_t r, const char* price) {
        int n = int(2 + r % 4);  // 2 .. 5
        for (int k = 0; k < n; ++k) {
            Open(8, price, k + 1 < n ? "price_type=\"net_list\"" : "price_type=\"net_customer\"");
            El(10, "PRICE_AMOUNT",
               std::to_string((r % 500 + 10) * (20 - k) / 20) + "." + std::to_string((r + k) % 100));
            El(10, "PRICE_CURRENCY", "EUR");
            El(10, "TAX", "0.19");
            El(10, "LOWER_BOUND", k + 1 < n ? std::to_string(10 << (2 * k)) : "1");
            Close(8, price);
        }
    }

    // Three to six MIME entries: picture, thumbnail, data sheet and more.
    void LargeMimes(uint32_t r, const std::string& pid) {
        struct Kind {
            const char *type, *suffix, *descr, *purpose;
        };
        static const Kind kKinds[] = {
            {"image/jpeg", "_bild.jpg", "Produktbild", "normal"},
            {"image/jpeg", "_klein.jpg", "Vorschaubild", "thumbnail"},
            {"application/pdf", "_datenblatt.pdf", "Datenblatt &amp; Kenndaten", "data_sheet"},
            {"application/pdf", "_sicherheit.pdf", "Sicherheitsdatenblatt", "safety_data_sheet"},
            {"image/gif", "_masszeichnung.gif", "Maßzeichnung", "detail"},
            {"application/pdf", "_anleitung.pdf", "Montageanleitung für Fachkräfte", "others"},
        };
        int n = int(3 + r % 4);  // 3 .. 6
        for (int m = 0; m < n; ++m) {
            Open(8, "MIME");
            El(10, "MIME_TYPE", kKinds[m].type);
            El(10, "MIME_SOURCE", pid + kKinds[m].suffix);
            El(10, "MIME_DESCR", kKinds[m].descr);
            El(10, "MIME_PURPOSE", kKinds[m].purpose);
            Close(8, "MIME");
        }
    }

    FILE* m_f;
    bool m_v12, m_flat, m_deep, m_large;
    std::string m_buf;
    std::string m_catalogName, m_versionAttribute, m_firstLongText;
};

// Writes a catalogue of n products of the given shape to path; false when the file cannot be written.
inline bool WriteCatalogue(const std::string& path, int nProducts, Spelling spelling, Shape shape = Shape::Flat) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    {
        Writer w(f, spelling, shape);
        w.Catalogue(nProducts);
    }
    bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace genbmecat
