#pragma once
// Picture files as the picture cell reads them: the kind of a file from its
// first bytes, its size from its header (so that a picture too large to
// decode is refused before anything is allocated for it), and decoders for the
// kinds the GUI's image library does not read: WBMP, PGX and JPEG 2000 (JP2
// boxes or a bare code stream, through OpenJPEG). Decoded pictures are plain
// RGBA buffers; the GUI turns them into its own images.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CString.h"

namespace imagedecode {

// Pictures declaring more pixels than this are not decoded.
constexpr int64_t kMaxPixels = 50'000'000;
// Files larger than this are not read at all.
constexpr int64_t kMaxFileBytes = 256LL * 1024 * 1024;

enum class Format { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Ico, Pcx, Tga, Wbmp, Pgx, Jp2, J2k, Wmf };

enum class Status {
    Ok,
    NotRegularFile,  // missing, a folder, a device, a pipe ...
    Unsupported,     // a kind nothing here decodes (also WMF)
    TooLarge,        // the header declares more than kMaxPixels, or the file is too big
    Broken,          // the header or the data cannot be read
};

struct Info {
    Format format = Format::Unknown;
    int width = 0;
    int height = 0;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top down, R G B A
};

// The whole of a regular file, when it is not larger than kMaxFileBytes.
Status ReadFileBytes(const CString& path, std::string& out);

// The kind from the content's signature; for the kinds without one (TGA,
// WBMP) the upper-case extension decides.
Format DetectFormat(std::string_view data, const CString& extension);

// Kind and size from the header; for GIF, ICO and TIFF the largest image the
// file holds. Broken when the header cannot be read, TooLarge above kMaxPixels.
Status ReadInfo(std::string_view data, const CString& extension, Info& info);

// Decoders of the program's own (WBMP, PGX) and OpenJPEG (JP2, J2K).
Status DecodeWbmp(std::string_view data, RgbaImage& out);
Status DecodePgx(std::string_view data, RgbaImage& out);
Status DecodeJpeg2000(std::string_view data, RgbaImage& out);
// Dispatches on the kind; Unsupported for kinds the GUI's library reads.
Status DecodeOwnFormat(std::string_view data, Format format, RgbaImage& out);
// The kinds DecodeOwnFormat handles.
bool IsOwnFormat(Format format);

}  // namespace imagedecode
