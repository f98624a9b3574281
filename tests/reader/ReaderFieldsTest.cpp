// The article's leaf elements as the reader fills them from the article
// table: a repeated element adds a line or replaces the value, dates turn
// German, and an element counts only in the part it belongs to.

#include <gtest/gtest.h>

#include <string>

#include "reader/ReaderTestSupport.h"
#include "support/AddressElements.h"

using namespace readertest;

TEST(ReaderFields, RepeatedElementsAndTheirParts) {
    Outcome o = ReadBytes(InNewCatalog(
        "<PRODUCT>\n<SUPPLIER_PID>A</SUPPLIER_PID>\n<SUPPLIER_PID>B</SUPPLIER_PID>\n"
        "<PRODUCT_DETAILS>\n<DESCRIPTION_SHORT>eins</DESCRIPTION_SHORT>\n<DESCRIPTION_SHORT>zwei</DESCRIPTION_SHORT>\n"
        "<FNAME>falsch</FNAME>\n</PRODUCT_DETAILS>\n"
        "<PRODUCT_PRICE_DETAILS>\n<VALID_START_DATE>2024-01-31</VALID_START_DATE>\n"
        "<VALID_START_DATE>2025-02-28</VALID_START_DATE>\n</PRODUCT_PRICE_DETAILS>\n"
        "<MIME_INFO>\n<MIME>\n<MIME_TYPE>image/jpeg</MIME_TYPE>\n<MIME_TYPE>image/png</MIME_TYPE>\n"
        "<MIME_SOURCE>a.png</MIME_SOURCE>\n<MIME_SOURCE>b.png</MIME_SOURCE>\n</MIME>\n</MIME_INFO>\n"
        "<USER_DEFINED_EXTENSIONS>\n<UDX.EDXF.EXPIRATION_DATE>2030-12-31</UDX.EDXF.EXPIRATION_DATE>\n"
        "<UDX.EDXF.EXPIRATION_DATE>2031-01-01</UDX.EDXF.EXPIRATION_DATE>\n"
        "<UDX.EDXF.DISCOUNT_GROUP_SUPPLIER>R1</UDX.EDXF.DISCOUNT_GROUP_SUPPLIER>\n</USER_DEFINED_EXTENSIONS>\n"
        "</PRODUCT>\n"));
    ASSERT_EQ(o.result, 1);
    CSet* a = o.Article("B");  // the last article number counts
    ASSERT_TRUE(a);
    const C_BME_Product& p = a->m_product;
    EXPECT_EQ(p.m_details.m_strDescriptionShort, "eins\r\nzwei");             // texts gain a line
    EXPECT_EQ(p.m_priceDetails.GetAt(0)->m_strValidStartDate, "28.02.2025");  // the last date counts
    EXPECT_EQ(p.m_mime.GetAt(0)->m_strMimeType, "image/png");
    EXPECT_EQ(p.m_mime.GetAt(0)->m_strMimeSource, "a.png\r\nb.png");
    EXPECT_EQ(p.m_udx.m_strExpirationDate, "31.12.2030\r\n01.01.2031");
    EXPECT_EQ(p.m_udx.m_discountGroup.m_strDiscountGroupSupplier, "R1");
    // a feature's element in the details is not one of theirs
    EXPECT_NE(o.Messages().find("<FNAME>-Tag ist in PRODUCT_DETAILS nicht zul"), std::string::npos) << o.Messages();
}

// Every element of an address lands in its member, in the buyer's address and
// the supplier's alike; a name the header view gives a row of the supplier's
// address (with a leading underscore) is no element and fills nothing.
TEST(ReaderFields, AddressElements) {
    std::string buyer, supplier;
    for (const auto& [member, name] : testref::kAddressElements) {
        const std::string n = name;
        buyer += "<" + n + ">K " + n + "</" + n + ">\n";
        supplier += "<" + n + ">L " + n + "</" + n + ">\n";
    }
    Outcome o = ReadBytes(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\">\n<HEADER>\n"
        "<BUYER>\n<BUYER_NAME>K</BUYER_NAME>\n<ADDRESS type=\"buyer\">\n" +
        buyer + "<_NAME>falsch</_NAME>\n</ADDRESS>\n</BUYER>\n<SUPPLIER>\n<SUPPLIER_NAME>L</SUPPLIER_NAME>\n" +
        "<ADDRESS type=\"supplier\">\n" + supplier +
        "</ADDRESS>\n</SUPPLIER>\n</HEADER>\n<T_NEW_CATALOG>\n</T_NEW_CATALOG>\n</BMECAT>\n");
    ASSERT_EQ(o.result, 1) << o.Messages();
    const C_BME_Header& h = o.catalog->m_header;
    for (const auto& [member, name] : testref::kAddressElements) {
        EXPECT_EQ(h.m_buyer.m_address.*member, CString("K ") + name) << name;
        EXPECT_EQ(h.m_supplier.m_address.*member, CString("L ") + name) << name;
    }
}
