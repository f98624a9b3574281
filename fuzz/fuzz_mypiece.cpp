// Reads arbitrary bytes through the buffered text file (pieces and both line
// readers) and feeds them to the text helpers that index into their input.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/CMyFile.h"
#include "base/CTool.h"

namespace {

const std::string& TempPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/fuzz_mypiece-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    return path;
}

// Splits the input at NUL bytes into up to three texts.
void Split(const std::string& data, CString parts[3]) {
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        parts[k] = CString(data.data() + start, int(end - start));
        start = end < data.size() ? end + 1 : data.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 300000) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);

    // the file readers: every byte comes back, only line breaks change (and
    // UTF-16 becomes UTF-8)
    FILE* f = fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    for (int method = 0; method < 3; ++method) {
        CMyFile file;
        if (!file.OpenRead(TempPath().c_str())) abort();
        file.GetLength();
        // a UTF-16 file (with a byte-order mark, or recognised from its
        // leading '<') comes back as UTF-8: at most three bytes for every two
        // behind the mark, and a replacement for an odd last byte
        const bool marked = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
        const size_t text = file.IsUtf16() ? (size - (marked ? 2 : 0)) / 2 * 3 + 3 : size;
        size_t total = 0;
        size_t calls = 0;
        while (!file.m_bEof) {
            bool complete = true;
            total += method == 0   ? size_t(file.ReadPiece("UTF-8").GetLength())
                     : method == 1 ? size_t(file.ReadLineAny().GetLength())
                                   : file.ReadLineView(complete).size();
            if (file.GetPercent() < 0 || file.GetPercent() > 100) abort();
            if (++calls > text + 2) abort();  // every call takes at least one byte
        }
        if (method == 0 && total > 2 * text) abort();
        if (method > 0 && total > text) abort();
        file.Close();
    }

    // the helpers
    CString parts[3];
    Split(bytes, parts);
    CTool::ConvertDateMask(parts[0], parts[1], parts[2]);
    CTool::DecodeCharRefs(parts[0]);
    CTool::GroupThousands(parts[0], size ? data[0] % 8 : 2);
    CTool::ParseDecimal(parts[0]);
    CTool::FindWithOptions(parts[0], parts[1], size ? data[0] % 16 : 0, size && (data[0] & 1), size && (data[0] & 2));
    CString result;
    CTool::DetectEncoding(parts[0], &result);
    CString source(parts[0]);
    while (!source.IsEmpty()) CTool::SplitToken(source, '.');
    return 0;
}
