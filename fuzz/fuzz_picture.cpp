// Picture headers and the program's own decoders (WBMP, PGX, JPEG 2000) on
// arbitrary bytes: a status every time, never a crash, and never a buffer
// beyond the pixel limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imagedecode;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* ext : {"WBMP", "TGA", "JPG"}) {
        Info info;
        if (ReadInfo(bytes, ext, info) != Status::Ok || !IsOwnFormat(info.format)) continue;
        RgbaImage img;
        if (DecodeOwnFormat(bytes, info.format, img) == Status::Ok &&
            (int64_t(img.width) * img.height > kMaxPixels || img.pixels.size() != size_t(img.width) * img.height * 4))
            __builtin_trap();
    }
    return 0;
}
