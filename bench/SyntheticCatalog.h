#pragma once
// A synthetic catalogue the way the BMEcat reader builds one: a root, a tree of
// groups hung under their parents as their PARENT_ID arrives, articles appended
// at the end and then hung under their groups through the group assignments
// (FindArticleByPid, then MoveNodeToGroup). Articles carry what real files carry:
// descriptions, ids, an ETIM feature block, order details, prices, MIME entries,
// some references and UDX.EDXF data, with many fields left empty.
//
//   CSetCtrl catalog;
//   synth::Options opt;            // opt.articles = 100000;
//   synth::BuildCatalog(catalog, opt);
//
// Deterministic for a given seed. Header only, so that any benchmark can use it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/CatalogRoot.h"
#include "model/catalogue.h"
#include "platform/CodePage.h"

namespace synth {

struct Options {
    int articles = 1000;
    int topGroups = 12;  // groups below the root
    int subGroups = 8;   // subgroups of each of them
    int leafGroups = 6;  // groups below each subgroup: articles go here
    uint32_t seed = 20240601;
};

class Rng {
public:
    explicit Rng(uint32_t seed) : m_s(seed ? seed : 1) {}
    uint32_t Next() {
        m_s ^= m_s << 13;
        m_s ^= m_s >> 17;
        m_s ^= m_s << 5;
        return m_s;
    }
    int Below(int n) { return n > 0 ? int(Next() % uint32_t(n)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t m_s;
};

inline CString Num(const char* fmt, long v) {
    CString s;
    s.Format(fmt, v);
    return s;
}

inline CString Words(Rng& rng, int count) {
    static const char* const words[] = {
        "Kabel", "Leitung",   "Schalter",  "Steckdose", "Abzweigdose", "Installationsrohr", "Schutzkontakt", "weiß",
        "grau",  "anthrazit", "Unterputz", "Aufputz",   "IP44",        "halogenfrei",       "Kupfer",        "verzinnt",
        "Größe", "Länge",     "für",       "mit",       "ohne",        "Außenbereich",      "3x1,5mm²",      "16A",
        "230V",  "Rahmen",
    };
    CString s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += words[rng.Below(int(sizeof(words) / sizeof(words[0])))];
    }
    // the word list is UTF-8 in the source; the catalogue holds Windows-1252
    return cp::Utf8ToAnsi(s.view());
}

inline void FillArticle(C_BME_Product& p, long n, Rng& rng) {
    p.m_strSupplierPid = Num("A%07ld", n);
    C_BME_Product_Details& d = p.m_details;
    d.m_strDescriptionShort = Words(rng, 4 + rng.Below(4));
    if (rng.Chance(60)) d.m_strDescriptionLong = Words(rng, 20 + rng.Below(40));
    d.m_strEan = Num("40%011ld", 12345678L + n);
    if (rng.Chance(30)) d.m_strGtin = d.m_strEan;
    d.m_strManufacturerPid = Num("M-%06ld", n * 7 % 1000000);
    d.m_strManufacturerName = "Muster Elektro GmbH";
    if (rng.Chance(40)) d.m_strManufacturerTypeDescr = Num("Typ %ld", n % 977);
    if (rng.Chance(50)) d.m_strErpGroupSupplier = Num("WG%03ld", n % 300);
    if (rng.Chance(20)) d.m_strKeyword = Words(rng, 1);
    if (rng.Chance(30)) d.m_strDeliveryTime = "2";
    if (rng.Chance(10)) d.m_strRemarks = Words(rng, 6);

    // one ETIM feature block of 5 to 14 features; repeated elements are filled
    // in place (AppendBlank) rather than built apart and copied in (Add)
    C_BME_Product_Features& block = *p.m_features.AppendBlank();
    block.m_strReferenceFeatureSystemName = "ETIM-8.0";
    block.m_strReferenceFeatureGroupId = Num("EC%06ld", 1000 + n % 400);
    int features = 5 + rng.Below(10);
    for (int i = 0; i < features; ++i) {
        C_BME_Feature& f = *block.m_featureList.AppendBlank();
        f.m_strFName = Num("EF%06ld", 1000 + rng.Below(9000));
        f.m_strFValue = rng.Chance(50) ? Num("EV%06ld", rng.Below(20000)) : Num("%ld", rng.Below(400));
        if (rng.Chance(30)) f.m_strFUnit = "MMT";
    }

    C_BME_Product_Order_Details& o = p.m_orderDetails;
    o.m_strOrderUnit = "C62";
    o.m_strContentUnit = "C62";
    o.m_nNoCuPerOu = 1;
    o.m_nPriceQuantity = rng.Chance(20) ? 100 : 1;
    o.m_dQuantityMin = 1;
    o.m_dQuantityInterval = 1;

    C_BME_Product_Price_Details& prices = *p.m_priceDetails.AppendBlank();
    int nPrices = 1 + rng.Below(2);
    for (int i = 0; i < nPrices; ++i) {
        C_BME_Product_Price& pr = *prices.m_priceList.AppendBlank();
        pr.m_strPriceType = i == 0 ? "net_customer" : "net_list";
        pr.m_dPriceAmount = double(rng.Below(100000)) / 100.0;
        pr.m_strPriceCurrency = "EUR";
        pr.m_dTax = 0.19;
        pr.m_dPriceFactor = 1;
        pr.m_dLowerBound = 1;
    }

    int mimes = rng.Below(3);
    for (int i = 0; i < mimes; ++i) {
        C_BME_Mime& m = *p.m_mime.AppendBlank();
        m.m_strMimeType = i == 0 ? "image/jpeg" : "application/pdf";
        m.m_strMimeSource = Num(i == 0 ? "bilder/%07ld.jpg" : "datenblatt/%07ld.pdf", n);
        m.m_strMimePurpose = i == 0 ? "normal" : "data_sheet";
        m.m_nMimeOrder = i + 1;
    }
    if (rng.Chance(15)) p.m_logisticDetails.m_strCustomsTariffNumber = "85444995";
    p.m_logisticDetails.m_strCountryOfOrigin = "DE";

    C_BME_User_Defined_Extensions& u = p.m_udx;
    u.m_strManufacturerAcronym = "MUE";
    u.m_discountGroup.m_strDiscountGroupManufacturer = Num("R%02ld", n % 40);
    if (rng.Chance(50)) {
        C_BME_UDX_EDXF_Unit& unit = *u.m_packingUnits.AppendBlank();
        unit.m_nQuantityMin = 1;
        unit.m_nQuantityMax = 1;
        unit.m_strPackingUnitCode = "C62";
        unit.m_dWeight = 0.25;
        unit.m_strEan = d.m_strEan;
    }
    u.m_logisticDetails.m_dNetweight = double(rng.Below(5000)) / 1000.0;
    if (rng.Chance(10)) {
        C_BME_UDX_EDXF_Surcharge& s = *u.m_surcharges.AppendBlank();
        s.m_strSurchargeType = "copper";
        s.m_strSurchargeManner = "base";
        s.m_dMaterialBasis = 150;
        s.m_dMaterialBasisWeight = 9.6;
    }
    if (rng.Chance(20)) {
        C_BME_Product_Reference& r = *p.m_references.AppendBlank();
        r.m_strReferenceType = "accessories";
        r.m_nReferenceQuantity = 1;
        r.m_strProdIdTo = Num("A%07ld", (n * 31 + 7) % 1000000);
    }
}

// Builds into an empty catalogue. Returns the ids of the groups articles go to.
inline std::vector<CString> BuildCatalog(CSetCtrl& c, const Options& opt) {
    Rng rng(opt.seed);
    bench::AddRoot(c);
    c.m_strVersion = "2005";
    c.m_strPictureFolder = "/home/user/Kataloge/Muster/";
    C_BME_Header& h = c.m_header;
    h.m_strGeneratorInfo = "Synthetic catalogue";
    h.m_catalog.m_strLanguage = "deu";
    h.m_catalog.m_strCatalogId = "MUSTER-2024";
    h.m_catalog.m_strCatalogVersion = "1.0";
    h.m_catalog.m_strCatalogName = "Musterkatalog";
    h.m_catalog.m_strCurrency = "EUR";
    h.m_supplier.m_strSupplierName = "Muster Elektro GmbH";
    h.m_supplier.m_address.m_strCity = "Musterstadt";
    h.m_etim.m_strVersion = "5.0";

    // groups: appended, filled, hung under their parent
    CSet groupTmpl;
    groupTmpl.Clear();
    groupTmpl.m_nType = NODE_GROUP;
    std::vector<CString> leaves;
    auto addGroup = [&](const CString& id, const CString& parent) {
        CSet* g = c.AppendNodeCopy(nullptr, &groupTmpl);
        g->Clear();
        g->m_nType = NODE_GROUP;
        g->SetLevel(1);
        g->m_pGroup->m_strGroupId = id;
        g->m_pGroup->m_strGroupName = Words(rng, 2);
        if (!parent.IsEmpty()) {
            g->SetParentId(parent);
            c.MoveNodeToGroup(g, parent);
        }
    };
    for (int t = 0; t < opt.topGroups; ++t) {
        CString top = Num("%ld", t + 1);
        addGroup(top, "");
        for (int s = 0; s < opt.subGroups; ++s) {
            CString sub = top + Num(".%ld", s + 1);
            addGroup(sub, top);
            for (int l = 0; l < opt.leafGroups; ++l) {
                CString leaf = sub + Num(".%ld", l + 1);
                addGroup(leaf, sub);
                leaves.push_back(leaf);
            }
        }
    }

    // articles, then their group assignments
    CSet articleTmpl;
    articleTmpl.Clear();
    for (long n = 0; n < opt.articles; ++n) {
        CSet* a = c.AppendNodeCopy(nullptr, &articleTmpl);
        a->Clear();
        a->SetLevel(1);
        a->m_nType = NODE_ARTICLE;
        FillArticle(a->m_product, n, rng);
    }
    if (!leaves.empty()) {
        for (long n = 0; n < opt.articles; ++n) {
            CString pid = Num("A%07ld", n);
            const CString& group = leaves[size_t(rng.Below(int(leaves.size())))];
            CSet* a = c.FindArticleByPid(pid);
            if (!a) continue;
            a->SetParentId(group);
            c.MoveNodeToGroup(a, group);
        }
    }
    return leaves;
}

}  // namespace synth
