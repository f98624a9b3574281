// Loads arbitrary bytes as a work file into a catalogue that already holds
// nodes: the load must either succeed or throw CArchiveException (leaving the
// old catalogue whole), never crash, hang or allocate far beyond the input.
// What was loaded then goes through the operations that follow a load: check
// states, maxima, lookups, a save and a second load of what was saved, which
// must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/catalogue.h"

namespace {

void Fail() { std::abort(); }

std::vector<unsigned char> Store(CSetCtrl& c) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        StoreWorkFile(ar, c);
    }
    return mem.Data();
}

void CheckList(CSetCtrl& c) {
    CSet* prev = nullptr;
    int n = 0;
    for (CSet* p = c.Head(); p; prev = p, p = p->Next(), ++n) {
        if (p->Prev() != prev || n > c.NodeCount()) Fail();
        if ((p->m_nType == NODE_GROUP) != (p->m_pGroup != nullptr)) Fail();
    }
    if (n != c.NodeCount() || c.Tail() != prev) Fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSetCtrl c;
    CSet* root = c.AppendNodeCopy(nullptr, nullptr);
    root->m_nType = NODE_ROOT;
    root->m_strName = "Katalog";
    c.m_strPictureFolder = "/before/";
    CMemFile mem(data, size);
    WorkFileResult result;
    try {
        CArchive ar(&mem, CArchive::load, 1024);
        result = LoadWorkFile(ar, c);
    } catch (const CArchiveException&) {
        if (c.NodeCount() != 1 || c.Head() != root || c.m_strPictureFolder != "/before/") Fail();
        return 0;
    }
    if (result != WorkFileResult::ok) {
        if (c.NodeCount() != 1 || c.Head() != root) Fail();
        return 0;
    }
    CheckList(c);
    c.UpdateCheckStates();
    c.GetMaxFeaturesPerBlock();
    c.GetMaxPriceCount();
    c.GetMaxMimeCount();
    c.GetMaxPackingUnitCount();
    c.GetMaxSurchargeCount();
    if (c.NodeCount() > 1) {
        CSet* last = c.GetNodeAt(c.NodeCount() - 1);
        c.FindArticleByPid(last->m_product.m_strSupplierPid);
        if (CSet* g = c.GetNodeAt(c.NodeCount() / 2); g && g != c.Head() && g->m_pGroup)
            c.MoveNodeToGroup(last, g->m_pGroup->m_strGroupId);
        for (const CSet& node : c.Nodes()) node.GetNodeText();
    }
    CheckList(c);

    std::vector<unsigned char> saved = Store(c);
    CSetCtrl again;
    CMemFile mem2(saved);
    CArchive ar2(&mem2, CArchive::load);
    if (LoadWorkFile(ar2, again) != WorkFileResult::ok) Fail();
    if (Store(again) != saved) Fail();
    return 0;
}
