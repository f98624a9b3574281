/*
 * Reaches header values by element name. FindHeaderField finds a table row, HeaderPart maps the
 * row's holder to the matching object inside the catalogue, and HeaderValueText applies the row's
 * accessor to that object and formats the result by the row's type.
 */
#include "model/HeaderFields.h"

const HeaderField* FindHeaderField(std::string_view name) {
    for (const HeaderField& f : kHeaderFields)
        if (name == std::string_view(f.name)) return &f;
    return nullptr;
}

// The pointer is untyped; a row's accessor treats it as the class its member belongs to, so the
// holder must match that class.
void* HeaderPart(CSetCtrl& catalog, HeaderHolder holder) {
    C_BME_Header& h = catalog.m_header;
    switch (holder) {
    case HeaderHolder::Catalogue: return &catalog;
    case HeaderHolder::Header: return &h;
    case HeaderHolder::Catalog: return &h.m_catalog;
    case HeaderHolder::Buyer: return &h.m_buyer;
    case HeaderHolder::BuyerAddress: return &h.m_buyer.m_address;
    case HeaderHolder::Supplier: return &h.m_supplier;
    case HeaderHolder::SupplierAddress: return &h.m_supplier.m_address;
    case HeaderHolder::Etim: return &h.m_etim;
    default: return nullptr;
    }
}

CString HeaderValueText(const HeaderField& f, const CSetCtrl& catalog) {
    if (!f.at) return CString();
    // HeaderPart takes a non-const catalogue, hence the cast.
    void* part = HeaderPart(const_cast<CSetCtrl&>(catalog), f.holder);
    return part ? MemberValueText(f.type, f.at(part)) : CString();
}
