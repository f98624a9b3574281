#include "model/ArticleFields.h"

#include <cstring>
#include <vector>

#include "base/CTool.h"

namespace {

// An open-addressing index from (holder, name) to a row, built once. Names
// point into the table's literals; the first row added under a key keeps it.
class RowIndex {
public:
    void Add(FieldHolder holder, std::string_view name, int row) {
        for (size_t i = Hash(holder, name);; i = (i + 1) & kMask) {
            Slot& s = m_slots[i];
            if (s.row < 0) {
                s = {name.data(), uint16_t(name.size()), holder, int16_t(row)};
                return;
            }
            if (s.Is(holder, name)) return;
        }
    }
    int Find(FieldHolder holder, std::string_view name) const {
        for (size_t i = Hash(holder, name);; i = (i + 1) & kMask) {
            const Slot& s = m_slots[i];
            if (s.row < 0) return -1;
            if (s.Is(holder, name)) return s.row;
        }
    }

private:
    static constexpr size_t kSize = 1024;  // well above twice the names of the table
    static constexpr size_t kMask = kSize - 1;
    struct Slot {
        const char* name = nullptr;
        uint16_t length = 0;
        FieldHolder holder = FieldHolder::None;
        int16_t row = -1;
        bool Is(FieldHolder h, std::string_view n) const {
            return holder == h && length == n.size() && std::memcmp(name, n.data(), n.size()) == 0;
        }
    };
    static size_t Hash(FieldHolder holder, std::string_view name) {
        uint32_t h = 2166136261u ^ uint32_t(holder);
        for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
        return (h ^ (h >> 15)) & kMask;
    }
    Slot m_slots[kSize];
};

// The element names of a row's xml option.
template <class Fn>
void ForEachElementName(const ArticleField& f, Fn&& fn) {
    std::string_view names = f.xml ? f.xml : f.name;
    while (!names.empty()) {
        size_t bar = names.find('|');
        fn(names.substr(0, bar));
        if (bar == std::string_view::npos) break;
        names.remove_prefix(bar + 1);
    }
}

// A leaf field of a holder, as the element classes copy, blank and store it.
struct HolderField {
    void* (*at)(void*);
    FieldType type;
    uint8_t since;
};
struct HolderFields {
    std::vector<HolderField> fields;  // in row order
    std::vector<uint8_t> listSince;   // the lists whose heads it holds: the format that brought each
};

struct Indexes {
    RowIndex byName;     // holder None: the first row of each name
    RowIndex byElement;  // (holder, element name) -> the leaf row it fills
    const ArticleField* bySearch[kArticleSearchFieldCount] = {};
    const ArticleField* listStart[kFieldHolderCount] = {};
    HolderFields holders[kFieldHolderCount];

    Indexes() {
        for (int i = 0; i < kArticleFieldCount; ++i) {
            const ArticleField& f = kArticleFields[i];
            byName.Add(FieldHolder::None, f.name, i);
            if (f.search >= 0) bySearch[f.search] = &f;
            if (f.kind == KIND_LIST_START) {
                listStart[int(f.element)] = &f;
                holders[int(f.holder)].listSince.push_back(f.since);
            }
            if (!f.IsLeaf()) continue;
            holders[int(f.holder)].fields.push_back({f.at, f.type, f.since});
            ForEachElementName(f, [&](std::string_view name) { byElement.Add(f.holder, name, i); });
        }
    }
};

const Indexes& Index() {
    static const Indexes index;
    return index;
}

}  // namespace

CString ShownMimeSource(const void* mime) {
    const C_BME_Mime& m = *static_cast<const C_BME_Mime*>(mime);
    bool html = m.m_strMimeType.Find("text/") >= 0 && m.m_strMimeType.Find("text/html") >= 0;
    return html ? CTool::DecodeCharRefs(m.m_strMimeSource) : m.m_strMimeSource;
}

// ---- lookups ---------------------------------------------------------------------------------------

const ArticleField* FindArticleField(std::string_view name) {
    int row = Index().byName.Find(FieldHolder::None, name);
    return row >= 0 ? &kArticleFields[row] : nullptr;
}

const ArticleField* FindArticleFieldByElement(FieldHolder holder, std::string_view element) {
    if (element.empty()) return nullptr;
    int row = Index().byElement.Find(holder, element);
    return row >= 0 ? &kArticleFields[row] : nullptr;
}

const ArticleField* ArticleSearchField(int search) {
    return search >= 0 && search < kArticleSearchFieldCount ? Index().bySearch[search] : nullptr;
}

const ArticleField* ArticleListStart(FieldHolder element) { return Index().listStart[int(element)]; }

// ---- values ----------------------------------------------------------------------------------------

void* ArticlePart(C_BME_Product& p, FieldHolder holder) {
    switch (holder) {
        case FieldHolder::Product: return &p;
        case FieldHolder::Details: return &p.m_details;
        case FieldHolder::OrderDetails: return &p.m_orderDetails;
        case FieldHolder::LogisticDetails: return &p.m_logisticDetails;
        case FieldHolder::Udx: return &p.m_udx;
        case FieldHolder::UdxDiscountGroup: return &p.m_udx.m_discountGroup;
        case FieldHolder::UdxLogisticDetails: return &p.m_udx.m_logisticDetails;
        case FieldHolder::UdxReach: return &p.m_udx.m_reach;
        default: return nullptr;
    }
}

void* ArticleHolder(C_BME_Product& product, FieldHolder holder, int first, int second) {
    if (!IsRepeatedHolder(holder)) return ArticlePart(product, holder);
    const ArticleField* start = ArticleListStart(holder);
    if (!start) return nullptr;
    if (!IsRepeatedHolder(start->holder)) return ElementAt(*start, ArticlePart(product, start->holder), first);
    void* parent = ArticleHolder(product, start->holder, first, 0);
    return parent ? ElementAt(*start, parent, second) : nullptr;
}

CString FieldValueText(const ArticleField& f, const void* holder) {
    if (!f.at) return CString();
    const void* p = FieldAddress(f, holder);
    switch (f.type) {
        case FieldType::Text: return *static_cast<const CString*>(p);
        case FieldType::Integer: return CTool::IntToText(*static_cast<const int32_t*>(p));
        case FieldType::Decimal: return CTool::FormatDecimal(*static_cast<const double*>(p), false);
        default: return CString();
    }
}

// ---- the element classes' fields -----------------------------------------------------------------------

void CopyHolderFields(FieldHolder holder, void* to, const void* from) {
    for (const HolderField& f : Index().holders[int(holder)].fields) {
        void* d = f.at(to);
        const void* s = f.at(const_cast<void*>(from));
        switch (f.type) {
            case FieldType::Text: *static_cast<CString*>(d) = *static_cast<const CString*>(s); break;
            case FieldType::Integer: *static_cast<int32_t*>(d) = *static_cast<const int32_t*>(s); break;
            case FieldType::Decimal: *static_cast<double*>(d) = *static_cast<const double*>(s); break;
            default: break;
        }
    }
}

namespace {
void Blank(void* p, FieldType type) {
    switch (type) {
        case FieldType::Text: static_cast<CString*>(p)->Empty(); break;
        case FieldType::Integer: *static_cast<int32_t*>(p) = 0; break;
        case FieldType::Decimal: *static_cast<double*>(p) = 0; break;
        default: break;
    }
}
}  // namespace

void BlankHolderFields(FieldHolder holder, void* object) {
    for (const HolderField& f : Index().holders[int(holder)].fields) Blank(f.at(object), f.type);
}

void SerializeHolderFields(FieldHolder holder, void* object, CArchive& ar, int nVersion) {
    const bool storing = ar.IsStoring();
    for (const HolderField& f : Index().holders[int(holder)].fields) {
        void* p = f.at(object);
        if (!storing && nVersion < f.since) {
            // older formats do not have the field
            Blank(p, f.type);
            continue;
        }
        switch (f.type) {
            case FieldType::Text:
                if (storing) ar << *static_cast<CString*>(p);
                else ar >> *static_cast<CString*>(p);
                break;
            case FieldType::Integer:
                if (storing) ar << *static_cast<int32_t*>(p);
                else ar >> *static_cast<int32_t*>(p);
                break;
            case FieldType::Decimal:
                if (storing) ar << *static_cast<double*>(p);
                else ar >> *static_cast<double*>(p);
                break;
            default: break;
        }
    }
}

size_t MinHolderBytes(FieldHolder holder, int nVersion) {
    const HolderFields& h = Index().holders[int(holder)];
    size_t n = 0;
    for (const HolderField& f : h.fields)
        if (nVersion >= f.since) n += f.type == FieldType::Text ? 1 : f.type == FieldType::Integer ? 4 : 8;
    for (uint8_t since : h.listSince)
        if (nVersion >= since) n += 4;
    return n;
}

size_t MinArticleBytes(int nVersion) {
    size_t n = 0;
    for (int h = 0; h < kFieldHolderCount; ++h)
        if (!IsRepeatedHolder(FieldHolder(h))) n += MinHolderBytes(FieldHolder(h), nVersion);
    return n;
}
