// Reads strings and numbers from arbitrary bytes: must throw CArchiveException
// or succeed, never crash or allocate far beyond the input.
#include <cstddef>
#include <cstdint>

#include "platform/CArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile mem(data, size);
    try {
        CArchive ar(&mem, CArchive::load, 1024);
        for (int i = 0; i < 64; ++i) {
            CString s;
            int32_t n;
            ar >> s >> n;
            ar.CheckCount(n, 5);
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
