/*
 * Tests of the catalogue model's element lists, in which an object of an element type is also the
 * head of a list of its own type. Add copies an element either into the head or into a new node
 * behind the tail. Only the head keeps m_nCount, and GetAt finds an element by index. Further
 * tests check that copy construction and assignment duplicate every nested list, and that
 * construction, Reset and Clear leave numbers at zero and texts empty. The last tests check that
 * elements made in a text arena and on the heap can share one list whose copy outlives the arena.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/catalogue.h"

namespace {

// Reset runs first so every member not set here starts blank; the element is returned by value and
// only its two texts differ between calls.
C_BME_Feature Feature(const char* name, const char* value) {
    C_BME_Feature f;
    f.Reset();
    f.m_strFName = name;
    f.m_strFValue = value;
    return f;
}

// Each f is destroyed at the end of its iteration, so the returned list reads A, B, C only because
// Add keeps its own copy of the element.
C_BME_Feature ThreeFeatures() {
    C_BME_Feature list;
    for (const char* n : {"A", "B", "C"}) {
        C_BME_Feature f = Feature(n, "v");
        list.Add(&f);
    }
    return list;
}

}  // namespace

// The first Add fills the head object itself: GetAt(0) is the list's own address and no node is
// linked. A null element is refused and leaves the count at 0, and indices -1 and 1 are out of
// range and give null.
TEST(ElementList, AddPutsFirstElementIntoTheHead) {
    C_BME_Feature list;
    C_BME_Feature f = Feature("Farbe", "rot");
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.m_nCount, 0);
    ASSERT_TRUE(list.Add(&f));
    EXPECT_EQ(list.m_nCount, 1);
    EXPECT_EQ(list.GetAt(0), &list);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.m_strFName, "Farbe");
    EXPECT_EQ(list.m_pNext, nullptr);
}

// Nodes behind the head hold m_nCount 0, so the length is read from the head; GetAt(3) on three
// elements is past the end.
TEST(ElementList, ThreeAddsChainInOrderWithCountOnHeadOnly) {
    C_BME_Feature list = ThreeFeatures();
    ASSERT_EQ(list.m_nCount, 3);
    C_BME_Feature* second = list.GetAt(1);
    C_BME_Feature* third = list.GetAt(2);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(third->m_strFName, "C");
    EXPECT_EQ(list.m_pNext, second);
    EXPECT_EQ(second->m_pNext, third);
    EXPECT_EQ(third->m_pNext, nullptr);
    EXPECT_EQ(second->m_nCount, 0);
    EXPECT_EQ(third->m_nCount, 0);
    EXPECT_EQ(list.GetAt(3), nullptr);
}

// RemoveAll keeps the head object but blanks it, so GetAt(0) gives null although the head still
// exists; later Adds start again from the head.
TEST(ElementList, RemoveAllBlanksTheHead) {
    C_BME_Feature list = ThreeFeatures();
    EXPECT_TRUE(list.RemoveAll());
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_TRUE(list.m_strFName.IsEmpty());
    EXPECT_EQ(list.m_pNext, nullptr);
    EXPECT_EQ(list.GetAt(0), nullptr);

    // an empty list only gets its head blanked
    list.m_strFName = "left over";
    EXPECT_TRUE(list.RemoveAll());
    EXPECT_TRUE(list.m_strFName.IsEmpty());

    // and works as a list again afterwards
    C_BME_Feature f = Feature("X", "1");
    list.Add(&f);
    // The same element added twice gives two entries, the second in a new node, so the list holds
    // copies rather than f itself.
    list.Add(&f);
    EXPECT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.GetAt(1)->m_strFName, "X");
}

TEST(ElementList, SelfAssignmentAndSelfAddKeepTheList) {
    C_BME_Feature list = ThreeFeatures();
    C_BME_Feature& alias = list;
    // Assigning a list to itself through an alias must keep all three elements rather than freeing
    // the chain before copying it.
    list = alias;
    ASSERT_EQ(list.m_nCount, 3);
    EXPECT_EQ(list.GetAt(2)->m_strFName, "C");
    // adding an element of the list to itself copies it behind the tail
    list.Add(list.GetAt(1));
    // The copied B lands at index 3, after the old tail C.
    ASSERT_EQ(list.m_nCount, 4);
    EXPECT_EQ(list.GetAt(3)->m_strFName, "B");
}

TEST(ElementList, CopiedProductIsIndependentOfItsSource) {
    C_BME_Product src;
    src.m_strSupplierPid = "4711";
    for (const char* block : {"ETIM-7.0", "ETIM-8.0"}) {
        C_BME_Product_Features b;
        b.Reset();
        b.m_strReferenceFeatureSystemName = block;
        C_BME_Feature f = Feature("EF000001", "5");
        b.m_featureList.Add(&f);
        f.m_strFName = "EF000002";
        b.m_featureList.Add(&f);
        src.m_features.Add(&b);
    }
    C_BME_UDX_EDXF_Unit u;
    u.Reset();
    u.m_strPackingUnitCode = "C62";
    src.m_udx.m_packingUnits.Add(&u);

    // Both the copy constructor and operator= are checked: every change below goes to the copies,
    // and the checks after the loop show the source untouched at each level, from product through
    // feature blocks and their features to packing units.
    C_BME_Product copy(src);
    C_BME_Product assigned;
    assigned = src;
    for (C_BME_Product* p : {&copy, &assigned}) {
        p->m_strSupplierPid = "changed";
        p->m_features.GetAt(1)->m_featureList.GetAt(0)->m_strFName = "changed";
        p->m_features.GetAt(1)->m_featureList.GetAt(1)->m_strFValue = "changed";
        // m_packingUnits is itself the first packing unit, so this writes the text of the element
        // added above.
        p->m_udx.m_packingUnits.m_strPackingUnitCode = "changed";
    }
    EXPECT_EQ(src.m_strSupplierPid, "4711");
    EXPECT_EQ(src.m_features.GetAt(1)->m_featureList.GetAt(0)->m_strFName, "EF000001");
    EXPECT_EQ(src.m_features.GetAt(1)->m_featureList.GetAt(1)->m_strFValue, "5");
    EXPECT_EQ(src.m_udx.m_packingUnits.m_strPackingUnitCode, "C62");
    // The copy also keeps both blocks, both features of the second block and the block order.
    EXPECT_EQ(copy.m_features.m_nCount, 2);
    EXPECT_EQ(copy.m_features.GetAt(1)->m_featureList.m_nCount, 2);
    EXPECT_EQ(copy.m_features.GetAt(0)->m_strReferenceFeatureSystemName, "ETIM-7.0");
}

TEST(ElementList, NumbersStartAtZero) {
    // freshly constructed and after Reset, with and without earlier content
    C_BME_Product_Price fresh;
    C_BME_Product_Price reused;
    reused.m_dPriceAmount = 9.5;
    reused.m_dTax = 0.19;
    reused.m_dPriceFactor = 2;
    reused.m_dLowerBound = 10;
    reused.m_strPriceType = "net_list";
    // Reset must zero values set earlier, giving the same state as a freshly constructed price.
    reused.Reset();
    for (C_BME_Product_Price* p : {&fresh, &reused}) {
        EXPECT_EQ(p->m_dPriceAmount, 0);
        EXPECT_EQ(p->m_dTax, 0);
        EXPECT_EQ(p->m_dPriceFactor, 0);
        EXPECT_EQ(p->m_dLowerBound, 0);
        EXPECT_TRUE(p->m_strPriceType.IsEmpty());
        EXPECT_TRUE(p->m_strTerritory.IsEmpty());
    }
    C_BME_Catalog catalog;
    C_BME_Product_Order_Details order;
    C_BME_UDX_EDXF_Surcharge surcharge;
    // A new tree node has no group, no previous node, no tree item handle and level 0.
    CSet node;
    EXPECT_EQ(catalog.m_dPriceFactor, 0);
    EXPECT_EQ(order.m_nNoCuPerOu, 0);
    EXPECT_EQ(order.m_dQuantityMax, 0);
    EXPECT_EQ(surcharge.m_dSurchargeCalculation, 0);
    EXPECT_EQ(node.m_pGroup, nullptr);
    EXPECT_EQ(node.Prev(), nullptr);
    EXPECT_EQ(node.m_hItem, nullptr);
    EXPECT_EQ(node.GetLevel(), 0);
}

TEST(ElementList, UdxClearEmptiesListsAndMeasures) {
    C_BME_User_Defined_Extensions udx;
    udx.m_strManufacturerAcronym = "ACME";
    udx.m_discountGroup.m_strDiscountGroupSupplier = "R1";
    udx.m_logisticDetails.m_dNetweight = 1.5;
    udx.m_logisticDetails.m_dNetlength = 2;
    udx.m_logisticDetails.m_dNetwidth = 3;
    udx.m_logisticDetails.m_dNetdepth = 4;
    udx.m_reach.m_strReachInfo = "true";
    C_BME_UDX_EDXF_Unit u;
    u.Reset();
    u.m_nQuantityMax = 5;
    udx.m_packingUnits.Add(&u);
    udx.m_packingUnits.Add(&u);
    C_BME_UDX_EDXF_Surcharge s;
    s.Reset();
    s.m_dMaterialBasis = 7;
    for (int i = 0; i < 3; ++i) udx.m_surcharges.Add(&s);

    // Clear sets both lists back to count 0 and also blanks the heads, whose fields hold the first
    // element's values; the nested logistic, discount and reach parts are emptied as well.
    udx.Clear();
    EXPECT_EQ(udx.m_packingUnits.m_nCount, 0);
    EXPECT_EQ(udx.m_packingUnits.m_nQuantityMax, 0);
    EXPECT_EQ(udx.m_surcharges.m_nCount, 0);
    EXPECT_EQ(udx.m_surcharges.m_dMaterialBasis, 0);
    EXPECT_EQ(udx.m_logisticDetails.m_dNetweight, 0);
    EXPECT_EQ(udx.m_logisticDetails.m_dNetlength, 0);
    EXPECT_EQ(udx.m_logisticDetails.m_dNetwidth, 0);
    EXPECT_EQ(udx.m_logisticDetails.m_dNetdepth, 0);
    EXPECT_TRUE(udx.m_strManufacturerAcronym.IsEmpty());
    EXPECT_TRUE(udx.m_discountGroup.m_strDiscountGroupSupplier.IsEmpty());
    EXPECT_TRUE(udx.m_reach.m_strReachInfo.IsEmpty());
}

TEST(HeaderElements, ClearEmptiesEveryPart) {
    C_BME_Header h;
    h.m_strGeneratorInfo = "gen";
    h.m_catalog.m_strCatalogId = "C1";
    h.m_catalog.m_dPriceFactor = 1.25;
    h.m_catalog.m_strCountryOfOrigin = "DE";
    h.m_buyer.m_strBuyerName = "Käufer";
    h.m_buyer.m_address.m_strAddressRemarks = "x";
    h.m_supplier.m_strSupplierId = "S";
    h.m_supplier.m_address.m_strName = "y";
    h.m_etim.m_strVersion = "4.0";
    // Clear reaches into the nested catalogue, buyer and supplier parts and their addresses, not
    // only the header's own texts.
    h.Clear();
    EXPECT_TRUE(h.m_strGeneratorInfo.IsEmpty());
    EXPECT_TRUE(h.m_catalog.m_strCatalogId.IsEmpty());
    EXPECT_TRUE(h.m_catalog.m_strCountryOfOrigin.IsEmpty());
    EXPECT_EQ(h.m_catalog.m_dPriceFactor, 0);
    EXPECT_TRUE(h.m_buyer.m_strBuyerName.IsEmpty());
    EXPECT_TRUE(h.m_buyer.m_address.m_strAddressRemarks.IsEmpty());
    EXPECT_TRUE(h.m_supplier.m_strSupplierId.IsEmpty());
    EXPECT_TRUE(h.m_supplier.m_address.m_strName.IsEmpty());
    EXPECT_TRUE(h.m_etim.m_strVersion.IsEmpty());
}

TEST(HeaderElements, GroupAssignmentCopiesAllFourTexts) {
    C_BME_Class_Group a;
    a.m_strGroupId = "G1";
    a.m_strGroupName = "Kabel";
    a.m_strGroupDescription = "Alle Kabel";
    a.m_strGroupOrder = "3";
    C_BME_Class_Group b;
    // After assignment b owns its texts, so renaming b leaves a unchanged.
    b = a;
    b.m_strGroupName = "Leitungen";
    EXPECT_EQ(b.m_strGroupId, "G1");
    EXPECT_EQ(b.m_strGroupDescription, "Alle Kabel");
    EXPECT_EQ(b.m_strGroupOrder, "3");
    EXPECT_EQ(a.m_strGroupName, "Kabel");
}

// Elements made in an arena and on the heap mix in one list: both kinds are
// found, copied and removed, and a copy outlives the arena.
TEST(ElementList, ElementsInAnArenaMixWithHeapElements) {
    CTextArena arena;
    C_BME_Feature copy;
    {
        C_BME_Feature list;
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (int i = 0; i < 6; ++i) {
            // Odd i makes the element in the arena and even i on the heap; i 0 is the head object
            // itself, which is why the arena check skips it.
            C_BME_Feature* f = list.AppendBlank(i % 2 ? &arena : nullptr);
            // Every name is stored in the arena, including the names of heap elements.
            f->m_strFName.AssignIn(arena, names[i]);
            if (i > 0) {
                EXPECT_EQ(arena.Contains(f), i % 2 == 1) << i;
            }
        }
        ASSERT_EQ(list.m_nCount, 6);
        std::string chain;
        for (C_BME_Feature* f = &list; f; f = f->m_pNext) chain += f->m_strFName.str();
        EXPECT_EQ(chain, "ABCDEF");
        for (int i = 0; i < 6; ++i) EXPECT_EQ(list.GetAt(i)->m_strFName, names[i]);
        // The copy is taken while the arena is alive and must not point into it, as the checks
        // after Release show.
        copy = list;
        list.RemoveAll();
        EXPECT_EQ(list.m_nCount, 0);
        for (const char* n : {"x", "y", "z"}) list.AppendBlank(&arena)->m_strFName = n;  // filled again
        EXPECT_EQ(list.GetAt(2)->m_strFName, "z");
    }
    // The list has gone out of scope before Release, so its elements are destroyed while the arena
    // memory is still valid.
    arena.Release();
    ASSERT_EQ(copy.m_nCount, 6);
    EXPECT_EQ(copy.GetAt(5)->m_strFName, "F");
    // The copy's texts live outside the arena, so they stay readable after Release.
    EXPECT_FALSE(copy.GetAt(5)->m_strFName.InArena());
}

// The pointer index of a list goes where its elements go: into the arena
// while they are made there, back onto the heap when a heap element makes it
// grow. Each move keeps every element where GetAt finds it, and an index in
// the arena is never freed (that would abort the process).
TEST(ElementList, IndexMovesBetweenArenaAndHeapAsTheListGrows) {
    // Each string sets, element by element, where AppendBlank makes it; element 0 is not checked
    // against the arena.
    const struct {
        const char* what;
        std::string kinds;  // one letter per element: 'a' made in the arena, 'h' on the heap
    } cases[] = {
        {"arena only, grown three times", std::string(20, 'a')},
        {"grown in the arena, then on the heap", std::string(5, 'a') + std::string(12, 'h')},
        {"grown on the heap, then in the arena", std::string(5, 'h') + std::string(12, 'a')},
        {"runs of both kinds", "haaaahhhhhaaaaaaaahhhhhhhhhaaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTextArena arena;
        C_BME_Feature copy;
        {
            C_BME_Feature list;
            std::vector<C_BME_Feature*> made;
            for (size_t i = 0; i < c.kinds.size(); ++i) {
                C_BME_Feature* f = list.AppendBlank(c.kinds[i] == 'a' ? &arena : nullptr);
                f->m_strFName = std::to_string(i).c_str();
                made.push_back(f);
                if (i > 0) {
                    EXPECT_EQ(arena.Contains(f), c.kinds[i] == 'a') << i;
                }
            }
            ASSERT_EQ(list.m_nCount, int(made.size()));
            // GetAt must return exactly the pointers AppendBlank handed out, so a move of the
            // index must not relocate any element.
            for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(list.GetAt(int(i)), made[i]) << i;
            copy = list;
            list.RemoveAll();
            // Refilling after RemoveAll checks that the emptied list still appends to and indexes
            // elements in the arena.
            for (const char* n : {"x", "y", "z", "w", "v", "u"}) list.AppendBlank(&arena)->m_strFName = n;
            EXPECT_EQ(list.GetAt(5)->m_strFName, "u");
        }
        arena.Release();
        ASSERT_EQ(copy.m_nCount, int(c.kinds.size()));
        // Element i is named by its index, so with 20 elements the last name is "19".
        EXPECT_EQ(copy.GetAt(copy.m_nCount - 1)->m_strFName, std::to_string(c.kinds.size() - 1).c_str());
    }
}
