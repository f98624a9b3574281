// Loads ETIM.mod from arbitrary bytes: must read it or throw the archive (or
// file) exception, never write past a table, crash or allocate far beyond the
// input. Then looks a few codes up, so that entries read are used.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/CArchive.h"
#include "reader/EtimDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto dict = std::make_unique<EtimDictionary>();
    CMemFile mem(data, size);
    try {
        CArchive ar(&mem, CArchive::load, 4096);
        dict->Read(ar);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    for (const char* code : {"EU000069", "EU571299", "EF000000", "EF026999", "EV024999", "EG000000", "EC012999"}) {
        CString c = code;
        dict->TranslateEtimCode(c);
    }
    if (size >= 8) {
        CString c(reinterpret_cast<const char*>(data), 8);
        dict->TranslateEtimCode(c);
    }
    return 0;
}
