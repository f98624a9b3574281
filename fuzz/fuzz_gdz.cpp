// Reads arbitrary bytes as a GAEB/Datanorm intermediate file or a dropped
// block of article records: the read must either give records or throw
// CArchiveException, never crash, hang or allocate far beyond the input.
// The records are then inserted into a small catalogue, below its root and
// behind an article, which must stay a sound pre-order list whose article
// numbers are found; written again and read back, they give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/SerializeGaebDatanorm.h"
#include "model/catalogue.h"

namespace {

// The records of a dragged block or a file's bytes.
std::vector<GdzRecord> ReadGdzBlock(const std::vector<unsigned char>& block) {
    CMemFile mem(block.data(), block.size());
    CArchive ar(&mem, CArchive::load);
    return ReadGdzRecords(ar);
}

void Fail() { std::abort(); }

void CheckList(CSetCtrl& c) {
    CSet* prev = nullptr;
    int n = 0;
    for (CSet* p = c.Head(); p; prev = p, p = p->Next(), ++n) {
        if (p->Prev() != prev || n > c.NodeCount()) Fail();
        if ((p->m_nType == NODE_GROUP) != (p->m_pGroup != nullptr)) Fail();
        if (prev && p->GetLevel() > prev->GetLevel() + 1) Fail();
        if (prev && p->GetLevel() < 1) Fail();
    }
    if (n != c.NodeCount() || c.Tail() != prev) Fail();
}

std::vector<unsigned char> Store(const std::vector<GdzRecord>& records) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << kGdzVersion << int32_t(records.size());
        for (GdzRecord r : records) r.Serialize(ar, kGdzVersion);
    }
    return mem.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<GdzRecord> records;
    try {
        records = ReadGdzBlock(std::vector<unsigned char>(data, data + size));
    } catch (const CArchiveException&) {
        return 0;
    }
    if (records.size() > size / GdzRecord::MinBytes(1)) Fail();

    CSetCtrl c;
    CSet* root = c.AppendNodeCopy(nullptr, nullptr);
    root->m_nType = NODE_ROOT;
    root->m_strName = "Katalog";
    CSet* article = c.AppendNodeCopy(nullptr, nullptr);
    article->m_nType = NODE_ARTICLE;
    article->SetLevel(1);
    article->m_product.m_strSupplierPid = "A-1";

    int below = ImportGdzRecords(c, nullptr, root, records);
    // the second time through the read the commands use (texts kept in arenas)
    int behind = 0;
    {
        CMemFile mem(data, size);
        CArchive ar(&mem, CArchive::load);
        behind = ReadAndImportGdz(ar, c, nullptr, article);
    }
    if (below != behind || c.NodeCount() != 2 + below + behind) Fail();
    CheckList(c);
    c.UpdateCheckStates();
    if (c.FindArticleByPid("A-1") != article) Fail();
    for (const CSet& node : c.Nodes())
        if (node.m_nType == NODE_ARTICLE && !node.m_product.m_strSupplierPid.IsEmpty() &&
            !c.FindArticleByPid(node.m_product.m_strSupplierPid))
            Fail();

    std::vector<unsigned char> saved = Store(records);
    if (Store(ReadGdzBlock(saved)) != saved) Fail();
    return 0;
}
