/*
 * Checks how catalogue work files are stored and loaded, using in-memory archives and real files.
 * FileBuilder writes files by hand for format versions 1 to 7. Checker then walks the loaded
 * catalogue in the same order with its own running number, so any field read into the wrong place
 * fails its check. Store and Load wrap StoreWorkFile and LoadWorkFile around a memory file.
 * FillOld and ExpectOld set up and verify a catalogue that a refused or broken load must leave as
 * it was. The other tests cover round trips, damaged streams, impossible node levels, string
 * length prefixes, arena placement of texts, saving to disk and progress reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CatalogFixture.h"
#include "bench/SyntheticCatalog.h"
#include "model/catalogue.h"
#include "support/RecordingProgressBackend.h"
#include "support/TestEnv.h"
#include "support/WorkFileLoad.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ---- hand-made work files -------------------------------------------------------------
// Written straight from the format description: every text field gets "f<n>",
// every int32 n and every double n + 0.5, n counting the fields in stream order,
// so that a field read into the wrong place shows.

struct FileBuilder {
    // Decides which optional fields get written; file() also writes it as the leading version
    // word.
    int version;
    Bytes b;
    // One running number shared by str, i32 and dbl, so the k-th value field holds "fk", k or k +
    // 0.5. Checker must step through the fields in exactly this order.
    int n = 0;
    // Written raw, not numbered; LevelsThatNoTreeHasAreDamage overwrites these to build trees that
    // cannot exist.
    int32_t levels[3] = {0, 1, 2};  // of the root, the group and the article

    // Little-endian, low byte first: 3 becomes 03 00 00 00.
    void raw32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void text(const std::string& s) {
        // A one-byte length prefix, which StringLengthPrefixes shows is the store format for
        // lengths up to 254; "f12" becomes 03 'f' '1' '2'.
        b.push_back(uint8_t(s.size()));  // all fixture texts are shorter than 255
        b.insert(b.end(), s.begin(), s.end());
    }
    void str() { text("f" + std::to_string(++n)); }
    void i32() { raw32(uint32_t(++n)); }
    // With n at 4 this writes 5.5. It is exact in binary, so Checker can compare with EXPECT_EQ.
    void dbl() {
        double d = ++n + 0.5;
        uint64_t bits;
        // memcpy copies the double's bit pattern into an integer, and the loop then writes its
        // eight bytes low first.
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    }
    // List counts do not advance n. Checker checks them with ASSERT_EQ instead of through the
    // running number.
    void count(int k) { raw32(uint32_t(k)); }
    void strs(int k) {
        for (int i = 0; i < k; ++i) str();
    }
    void dbls(int k) {
        for (int i = 0; i < k; ++i) dbl();
    }

    // The product layout changes with the version: GTIN and UPC come from 6 on, FVALUE_DETAILS
    // from 5, the three net sizes from 7, and references from 3.
    void product() {
        str();  // SUPPLIER_PID
        for (int i = 0; i < 22; ++i)
            if (version >= 6 || (i != 3 && i != 4)) str();  // details; GTIN, UPC since 6
        count(2);                                           // feature blocks
        for (int blk = 0; blk < 2; ++blk) {
            strs(3);
            count(2);
            for (int f = 0; f < 2; ++f) {
                strs(3);
                if (version >= 5) str();  // FVALUE_DETAILS
            }
        }
        // The comma operator runs these calls left to right, so the field numbers follow the
        // written order.
        strs(2), i32(), i32(), dbls(3);  // order details
        count(1);                        // price details
        strs(2), i32();
        count(2);
        // Each price is written as type, amount, formula, currency, tax, factor, lower bound and
        // territory, the order Checker reads back.
        for (int p = 0; p < 2; ++p) str(), dbl(), strs(2), dbls(3), str();
        count(1);  // MIME
        strs(5), i32();
        strs(2);           // logistic details
        strs(2), strs(2);  // UDX texts, discount groups
        count(1);          // packing units
        i32(), i32(), str(), dbls(5), str();
        dbl();                      // NETWEIGHT
        if (version >= 7) dbls(3);  // NETLENGTH, NETWIDTH, NETDEPTH
        strs(2), strs(2);           // preference key, region; REACH
        count(1);                   // surcharges
        strs(2), dbls(8);
        if (version >= 3) {  // references
            count(1);
            str(), i32(), strs(2);
        }
    }
    // One node record: level, type, name, check state, parent id, the product, and four group
    // fields for group nodes only.
    void node(int level, int type, int check) {
        raw32(uint32_t(level));
        raw32(uint32_t(type));
        str();  // name
        raw32(uint32_t(check));
        str();  // parent id
        product();
        if (type == NODE_GROUP) strs(4);
    }
    // The header is generator info, 11 catalog strings, the price factor, 4 more strings, then
    // buyer and supplier (id, name and 19 address fields each), then the ETIM version.
    void header() {
        str();                     // GENERATOR_INFO
        strs(11), dbl(), strs(4);  // CATALOG
        strs(2), strs(19);         // BUYER
        strs(2), strs(19);         // SUPPLIER
        str();                     // ETIM version
    }
    // root, a group and an article
    Bytes file() {
        // The first four bytes; BadVersionWordReadsNothing overwrites them.
        raw32(uint32_t(version));
        str();                    // BMECAT version
        // Version 1 has no picture folder, so loading one keeps the folder the catalogue already
        // had.
        if (version >= 2) str();  // picture folder
        // For version 2 and later this count starts at byte 10: the 4-byte version word, then "f1"
        // and "f2" at 3 bytes each. The damage tests patch it at that offset.
        count(3);
        node(levels[0], NODE_ROOT, 1);
        node(levels[1], NODE_GROUP, 2);
        node(levels[2], NODE_ARTICLE, 0);
        // The header ends the file, so a complete load leaves no bytes over.
        header();
        return b;
    }
};

// Checks the loaded objects in the same order: the expected value follows from
// the running number; fields the version lacks must hold their defaults.
struct Checker {
    int version;
    int n = 0;

    // Numbers every field it looks at, in the same order as FileBuilder, so the expected text
    // follows from the position alone.
    void str(const CString& s) { EXPECT_EQ(s.str(), "f" + std::to_string(++n)); }
    void i32(int v) { EXPECT_EQ(v, ++n); }
    void dbl(double d) { EXPECT_EQ(d, ++n + 0.5); }
    // A field the version lacks must come back empty or zero, not hold a value shifted in from a
    // neighbouring field.
    void absentStr(const CString& s) { EXPECT_TRUE(s.IsEmpty()); }
    void absentDbl(double d) { EXPECT_EQ(d, 0); }

    void product(C_BME_Product& p) {
        str(p.m_strSupplierPid);
        C_BME_Product_Details& d = p.m_details;
        CString* details[] = {&d.m_strDescriptionShort,
                              &d.m_strDescriptionLong,
                              &d.m_strEan,
                              &d.m_strGtin,
                              &d.m_strUpc,
                              &d.m_strSupplierAltPid,
                              &d.m_strBuyerPid,
                              &d.m_strManufacturerPid,
                              &d.m_strManufacturerName,
                              &d.m_strManufacturerTypeDescr,
                              &d.m_strErpGroupBuyer,
                              &d.m_strErpGroupSupplier,
                              &d.m_strSpecialTreatmentClass,
                              &d.m_strDeliveryTime,
                              &d.m_strKeyword,
                              &d.m_strRemarks,
                              &d.m_strSegment,
                              &d.m_strProductOrder,
                              &d.m_strProductStatus,
                              &d.m_strInternationalRestrictions,
                              &d.m_strProductType,
                              &d.m_strProductCategory};
        for (int i = 0; i < 22; ++i) {
            // Same skip rule as FileBuilder::product, so the numbering stays in step across
            // versions.
            if (version >= 6 || (i != 3 && i != 4)) str(*details[i]);
            else absentStr(*details[i]);
        }
        // A failing ASSERT returns from this helper only, so the product's later fields are not
        // checked against a list that is known to be wrong.
        ASSERT_EQ(p.m_features.m_nCount, 2);
        for (int blk = 0; blk < 2; ++blk) {
            C_BME_Product_Features* b = p.m_features.GetAt(blk);
            str(b->m_strReferenceFeatureSystemName), str(b->m_strReferenceFeatureGroupId),
                str(b->m_strReferenceFeatureGroupName);
            ASSERT_EQ(b->m_featureList.m_nCount, 2);
            for (int f = 0; f < 2; ++f) {
                C_BME_Feature* x = b->m_featureList.GetAt(f);
                str(x->m_strFName), str(x->m_strFValue), str(x->m_strFUnit);
                if (version >= 5) str(x->m_strFValueDetails);
                else absentStr(x->m_strFValueDetails);
            }
        }
        C_BME_Product_Order_Details& o = p.m_orderDetails;
        str(o.m_strOrderUnit), str(o.m_strContentUnit), i32(o.m_nNoCuPerOu), i32(o.m_nPriceQuantity);
        dbl(o.m_dQuantityMin), dbl(o.m_dQuantityInterval), dbl(o.m_dQuantityMax);
        ASSERT_EQ(p.m_priceDetails.m_nCount, 1);
        C_BME_Product_Price_Details& pd = p.m_priceDetails;
        str(pd.m_strValidStartDate), str(pd.m_strValidEndDate), i32(pd.m_nDailyPrice);
        ASSERT_EQ(pd.m_priceList.m_nCount, 2);
        for (int i = 0; i < 2; ++i) {
            C_BME_Product_Price* x = pd.m_priceList.GetAt(i);
            str(x->m_strPriceType), dbl(x->m_dPriceAmount), str(x->m_strPriceFormula), str(x->m_strPriceCurrency);
            dbl(x->m_dTax), dbl(x->m_dPriceFactor), dbl(x->m_dLowerBound), str(x->m_strTerritory);
        }
        ASSERT_EQ(p.m_mime.m_nCount, 1);
        C_BME_Mime& m = p.m_mime;
        str(m.m_strMimeType), str(m.m_strMimeSource), str(m.m_strMimeDescr), str(m.m_strMimeAlt);
        str(m.m_strMimePurpose), i32(m.m_nMimeOrder);
        str(p.m_logisticDetails.m_strCustomsTariffNumber), str(p.m_logisticDetails.m_strCountryOfOrigin);
        C_BME_User_Defined_Extensions& u = p.m_udx;
        str(u.m_strManufacturerAcronym), str(u.m_strExpirationDate);
        str(u.m_discountGroup.m_strDiscountGroupManufacturer), str(u.m_discountGroup.m_strDiscountGroupSupplier);
        ASSERT_EQ(u.m_packingUnits.m_nCount, 1);
        C_BME_UDX_EDXF_Unit& pu = u.m_packingUnits;
        i32(pu.m_nQuantityMin), i32(pu.m_nQuantityMax), str(pu.m_strPackingUnitCode), dbl(pu.m_dVolume);
        dbl(pu.m_dWeight), dbl(pu.m_dLength), dbl(pu.m_dWidth), dbl(pu.m_dDepth), str(pu.m_strEan);
        C_BME_UDX_EDXF_Product_Logistic_Details& l = u.m_logisticDetails;
        dbl(l.m_dNetweight);
        if (version >= 7) dbl(l.m_dNetlength), dbl(l.m_dNetwidth), dbl(l.m_dNetdepth);
        else absentDbl(l.m_dNetlength), absentDbl(l.m_dNetwidth), absentDbl(l.m_dNetdepth);
        str(l.m_strPreferenceKey), str(l.m_strRegionOfOrigin);
        str(u.m_reach.m_strReachListdate), str(u.m_reach.m_strReachInfo);
        ASSERT_EQ(u.m_surcharges.m_nCount, 1);
        C_BME_UDX_EDXF_Surcharge& s = u.m_surcharges;
        str(s.m_strSurchargeType), str(s.m_strSurchargeManner), dbl(s.m_dSurchargePercentage);
        dbl(s.m_dSurchargePriceAmount), dbl(s.m_dMaterialBasis), dbl(s.m_dMaterialBasisWeight);
        dbl(s.m_dMaterialBasisSurchargeThreshold), dbl(s.m_dMaterialBasisSurchargeShutter);
        dbl(s.m_dMaterialBasisSurchargeCredit), dbl(s.m_dSurchargeCalculation);
        if (version >= 3) {
            ASSERT_EQ(p.m_references.m_nCount, 1);
            C_BME_Product_Reference& r = p.m_references;
            str(r.m_strReferenceType), i32(r.m_nReferenceQuantity), str(r.m_strProdIdTo), str(r.m_strReferenceDescr);
        } else {
            // Versions 1 and 2 carry no references, so the list stays empty.
            EXPECT_EQ(p.m_references.m_nCount, 0);
        }
    }
    // Level, type and check state were written raw, so they are compared directly; the name and
    // parent id use the running number.
    void node(CSet* p, int level, int type, int check) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetLevel(), level);
        EXPECT_EQ(p->m_nType, type);
        str(p->m_strName);
        EXPECT_EQ(p->GetCheck(), check);
        str(p->GetParentId());
        product(p->m_product);
        if (type == NODE_GROUP) {
            ASSERT_NE(p->m_pGroup, nullptr);
            str(p->m_pGroup->m_strGroupId), str(p->m_pGroup->m_strGroupName);
            str(p->m_pGroup->m_strGroupDescription), str(p->m_pGroup->m_strGroupOrder);
        } else {
            EXPECT_EQ(p->m_pGroup, nullptr);
        }
    }
    void address(C_BME_Address& a) {
        for (CString* s : {&a.m_strName, &a.m_strName2, &a.m_strName3, &a.m_strDepartment, &a.m_strContact,
                           &a.m_strStreet, &a.m_strZip, &a.m_strBoxno, &a.m_strZipbox, &a.m_strCity, &a.m_strState,
                           &a.m_strCountry, &a.m_strCountryCoded, &a.m_strVatId, &a.m_strPhone, &a.m_strFax,
                           &a.m_strEmail, &a.m_strUrl, &a.m_strAddressRemarks})
            str(*s);
    }
    // folderBefore is what a version-1 load must leave in m_strPictureFolder, because that layout
    // has no folder field.
    void catalog(CSetCtrl& c, const char* folderBefore) {
        str(c.m_strVersion);
        if (version >= 2) str(c.m_strPictureFolder);
        else EXPECT_EQ(c.m_strPictureFolder, folderBefore);
        ASSERT_EQ(c.NodeCount(), 3);
        node(c.GetNodeAt(0), 0, NODE_ROOT, 1);
        node(c.GetNodeAt(1), 1, NODE_GROUP, 2);
        node(c.GetNodeAt(2), 2, NODE_ARTICLE, 0);
        C_BME_Header& h = c.m_header;
        str(h.m_strGeneratorInfo);
        C_BME_Catalog& k = h.m_catalog;
        for (CString* s :
             {&k.m_strLanguage, &k.m_strCatalogId, &k.m_strCatalogVersion, &k.m_strCatalogName, &k.m_strDate,
              &k.m_strTime, &k.m_strTimezone, &k.m_strTerritory, &k.m_strCurrency, &k.m_strMimeRoot, &k.m_strPriceFlag})
            str(*s);
        dbl(k.m_dPriceFactor);
        for (CString* s : {&k.m_strValidStartDate, &k.m_strValidEndDate, &k.m_strProductType, &k.m_strCountryOfOrigin})
            str(*s);
        str(h.m_buyer.m_strBuyerId), str(h.m_buyer.m_strBuyerName);
        address(h.m_buyer.m_address);
        str(h.m_supplier.m_strSupplierId), str(h.m_supplier.m_strSupplierName);
        address(h.m_supplier.m_address);
        str(h.m_etim.m_strVersion);
    }
};

// The archive sits in its own scope, so it is finished before mem.Data() is taken.
Bytes Store(CSetCtrl& c) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        StoreWorkFile(ar, c);
    }
    return mem.Data();
}

WorkFileResult Load(const Bytes& bytes, CSetCtrl& c) {
    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    return LoadWorkFile(ar, c);
}

// A catalogue whose state must survive a failed load.
void FillOld(CSetCtrl& c) {
    // A root plus one article named "old", with the current node set to the last one; ExpectOld
    // checks every one of these after a failed load.
    fixture::Build(c, {{NODE_ROOT, 0, "", "", 1}, {NODE_ARTICLE, 1, "old", "", 1}});
    c.m_strVersion = "1.2";
    c.m_strPictureFolder = "/old/";
    c.m_header.m_strGeneratorInfo = "old header";
    c.SetCurrent(c.Tail());
}

void ExpectOld(CSetCtrl& c) {
    EXPECT_EQ(fixture::Describe(c), "root/0/1 old/1/1");
    EXPECT_EQ(c.m_strVersion, "1.2");
    EXPECT_EQ(c.m_strPictureFolder, "/old/");
    EXPECT_EQ(c.m_header.m_strGeneratorInfo, "old header");
    EXPECT_EQ(c.Current(), c.Tail());
}

}  // namespace

// For each version, the hand-made file must load completely and put every field in its place.
TEST(WorkFile, HandMadeFilesOfEveryLayoutLoadWithDefaults) {
    for (int version : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE("version " + std::to_string(version));
        // A fresh builder for each version, with n starting again at 0.
        Bytes file = FileBuilder{version}.file();
        CSetCtrl c;
        FillOld(c);
        // LoadWorkFile reports through this the version word it found.
        uint32_t read = 0;
        {
            CMemFile mem(file);
            CArchive ar(&mem, CArchive::load);
            ASSERT_EQ(LoadWorkFile(ar, c, &read), WorkFileResult::ok);
            // No bytes are left, so the reader consumed exactly the fields the builder wrote for
            // this version.
            EXPECT_EQ(ar.BytesLeft(), 0u);
        }
        EXPECT_EQ(read, uint32_t(version));
        // "/old/" is the folder FillOld set; only version 1 must keep it.
        Checker{version}.catalog(c, "/old/");
        // A successful load clears the current node that FillOld set.
        EXPECT_EQ(c.Current(), nullptr);
        // Store writes the version this build loads from disk (7, see SaveAndLoadThroughFiles), so
        // only that layout can match byte for byte.
        if (version == 7) {
            // a version-7 file comes back byte for byte
            EXPECT_EQ(Store(c), file);
        }
    }
}

// A synthetic catalogue of 300 articles in a three-level group tree must survive a store and a
// load unchanged.
TEST(WorkFile, RoundTripOfASyntheticCatalogue) {
    CSetCtrl c;
    synth::Options opt;
    opt.articles = 300;
    opt.topGroups = 3;
    opt.subGroups = 2;
    opt.leafGroups = 2;
    synth::BuildCatalog(c, opt);
    c.UpdateCheckStates();
    // extra nodes and the classification system stay out of the file
    c.m_apExtra[0] = new CSet;
    c.m_nExtraCount = 1;
    Bytes first = Store(c);

    CSetCtrl back;
    ASSERT_EQ(Load(first, back), WorkFileResult::ok);
    EXPECT_EQ(fixture::Describe(back), fixture::Describe(c));
    EXPECT_EQ(back.m_nExtraCount, 0);
    EXPECT_EQ(back.m_strPictureFolder, c.m_strPictureFolder);
    EXPECT_EQ(back.GetMaxFeaturesPerBlock(), c.GetMaxFeaturesPerBlock());
    EXPECT_EQ(back.GetMaxPriceCount(), c.GetMaxPriceCount());
    // Tree item handles are not part of the file, so every loaded node starts without one.
    for (CSet* p = back.Head(); p; p = p->Next()) EXPECT_EQ(p->m_hItem, nullptr);
    CSet* a = back.FindArticleByPid("A0000123");
    CSet* b = c.FindArticleByPid("A0000123");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_product.m_details.m_strDescriptionShort, b->m_product.m_details.m_strDescriptionShort);
    EXPECT_EQ(a->GetNodeText(), b->GetNodeText());
    // Storing the loaded copy gives the first bytes again, so nothing drifts on a second save.
    EXPECT_EQ(Store(back), first);

    // an empty catalogue (root only)
    CSetCtrl empty, emptyBack;
    // A catalogue that is only a root, with a folder and one supplier address field set.
    fixture::Build(empty, {{NODE_ROOT, 0, "", "", 1}});
    empty.m_strPictureFolder = "/p/";
    empty.m_header.m_supplier.m_address.m_strZip = "12345";
    ASSERT_EQ(Load(Store(empty), emptyBack), WorkFileResult::ok);
    EXPECT_EQ(fixture::Describe(emptyBack), "root/0/1");
    // The root comes back named "Katalog", the name the stored root carries (8 bytes in the offset
    // count of ListCountBeyondTheStreamThrowsEarly).
    EXPECT_EQ(emptyBack.Head()->m_strName, "Katalog");
    EXPECT_EQ(emptyBack.m_strPictureFolder, "/p/");
    EXPECT_EQ(emptyBack.m_header.m_supplier.m_address.m_strZip, "12345");
}

// A catalogue large enough to be saved by several threads comes out exactly as
// writing its nodes one by one in list order, also when the chain holds fewer
// nodes than the count promises (blank nodes fill up) and across saves.
TEST(WorkFile, LargeCatalogueIsSavedNodeByNodeInListOrder) {
    CSetCtrl c;
    synth::Options opt;
    opt.articles = 5000;
    opt.topGroups = 4;
    synth::BuildCatalog(c, opt);
    c.UpdateCheckStates();
    c.m_strVersion = "2005";
    c.m_header.m_strGeneratorInfo = "Kopf";
    // The reference writer: version word, catalog version, folder and count, then count nodes
    // taken from the chain in order, then the header.
    auto nodeByNode = [&](int32_t count) {
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            ar << WORKFILE_VERSION << c.m_strVersion << c.m_strPictureFolder << count;
            int32_t i = 0;
            // Stops at count, even when the chain holds more nodes than that.
            for (CSet* p = c.Head(); p && i < count; p = p->Next(), ++i) p->Serialize(ar, int(WORKFILE_VERSION));
            // If the chain ends early, cleared blank nodes fill up to the promised count.
            for (; i < count; ++i) {
                CSet blank;
                blank.Clear();
                blank.Serialize(ar, int(WORKFILE_VERSION));
            }
            c.m_header.Serialize(ar, int(WORKFILE_VERSION));
        }
        return mem.Data();
    };
    ASSERT_GT(c.NodeCount(), 5000);
    const Bytes whole = Store(c);
    // The save that may use several threads must produce the same bytes as this sequential writer.
    EXPECT_EQ(whole, nodeByNode(c.NodeCount()));
    EXPECT_EQ(Store(c), whole);

    CSetCtrl back;
    ASSERT_EQ(Load(whole, back), WorkFileResult::ok);
    EXPECT_EQ(fixture::Describe(back), fixture::Describe(c));
    EXPECT_EQ(Store(back), whole);

    // the count promises 700 nodes more than the chain holds
    CSetCtrlLinks::Count(c) += 700;
    EXPECT_EQ(Store(c), nodeByNode(c.NodeCount()));
    CSetCtrlLinks::Count(c) -= 700;
}

TEST(WorkFile, NodeTextsLiveInTheListsArenaHeaderAndVersionOutliveIt) {
    CSetCtrl c;
    synth::Options opt;
    opt.articles = 40;
    synth::BuildCatalog(c, opt);
    // 3000 characters, far more than the 1024-byte archive buffer below, so this text must cross
    // block edges on reading.
    c.FindArticleByPid("A0000003")->m_product.m_details.m_strDescriptionLong = CString('L', 3000);
    c.m_strVersion = "2005";
    c.m_header.m_catalog.m_strCatalogId = "K-1";
    Bytes file = Store(c);

    CSetCtrl back;
    // loaded twice: the second load replaces the nodes (and the arena) of the
    // first; through a small block, so that texts straddle its edges
    for (int round = 0; round < 2; ++round) {
        CMemFile mem(file);
        // The third argument sets the archive's buffer size to 1024 bytes.
        CArchive ar(&mem, CArchive::load, 1024);
        ASSERT_EQ(LoadWorkFile(ar, back), WorkFileResult::ok);
    }
    CSet* a = back.FindArticleByPid("A0000007");
    ASSERT_TRUE(a);
    // Product texts of a loaded node lie in the list's text arena.
    EXPECT_TRUE(a->m_product.m_strSupplierPid.InArena());
    EXPECT_TRUE(a->m_product.m_details.m_strDescriptionShort.InArena());
    // so do the further elements of its lists
    C_BME_Product_Features* block = a->m_product.m_features.GetAt(0);
    ASSERT_TRUE(block && block->m_featureList.m_nCount > 1);
    EXPECT_TRUE(back.TextArena().Contains(block->m_featureList.GetAt(1)));
    // The catalog version and header fields lie outside the arena, so they survive ClearNodes
    // further down.
    EXPECT_FALSE(back.m_strVersion.InArena());
    EXPECT_FALSE(back.m_header.m_catalog.m_strCatalogId.InArena());
    // Texts in the arena store exactly like texts on the heap.
    EXPECT_EQ(Store(back), file);
    // the nodes themselves are made there too: removing one destroys it in place
    EXPECT_TRUE(back.TextArena().Contains(a));
    // Removing a node must lower the article count by one and make its PID unfindable.
    const int before = back.GetArticleCount();
    ASSERT_TRUE(back.RemoveNode(a));
    EXPECT_EQ(back.GetArticleCount(), before - 1);
    EXPECT_EQ(back.FindArticleByPid("A0000007"), nullptr);
    // Copies article A0000008 as a new node. Even after loading, new nodes are made in the arena.
    CSet* added = back.AppendNodeCopy(nullptr, back.FindArticleByPid("A0000008"));
    EXPECT_TRUE(back.TextArena().Contains(added)) << "a node made later goes there as well";
    // emptying the list gives the arena back; what survives it is intact
    back.ClearNodes();
    EXPECT_EQ(back.m_strVersion, "2005");
    EXPECT_EQ(back.m_header.m_catalog.m_strCatalogId, "K-1");

    // a read that breaks off leaves the archive storing texts on the heap again
    Bytes cut(file.begin(), file.begin() + long(file.size() / 2));
    CMemFile mem(cut);
    CArchive ar(&mem, CArchive::load);
    EXPECT_THROW(LoadWorkFile(ar, back), CArchiveException);
    // Once the exception has passed, the archive no longer points at a text arena.
    EXPECT_EQ(ar.GetTextArena(), nullptr);
}

TEST(WorkFile, BadVersionWordReadsNothing) {
    // 0 and 8 lie outside the known versions 1 to 7, and 0xFFFFFFFF is a large value that read as
    // signed would be -1.
    for (uint32_t version : {0u, 8u, 0xFFFFFFFFu}) {
        Bytes file = FileBuilder{7}.file();
        // memcpy writes in host byte order; the expected bytes match raw32's little-endian layout
        // only on little-endian hosts.
        std::memcpy(file.data(), &version, 4);
        CSetCtrl c;
        FillOld(c);
        CMemFile mem(file);
        CArchive ar(&mem, CArchive::load);
        EXPECT_EQ(LoadWorkFile(ar, c), WorkFileResult::badVersion) << version;
        // Only the version word was consumed.
        EXPECT_EQ(ar.BytesLeft(), file.size() - 4);
        ExpectOld(c);
    }
}

TEST(WorkFile, BrokenStreamThrowsAndKeepsTheCatalogue) {
    Bytes file = FileBuilder{7}.file();
    // every cut: in a count, a string prefix, a string, a double, the header
    for (size_t len = 4; len < file.size(); ++len) {
        CSetCtrl c;
        FillOld(c);
        Bytes cut(file.begin(), file.begin() + long(len));
        EXPECT_THROW(Load(cut, c), CArchiveException) << "cut at " << len;
        ExpectOld(c);
    }
    // counts that promise more than the stream can hold
    struct Patch {
        const char* what;
        size_t offset;
        uint32_t value;
    } patches[] = {
        {"node count", 4 + 3 + 3, 0x7FFFFFFF},
        {"node count just one too many", 4 + 3 + 3, 4},
    };
    for (const Patch& p : patches) {
        Bytes bad = file;
        std::memcpy(bad.data() + p.offset, &p.value, 4);
        CSetCtrl c;
        FillOld(c);
        EXPECT_THROW(Load(bad, c), CArchiveException) << p.what;
        ExpectOld(c);
    }
}

// A node count lowered, or bytes behind the header, leave bytes the header
// cannot have been read from: the file is damaged, however well the bytes read
// as a shorter catalogue.
TEST(WorkFile, BytesLeftBehindTheHeaderAreDamage) {
    const Bytes file = FileBuilder{7}.file();
    // The comment after this line gives the bytes before the count: 4 + 3 + 3.
    const size_t countAt = 4 + 3 + 3;  // version word, "f1", "f2"
    // The low byte of the little-endian count 3.
    ASSERT_EQ(file[countAt], 3);
    auto withCount = [&](int32_t count) {
        Bytes b = file;
        std::memcpy(b.data() + countAt, &count, 4);
        return b;
    };
    auto appended = [&](const Bytes& tail) {
        Bytes b = file;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"count 3 -> 2", withCount(2)},
        {"count 3 -> 1", withCount(1)},
        {"count 3 -> 0", withCount(0)},
        {"count 3 -> -1", withCount(-1)},
        {"count 3 -> INT_MIN", withCount(INT32_MIN)},
        {"one byte appended", appended(Bytes{0})},
        {"1 MB appended", appended(Bytes(1 << 20, 0x5A))},
        {"a second copy appended", appended(file)},
    };
    for (const Case& c : cases) {
        CSetCtrl target;
        FillOld(target);
        EXPECT_THROW(Load(c.bytes, target), CArchiveException) << c.what;
        ExpectOld(target);
    }
    CSetCtrl whole;
    // The same file unpatched loads fine, so each throw above comes from its patch.
    EXPECT_EQ(Load(file, whole), WorkFileResult::ok);
}

// The node list is the tree in pre-order: the root alone at level 0, every
// later node at level 1 or deeper, at most one below the node before it. A
// file that says otherwise is refused.
TEST(WorkFile, LevelsThatNoTreeHasAreDamage) {
    struct Case {
        int32_t root, group, article;
        bool good;
    } cases[] = {
        {0, 1, 2, true},           // the article in the group
        {0, 1, 1, true},           // the article beside the group
        {0, 1, 3, false},          // two levels below the group
        {0, 1, 1000000, false},    //
        {0, 1, INT32_MAX, false},  //
        {0, 2, 3, false},          // the group two below the root
        {0, 1, 0, false},          // a second node at the root's level
        {0, 0, 1, false},          //
        {0, 1, -1, false},         //
        {0, 1, INT32_MIN, false},  //
        {1, 2, 3, false},          // the first node not at the root's level
        {-1, 0, 1, false},         //
    };
    for (const Case& c : cases) {
        FileBuilder builder{7};
        // The comma operator assigns all three levels before the file is built.
        builder.levels[0] = c.root, builder.levels[1] = c.group, builder.levels[2] = c.article;
        const Bytes file = builder.file();
        const std::string what =
            std::to_string(c.root) + " " + std::to_string(c.group) + " " + std::to_string(c.article);
        CSetCtrl target;
        FillOld(target);
        if (c.good) {
            ASSERT_EQ(Load(file, target), WorkFileResult::ok) << what;
            // For a good tree the loaded article keeps the level written for it: 2 inside the
            // group, 1 beside it.
            EXPECT_EQ(target.GetNodeAt(2)->GetLevel(), c.article);
            continue;
        }
        // A refused level must throw and must not replace FillOld's catalogue.
        EXPECT_THROW(Load(file, target), CArchiveException) << what;
        ExpectOld(target);
    }
}

TEST(WorkFile, ListCountBeyondTheStreamThrowsEarly) {
    // the feature-block count of the root's product claims two billion blocks
    CSetCtrl c;
    fixture::Build(c, {{NODE_ROOT, 0, "", "", 1}});
    // A root-only catalogue, so the first product's feature-block count sits at a fixed offset.
    Bytes file = Store(c);
    // file head 4, version "" 1, folder "" 1, count 4, level 4, type 4, name 8 ("Katalog"),
    // check 4, parent 1, pid 1, 22 details -> the feature-block count
    size_t at = 4 + 1 + 1 + 4 + 4 + 4 + 8 + 4 + 1 + 1 + 22;
    // The root has no feature blocks, so the count's low byte is 0.
    ASSERT_EQ(file[at], 0);
    uint32_t huge = 0x7FFFFFFF;
    std::memcpy(file.data() + at, &huge, 4);
    CSetCtrl target;
    EXPECT_THROW(Load(file, target), CArchiveException);
    // The oversized count must throw before any node reaches the target, which stays empty.
    EXPECT_EQ(target.NodeCount(), 0);
}

TEST(WorkFile, StringLengthPrefixes) {
    struct Case {
        int len;
        Bytes prefix;
    } cases[] = {
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
    };
    for (const Case& k : cases) {
        CSetCtrl c;
        c.m_strVersion = CString('x', k.len);
        Bytes file = Store(c);
        // after the version word comes the version string
        ASSERT_GE(file.size(), 4 + k.prefix.size() + size_t(k.len));
        EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 4 + long(k.prefix.size())), k.prefix) << k.len;
        EXPECT_EQ(file[4 + k.prefix.size()], 'x');
        // The next byte is the empty picture folder's zero length prefix.
        EXPECT_EQ(file[4 + k.prefix.size() + size_t(k.len)], 0) << "empty picture folder follows";
        CSetCtrl back;
        ASSERT_EQ(Load(file, back), WorkFileResult::ok);
        EXPECT_EQ(back.m_strVersion.GetLength(), k.len);
    }
}

TEST(WorkFile, GroupRecordOnlyBehindGroupNodes) {
    // a group node that lost its data still gets a (blank) group record
    CSetCtrl c;
    fixture::Build(c, {{NODE_ROOT, 0, "", "", 1}, {NODE_GROUP, 1, "g", "", 1}, {NODE_ARTICLE, 2, "a", "g", 1}});
    // Deleting the group data and setting it to null leaves a group node without a group record.
    delete c.GetNodeAt(1)->m_pGroup;
    c.GetNodeAt(1)->m_pGroup = nullptr;
    Bytes file = Store(c);
    CSetCtrl back;
    ASSERT_EQ(Load(file, back), WorkFileResult::ok);
    // Because the node's type is still group, the store wrote a blank record, and the load creates
    // an empty one.
    ASSERT_NE(back.GetNodeAt(1)->m_pGroup, nullptr);
    EXPECT_TRUE(back.GetNodeAt(1)->m_pGroup->m_strGroupId.IsEmpty());
    EXPECT_EQ(back.GetNodeAt(0)->m_pGroup, nullptr);
    EXPECT_EQ(back.GetNodeAt(2)->m_pGroup, nullptr);
    // The article's parent id is kept, independent of the group record.
    EXPECT_EQ(back.GetNodeAt(2)->GetParentId(), "g");
}

TEST(WorkFile, SaveAndLoadThroughFiles) {
    std::string dir = testenv::MakeTempDir("wf");
    std::string path = dir + "/katalog.pmw";
    CSetCtrl c;
    synth::Options opt;
    opt.articles = 50;
    synth::BuildCatalog(c, opt);
    SaveWorkFileAs(path.c_str(), c);
    CSetCtrl back;
    uint32_t version = 0;
    ASSERT_EQ(LoadWorkFileFrom(path.c_str(), back, &version), WorkFileResult::ok);
    // Saving to disk writes version 7.
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(fixture::Describe(back), fixture::Describe(c));

    // a save that cannot be written leaves the old file as it was
    std::string before = testenv::ReadFile(path);
    // The directory does not exist, so the save throws CFileException and the earlier file keeps
    // its bytes.
    EXPECT_THROW(SaveWorkFileAs((dir + "/missing/x.pmw").c_str(), c), CFileException);
    EXPECT_EQ(testenv::ReadFile(path), before);
    // A missing file throws, and back keeps the catalogue loaded before.
    EXPECT_THROW(LoadWorkFileFrom((dir + "/missing.pmw").c_str(), back), CFileException);
    EXPECT_EQ(back.NodeCount(), c.NodeCount());
}

TEST(WorkFile, ProgressOfWritingAndReading) {
    CSetCtrl c;
    fixture::Build(c, {{NODE_ROOT, 0, "", "", 1}});
    // The root plus 249 articles makes 250 nodes.
    for (int i = 1; i < 250; ++i) fixture::Append(c, {NODE_ARTICLE, 1, "a", "", 1});
    Bytes file;
    {
        ScopedRecordingProgress progress;
        file = Store(c);
        // The position list this store reports; the load below must report the same list.
        EXPECT_EQ(progress->positions, (std::vector<int>{0, 40, 80}));
        ASSERT_EQ(progress->titles.size(), 1u);
        EXPECT_EQ(progress->titles[0], "Daten werden in UnDo-Puffer gespeichert ");
        EXPECT_EQ(progress->destroyed, 1);
        // No messages are pumped while the save runs.
        EXPECT_EQ(progress->pumps, 0);  // nothing is dispatched meanwhile
    }
    {
        ScopedRecordingProgress progress;
        CSetCtrl back;
        ASSERT_EQ(Load(file, back), WorkFileResult::ok);
        EXPECT_EQ(back.NodeCount(), 250);
        EXPECT_EQ(progress->positions, (std::vector<int>{0, 40, 80}));
        ASSERT_EQ(progress->titles.size(), 1u);
        EXPECT_EQ(progress->titles[0], "Daten werden aus UnDo-Puffer gelesen ");
    }
    // a named file gets the file titles
    std::string path = testenv::MakeTempDir("wfp") + "/k.pmw";
    // One recorder covers both calls, so it collects both file titles, save first and load second.
    ScopedRecordingProgress progress;
    SaveWorkFileAs(path.c_str(), c);
    CSetCtrl back;
    LoadWorkFileFrom(path.c_str(), back);
    ASSERT_EQ(progress->titles.size(), 2u);
    EXPECT_EQ(progress->titles[0], "Daten werden in Datei gespeichert ");
    EXPECT_EQ(progress->titles[1], "Daten werden aus Datei gelesen ");
}
