// Reads arbitrary bytes as a BMEcat file: must end, never crash, never read
// out of bounds, whatever the markup, encoding or nesting.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/catalogue.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"

namespace {

// The input lives in an anonymous memory file that the reader opens by path.
struct MemoryFile {
    int fd = memfd_create("fuzz_reader", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    static UiInstallation quiet(std::make_unique<BatchUi>([](const CString&) {}));
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0) return 0;
    if (size && pwrite(file.fd, data, size, 0) != ssize_t(size)) return 0;

    CSetCtrl catalog;
    CSet root;
    root.Clear();
    root.m_nType = NODE_ROOT;
    catalog.AppendNodeCopy(nullptr, &root);
    CString messages;
    {
        CBMECatRead reader;
        reader.ReadCatalog(CString(file.path), &catalog, &messages);

        // the attribute scanner on the raw bytes as one start tag's attributes
        CString attributes(reinterpret_cast<const char*>(data), int(size)), value;
        reader.GetAttribute(attributes.view(), "type", value);
    }
    // the list must still be whole
    int n = 0;
    for (CSet* p = catalog.Head(); p && n <= catalog.NodeCount(); p = p->Next()) ++n;
    if (n != catalog.NodeCount()) __builtin_trap();
    return 0;
}
