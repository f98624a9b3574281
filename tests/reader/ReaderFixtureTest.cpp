// Whole catalogues written for these tests: the same catalogue in BMEcat 1.2
// spelling (ISO-8859-1, CR LF) and in 2005 spelling (UTF-8, LF), and an article
// with every UDX.EDXF block.

#include <gtest/gtest.h>

#include "model/WorkFile.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"
#include "reader/ReaderTestSupport.h"

using namespace readertest;

namespace {

// The catalogue as the work file stores it: every node and value.
std::vector<unsigned char> Stored(CSetCtrl& c) {
    // The catalogue is serialized at the current work-file version into a memory file. Two
    // catalogues whose byte vectors match therefore hold the same nodes and values in the same
    // order, so one comparison covers everything the work file stores.
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        c.Serialize(ar, int(WORKFILE_VERSION));
        // The archive is closed inside the inner block, before it is destroyed and before f.Data()
        // takes the bytes at the end.
        ar.Close();
    }
    return f.Data();
}

}  // namespace

// Both fixtures must read with result 1 and no messages at all. Each keeps the version attribute
// it was read with, which is the only value expected to differ between the two spellings.
TEST(ReaderFixture, SameCatalogueIn12And2005GivesTheSameTreeAndValues) {
    Outcome v12 = ReadPath(Fixture("catalog_12.xml"));
    Outcome v2005 = ReadPath(Fixture("catalog_2005.xml"));
    ASSERT_EQ(v12.result, 1);
    ASSERT_EQ(v2005.result, 1);
    EXPECT_EQ(v12.Messages(), "");
    EXPECT_EQ(v2005.Messages(), "");
    EXPECT_EQ(v12.catalog->m_strVersion, "1.2");
    EXPECT_EQ(v2005.catalog->m_strVersion, "2005");

    // groups nested as their PARENT_IDs say (the root's parent 0 is unknown),
    // articles hung by the maps: the last map wins, a map whose group id comes
    // first and a map of an unknown article move nothing
    const char* tree = "1/1 10/2 11/3 A-200/4 A-100/4 20/2 A-300/1 -/1";
    // Each entry of Tree() is node text and level in list order. A-200 and A-100 sit under group
    // 11 at level 4. Group 20 is a second child of 1 at level 2. A-300 has no map that moves it,
    // so it stays at level 1 with an empty parent id.
    EXPECT_EQ(v12.Tree(), tree);
    EXPECT_EQ(v2005.Tree(), tree);
    EXPECT_EQ(v2005.Article("A-100")->GetParentId(), "11");
    EXPECT_EQ(v2005.Article("A-300")->GetParentId(), "");
    EXPECT_EQ(v2005.Group("11")->GetParentId(), "10");

    // The version is copied over first because it is the one expected difference. Any other value
    // read differently from 1.2 and 2005 spelling makes the stored bytes unequal.
    v12.catalog->m_strVersion = v2005.catalog->m_strVersion;
    EXPECT_TRUE(Stored(*v12.catalog) == Stored(*v2005.catalog)) << "the two spellings differ in some value";
}

// Header values from the 2005 fixture. Dates come out as day.month.year, and repeated elements are
// joined with CR LF (price flags, valid start dates, phones).
TEST(ReaderFixture, HeaderValues) {
    Outcome o = ReadPath(Fixture("catalog_2005.xml"));
    const C_BME_Header& h = o.catalog->m_header;
    EXPECT_EQ(h.m_strGeneratorInfo, Ansi("Fixture für Lesetests"));
    const C_BME_Catalog& c = h.m_catalog;
    EXPECT_EQ(c.m_strLanguage, "deu");  // a repeated LANGUAGE keeps the last
    EXPECT_EQ(c.m_strCatalogName, "Elektro & Licht");
    EXPECT_EQ(c.m_strDate, "21.03.2005");  // laid out on lines of its own
    EXPECT_EQ(c.m_strTime, "08:15:00");
    EXPECT_EQ(c.m_strTimezone, "+01:00");
    // Each PRICE_FLAG is stored as "type = value", and the two flags are joined by a line break.
    EXPECT_EQ(c.m_strPriceFlag, "incl_freight = true\r\nincl_packing = false");
    EXPECT_DOUBLE_EQ(c.m_dPriceFactor, 0.95);
    EXPECT_EQ(c.m_strValidStartDate, "01.03.2012\r\n02.04.2013");
    EXPECT_EQ(h.m_buyer.m_strBuyerId, "4000001000005");
    EXPECT_EQ(h.m_buyer.m_strBuyerName, Ansi("Großhandel Süd"));
    EXPECT_EQ(h.m_buyer.m_address.m_strCity, Ansi("München"));
    EXPECT_EQ(h.m_buyer.m_address.m_strPhone, "+49 89 1\r\n+49 89 2\r\n+49 89 3");
    EXPECT_EQ(h.m_supplier.m_strSupplierName, Ansi("Schäfer AG"));
    EXPECT_EQ(h.m_etim.m_strVersion, "5.0");
    // o.Group finds the group node by id; the group's own fields live behind m_pGroup.
    const C_BME_Class_Group* g = o.Group("10")->m_pGroup;
    EXPECT_EQ(g->m_strGroupName, "Schalter");
    EXPECT_EQ(g->m_strGroupDescription, "Schalter und Taster");
    EXPECT_EQ(g->m_strGroupOrder, "2");
}

// Values of the article A-100, down to features, order and price details, MIME and references,
// plus two values of A-200.
TEST(ReaderFixture, ArticleValues) {
    Outcome o = ReadPath(Fixture("catalog_2005.xml"));
    // Four article nodes are counted, not just the three named article numbers in the tree above.
    ASSERT_EQ(o.Count(NODE_ARTICLE), 4);
    CSet* a = o.Article("A-100");  // the second SUPPLIER_PID counts
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCheck(), 1);
    const C_BME_Product& p = a->m_product;
    const C_BME_Product_Details& d = p.m_details;
    EXPECT_EQ(d.m_strDescriptionShort, Ansi("Wippschalter weiß\r\nAus/Wechsel"));
    EXPECT_EQ(d.m_strDescriptionLong, Ansi("Zeile eins\r\nZeile zwei mit <Klammern> und €"));
    EXPECT_EQ(d.m_strEan, "4012345000017");
    EXPECT_EQ(d.m_strGtin, "04012345000017");  // type GTIN in capitals
    EXPECT_EQ(d.m_strUpc, "");                 // isbn is dropped
    EXPECT_EQ(d.m_strSupplierAltPid, "ALT-100");
    EXPECT_EQ(d.m_strBuyerPid, "B-100");
    EXPECT_EQ(d.m_strManufacturerPid, "M-100");
    EXPECT_EQ(d.m_strKeyword, "Schalter\r\nWippe");
    EXPECT_EQ(d.m_strProductOrder, "5");
    EXPECT_EQ(d.m_strProductStatus, "Kernsortiment");
    EXPECT_EQ(d.m_strProductType, "physical");

    // The second feature block carries only its group name and an empty feature list.
    ASSERT_EQ(p.m_features.m_nCount, 2);
    const C_BME_Product_Features* f0 = p.m_features.GetAt(0);
    EXPECT_EQ(f0->m_strReferenceFeatureSystemName, "ETIM-8.0");
    EXPECT_EQ(f0->m_strReferenceFeatureGroupId, "EC000029");
    ASSERT_EQ(f0->m_featureList.m_nCount, 2);
    EXPECT_EQ(f0->m_featureList.GetAt(0)->m_strFName, "EF000007");
    EXPECT_EQ(f0->m_featureList.GetAt(0)->m_strFValue, "rot - blau");
    EXPECT_EQ(f0->m_featureList.GetAt(1)->m_strFUnit, "AMP");
    EXPECT_EQ(f0->m_featureList.GetAt(1)->m_strFValueDetails, "Nennstrom");
    EXPECT_EQ(p.m_features.GetAt(1)->m_strReferenceFeatureGroupName, "Eigene");
    EXPECT_EQ(p.m_features.GetAt(1)->m_featureList.m_nCount, 0);

    const C_BME_Product_Order_Details& od = p.m_orderDetails;
    EXPECT_EQ(od.m_nNoCuPerOu, 2);  // 2.5 in an integer field
    EXPECT_EQ(od.m_nPriceQuantity, 10);
    // Quantity fields are doubles, so fractional values such as 1.5 and 1000.25 keep their
    // fraction, unlike the integer field above.
    EXPECT_DOUBLE_EQ(od.m_dQuantityMin, 1.5);
    EXPECT_DOUBLE_EQ(od.m_dQuantityInterval, 0.5);
    EXPECT_DOUBLE_EQ(od.m_dQuantityMax, 1000.25);

    // The first price block keeps its dates in German form and a daily price of 1. The second
    // block's daily price stays 0.
    ASSERT_EQ(p.m_priceDetails.m_nCount, 2);
    const C_BME_Product_Price_Details* pd = p.m_priceDetails.GetAt(0);
    EXPECT_EQ(pd->m_strValidStartDate, "31.12.2011");
    EXPECT_EQ(pd->m_strValidEndDate, "30.06.2012");
    EXPECT_EQ(pd->m_nDailyPrice, 1);
    ASSERT_EQ(pd->m_priceList.m_nCount, 2);
    EXPECT_EQ(pd->m_priceList.GetAt(0)->m_strPriceType, "Unverbindliche Preisempfehlung");
    EXPECT_DOUBLE_EQ(pd->m_priceList.GetAt(0)->m_dPriceAmount, 12.5);
    EXPECT_DOUBLE_EQ(pd->m_priceList.GetAt(0)->m_dTax, 0.19);
    // Two territories of one price are joined by a line break, like other repeated texts.
    EXPECT_EQ(pd->m_priceList.GetAt(0)->m_strTerritory, "DE\r\nAT");
    EXPECT_EQ(pd->m_priceList.GetAt(1)->m_strPriceType, "net_list_ext");
    EXPECT_EQ(pd->m_priceList.GetAt(1)->m_strPriceFormula, "f1");
    EXPECT_EQ(p.m_priceDetails.GetAt(1)->m_nDailyPrice, 0);  // "yes" is not true
    EXPECT_EQ(p.m_priceDetails.GetAt(1)->m_priceList.GetAt(0)->m_strPriceType, "Listenpreis ohne Ust.");
    EXPECT_DOUBLE_EQ(p.m_priceDetails.GetAt(1)->m_priceList.GetAt(0)->m_dPriceAmount, 9.99);

    ASSERT_EQ(p.m_mime.m_nCount, 1);
    // With a single MIME entry, the list's own members are checked. Its two MIME_SOURCE values are
    // joined by a line break.
    EXPECT_EQ(p.m_mime.m_strMimeType, "image/jpeg");
    EXPECT_EQ(p.m_mime.m_strMimeSource, "a100.jpg\r\na100_gross.jpg");
    EXPECT_EQ(p.m_mime.m_nMimeOrder, 1);

    ASSERT_EQ(p.m_references.m_nCount, 2);
    EXPECT_EQ(p.m_references.GetAt(0)->m_strReferenceType, "accessories");
    EXPECT_EQ(p.m_references.GetAt(0)->m_nReferenceQuantity, 3);
    EXPECT_EQ(p.m_references.GetAt(0)->m_strProdIdTo, "A-200");
    EXPECT_EQ(p.m_references.GetAt(0)->m_strReferenceDescr, "Rahmen");
    EXPECT_EQ(p.m_references.GetAt(1)->m_strReferenceType, "");
    // The second reference reads with an empty type and a quantity of 0.
    EXPECT_EQ(p.m_references.GetAt(1)->m_nReferenceQuantity, 0);

    // an EAN element followed by an INTERNATIONAL_PID of type ean keeps the second
    EXPECT_EQ(o.Article("A-200")->m_product.m_details.m_strEan, "4012345000031");
    // The price type of A-200 is read through the list's own members, as for the MIME entry above.
    EXPECT_EQ(o.Article("A-200")->m_product.m_priceDetails.m_priceList.m_strPriceType, "Listenpreis inkl Ust.");
}

// The messages are compared whole, including the fixture's line numbers 53, 81 and 87. Editing
// udx_2005.xml above those elements changes the expected text.
TEST(ReaderFixture, EveryUdxBlock) {
    Outcome o = ReadPath(Fixture("udx_2005.xml"));
    ASSERT_EQ(o.result, 1);
    // further elements of the guideline are reported with their parent
    EXPECT_EQ(o.Messages(),
              "\r\nZeile 53: <UDX.EDXF.PACKING_UNIT_NAME>-Tag ist in UDX.EDXF.PACKING_UNIT nicht zulässig oder "
              "wird noch nicht unterstützt"
              "\r\nZeile 81: <UDX.EDXF.SURCHARGE_DESCRIPTION>-Tag ist in UDX.EDXF.SURCHARGE nicht zulässig oder "
              "wird noch nicht unterstützt"
              "\r\nZeile 87: <UDX.EDXF.TENDER_TEXT>-Tag ist in USER_DEFINED_EXTENSIONS nicht zulässig oder "
              "wird noch nicht unterstützt");
    CSet* a = o.Article("U-1");
    ASSERT_NE(a, nullptr);
    const C_BME_User_Defined_Extensions& u = a->m_product.m_udx;
    EXPECT_EQ(u.m_strManufacturerAcronym, Ansi("SÄF"));
    // Both expiration dates are turned to German form and kept, one per line.
    EXPECT_EQ(u.m_strExpirationDate, "30.06.2015\r\n31.01.2016");
    // directly in the block and inside UDX.EDXF.DISCOUNT_GROUP: the same fields
    EXPECT_EQ(u.m_discountGroup.m_strDiscountGroupManufacturer, "AB90817263");
    EXPECT_EQ(u.m_discountGroup.m_strDiscountGroupSupplier, "DS-7\r\nDS-8");

    // Three packing units are read; the third has no PACKING_UNIT_CODE, so its code stays empty.
    ASSERT_EQ(u.m_packingUnits.m_nCount, 3);
    const C_BME_UDX_EDXF_Unit* pu = u.m_packingUnits.GetAt(0);
    EXPECT_EQ(pu->m_nQuantityMin, 2);
    EXPECT_EQ(pu->m_nQuantityMax, 10);
    EXPECT_EQ(pu->m_strPackingUnitCode, "CT");
    EXPECT_DOUBLE_EQ(pu->m_dVolume, 0.25);
    EXPECT_DOUBLE_EQ(pu->m_dWeight, 1.5);
    EXPECT_DOUBLE_EQ(pu->m_dLength, 0.3);
    EXPECT_DOUBLE_EQ(pu->m_dWidth, 0.2);
    EXPECT_DOUBLE_EQ(pu->m_dDepth, 0.1);
    // Two EAN elements in one packing unit are joined rather than replaced.
    EXPECT_EQ(pu->m_strEan, "4012345000048\r\n04012345000048");
    EXPECT_EQ(u.m_packingUnits.GetAt(1)->m_strPackingUnitCode, "PA");
    EXPECT_EQ(u.m_packingUnits.GetAt(2)->m_strPackingUnitCode, "");

    const C_BME_UDX_EDXF_Product_Logistic_Details& l = u.m_logisticDetails;
    EXPECT_DOUBLE_EQ(l.m_dNetweight, 0.21);
    EXPECT_DOUBLE_EQ(l.m_dNetlength, 0.08);
    EXPECT_DOUBLE_EQ(l.m_dNetwidth, 0.08);
    EXPECT_DOUBLE_EQ(l.m_dNetdepth, 0.05);
    EXPECT_EQ(l.m_strPreferenceKey, "P1");
    EXPECT_EQ(l.m_strRegionOfOrigin, "DE-NW");
    EXPECT_EQ(u.m_reach.m_strReachListdate, "15.12.2010");
    // The REACH info is kept as the text "true", not turned into a flag.
    EXPECT_EQ(u.m_reach.m_strReachInfo, "true");

    // Two surcharge blocks; every numeric field of the first is read as a double.
    ASSERT_EQ(u.m_surcharges.m_nCount, 2);
    const C_BME_UDX_EDXF_Surcharge* s = u.m_surcharges.GetAt(0);
    EXPECT_EQ(s->m_strSurchargeType, "copper");
    EXPECT_EQ(s->m_strSurchargeManner, "base");
    EXPECT_DOUBLE_EQ(s->m_dSurchargePercentage, 1.5);
    EXPECT_DOUBLE_EQ(s->m_dSurchargePriceAmount, 2.5);
    EXPECT_DOUBLE_EQ(s->m_dMaterialBasis, 150);
    EXPECT_DOUBLE_EQ(s->m_dMaterialBasisWeight, 0.012);
    EXPECT_DOUBLE_EQ(s->m_dMaterialBasisSurchargeThreshold, 100);
    EXPECT_DOUBLE_EQ(s->m_dMaterialBasisSurchargeShutter, 3);
    EXPECT_DOUBLE_EQ(s->m_dMaterialBasisSurchargeCredit, 4);
    EXPECT_DOUBLE_EQ(s->m_dSurchargeCalculation, 5);
    EXPECT_EQ(u.m_surcharges.GetAt(1)->m_strSurchargeType, "brass");

    // the UDX MIME entries follow the article's own, file names land in MIME_PURPOSE
    const C_BME_Mime& m = a->m_product.m_mime;
    // The article's own MIME entry comes first, and the two UDX entries are appended after it. The
    // second UDX entry's file name is at index 2.
    ASSERT_EQ(m.m_nCount, 3);
    EXPECT_EQ(m.GetAt(0)->m_strMimeSource, "eigen.jpg");
    EXPECT_EQ(m.GetAt(1)->m_strMimeSource, "udx1.jpg");
    EXPECT_EQ(m.GetAt(1)->m_strMimeType, "MD01");
    EXPECT_EQ(m.GetAt(1)->m_strMimePurpose, "udx1");
    EXPECT_EQ(m.GetAt(1)->m_strMimeDescr, "Bild 1");
    EXPECT_EQ(m.GetAt(1)->m_strMimeAlt, "Alternativ");
    // The UDX entry's order value 2 is kept as read.
    EXPECT_EQ(m.GetAt(1)->m_nMimeOrder, 2);
    EXPECT_EQ(m.GetAt(2)->m_strMimeSource, "udx2.pdf");

    // U-2 has no packing units: those read for U-1 do not carry into the next article.
    EXPECT_EQ(o.Article("U-2")->m_product.m_udx.m_packingUnits.m_nCount, 0);
}
