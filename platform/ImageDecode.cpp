/*
 * Reads image headers to learn the format and pixel size without decoding, and decodes WBMP, PGX
 * and JPEG 2000 itself into RGBA. ReadFileBytes loads a regular file up to kMaxFileBytes.
 * DetectFormat picks the format by its leading bytes, and ReadInfo hands the bytes to a per-format
 * header parser that ends in CheckSize, so sizes are refused before anything is allocated.
 * IsOwnFormat and DecodeOwnFormat route the four self-decoded formats to decoders that re-parse
 * their header and fill an RgbaImage with four bytes per pixel. Every byte access in the parsers
 * goes through Reader's bounds check, and no state is shared between calls.
 */
#include "platform/ImageDecode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openjpeg.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace imagedecode {
namespace {

// Bounds-checked readers; false when the bytes are not there.
struct Reader {
    std::string_view d;
    // Written as n <= size - pos rather than pos + n <= size so a huge n cannot wrap around; with
    // size 10, Has(8, 2) is true, Has(8, 3) false and Has(12, 0) false.
    bool Has(size_t pos, size_t n) const { return pos <= d.size() && n <= d.size() - pos; }
    uint8_t U8(size_t pos) const { return uint8_t(d[pos]); }
    uint32_t Le16(size_t p) const { return U8(p) | U8(p + 1) << 8; }
    uint32_t Be16(size_t p) const { return U8(p) << 8 | U8(p + 1); }
    uint32_t Le32(size_t p) const { return Le16(p) | Le16(p + 2) << 16; }
    uint32_t Be32(size_t p) const { return Be16(p) << 16 | Be16(p + 2); }
};

bool StartsWith(std::string_view d, std::string_view sig) {
    return d.size() >= sig.size() && d.substr(0, sig.size()) == sig;
}

// Sizes come from outside: anything beyond 2^30 per side is refused before it
// is multiplied.
Status CheckSize(int64_t w, int64_t h, Info& info) {
    if (w <= 0 || h <= 0) return Status::Broken;
    // Each side is checked first, so the product is at most 2^60 and cannot overflow int64.
    if (w > (1 << 30) || h > (1 << 30) || w * h > kMaxPixels) return Status::TooLarge;
    info.width = int(w);
    info.height = int(h);
    return Status::Ok;
}

Status JpegInfo(const Reader& r, Info& info) {
    // Starts after the two-byte start marker; every segment must begin with 0xFF, and runs of 0xFF
    // are skipped as padding.
    size_t i = 2;
    for (;;) {
        if (!r.Has(i, 2)) return Status::Broken;
        if (r.U8(i) != 0xFF) return Status::Broken;
        while (r.Has(i, 1) && r.U8(i) == 0xFF) ++i;  // fill bytes
        if (!r.Has(i, 1)) return Status::Broken;
        uint8_t m = r.U8(i++);
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (m == 0xD9 || m == 0xDA) return Status::Broken;                 // image data before any frame header
        if (!r.Has(i, 2)) return Status::Broken;
        // The length counts its own two bytes, so i += len lands on the next marker.
        uint32_t len = r.Be16(i);
        if (len < 2) return Status::Broken;
        // Apart from the three excluded codes, these markers carry the frame header: after the
        // length come one byte of precision, then height at i+3 and width at i+5, hence the 7-byte
        // check and the swapped arguments.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (!r.Has(i, 7)) return Status::Broken;
            return CheckSize(r.Be16(i + 5), r.Be16(i + 3), info);
        }
        i += len;
    }
}

// Skips GIF data sub-blocks; false when the file ends inside them.
bool SkipSubBlocks(const Reader& r, size_t& i) {
    for (;;) {
        if (!r.Has(i, 1)) return false;
        // Each sub-block is a length byte and that many bytes; a zero length ends the chain, so 03
        // a b c 00 consumes five bytes.
        uint8_t n = r.U8(i++);
        if (n == 0) return true;
        if (!r.Has(i, n)) return false;
        i += n;
    }
}

// The GIF decoder keeps every frame: their pixels add up.
Status GifInfo(const Reader& r, Info& info) {
    if (!r.Has(0, 13)) return Status::Broken;
    int64_t w = r.Le16(6), h = r.Le16(8);
    // The logical screen counts too, then every frame's area is added, so many frames that fit one
    // by one can still be TooLarge.
    int64_t total = w * h;
    size_t i = 13;
    uint8_t flags = r.U8(10);
    // A colour table of 3 * 2^(N+1) bytes follows when the high bit is set; N = 7 gives 768 bytes.
    if (flags & 0x80) i += 3u * (2u << (flags & 7));
    while (r.Has(i, 1)) {
        uint8_t b = r.U8(i++);
        if (b == 0x3B) break;
        if (b == 0x21) {
            if (!r.Has(i, 1)) break;
            ++i;
            // The byte after the introducer is skipped before its sub-blocks.
            if (!SkipSubBlocks(r, i)) break;
        } else if (b == 0x2C) {
            if (!r.Has(i, 9)) break;
            // The descriptor's width and height sit 4 and 6 bytes in; its packed flags at 8 may
            // announce a local colour table.
            int64_t fw = r.Le16(i + 4), fh = r.Le16(i + 6);
            uint8_t f = r.U8(i + 8);
            total += fw * fh;
            if (total > kMaxPixels) return Status::TooLarge;
            i += 9;
            if (f & 0x80) i += 3u * (2u << (f & 7));
            ++i;  // LZW code size
            if (!SkipSubBlocks(r, i)) break;
        } else {
            // A truncated or unknown block ends the scan; the screen size gathered so far is still
            // checked and returned.
            break;
        }
    }
    if (total > kMaxPixels) return Status::TooLarge;
    return CheckSize(w, h, info);
}

Status BmpInfo(const Reader& r, Info& info) {
    if (!r.Has(14, 4)) return Status::Broken;
    uint32_t hdr = r.Le32(14);
    // A 12-byte header stores 16-bit sizes; larger headers store signed 32-bit ones.
    if (hdr == 12) {
        if (!r.Has(18, 4)) return Status::Broken;
        return CheckSize(r.Le16(18), r.Le16(20), info);
    }
    if (hdr < 16 || !r.Has(18, 8)) return Status::Broken;
    int64_t w = int32_t(r.Le32(18));
    int64_t h = int32_t(r.Le32(22));
    // A negative height marks rows stored top-down; its magnitude is the height, and negating in
    // int64 stays in range even for INT32_MIN.
    return CheckSize(w, h < 0 ? -h : h, info);
}

Status TiffInfo(const Reader& r, Info& info) {
    // The first byte picks the byte order for every later field.
    bool le = r.U8(0) == 'I';
    auto u16 = [&](size_t p) { return le ? r.Le16(p) : r.Be16(p); };
    auto u32 = [&](size_t p) { return le ? r.Le32(p) : r.Be32(p); };
    if (!r.Has(4, 4)) return Status::Broken;
    size_t ifd = u32(4);
    if (!r.Has(ifd, 2)) return Status::Broken;
    uint32_t n = u16(ifd);
    int64_t w = 0, h = 0;
    for (uint32_t k = 0; k < n; ++k) {
        // Entries are 12 bytes after the 2-byte count; only the width (256) and length (257) tags
        // are read, a later duplicate overwriting the earlier one.
        size_t e = ifd + 2 + size_t(k) * 12;
        if (!r.Has(e, 12)) return Status::Broken;
        uint32_t tag = u16(e), type = u16(e + 2);
        if (tag != 256 && tag != 257) continue;
        // Type 3 holds a 16-bit value and type 4 a 32-bit one at offset 8; any other type makes
        // the file Broken, and a missing tag leaves 0, which CheckSize refuses.
        int64_t v = type == 3 ? int64_t(u16(e + 8)) : type == 4 ? int64_t(u32(e + 8)) : -1;
        if (v < 0) return Status::Broken;
        (tag == 256 ? w : h) = v;
    }
    return CheckSize(w, h, info);
}

// The icon handler decodes one entry: the largest one counts.
Status IcoInfo(const Reader& r, Info& info) {
    if (!r.Has(0, 6)) return Status::Broken;
    uint32_t n = r.Le16(4);
    if (n == 0) return Status::Broken;
    int64_t bestW = 0, bestH = 0;
    for (uint32_t k = 0; k < n; ++k) {
        // Directory entries are 16 bytes after the 6-byte header; a size byte of 0 stands for 256.
        size_t e = 6 + size_t(k) * 16;
        if (!r.Has(e, 16)) return Status::Broken;
        int64_t w = r.U8(e) ? r.U8(e) : 256, h = r.U8(e + 1) ? r.U8(e + 1) : 256;
        size_t off = r.Le32(e + 12);
        // The size in the directory is replaced by the one in the embedded image: PNG stores width
        // and height big-endian at 16 and 20.
        if (r.Has(off, 24) && StartsWith(r.d.substr(off), "\x89PNG\r\n\x1a\n")) {
            w = r.Be32(off + 16);
            h = r.Be32(off + 20);
        } else if (r.Has(off, 12)) {
            int64_t bw = int32_t(r.Le32(off + 4)), bh = int32_t(r.Le32(off + 8));
            w = bw < 0 ? -bw : bw;
            // A bitmap entry's height covers image and mask, so it is halved: 64 becomes 32.
            h = (bh < 0 ? -bh : bh) / 2;
        } else {
            return Status::Broken;
        }
        if (w <= 0 || h <= 0) return Status::Broken;
        // Each entry is limited on its own, so one oversize entry refuses the whole file.
        if (w > (1 << 30) || h > (1 << 30) || w * h > kMaxPixels) return Status::TooLarge;
        // The largest area wins; on a tie the earlier entry stays.
        if (w * h > bestW * bestH) bestW = w, bestH = h;
    }
    return CheckSize(bestW, bestH, info);
}

// WBMP multi-byte integer: 7 bits per byte, high bit set on all but the last.
bool ReadMbi(const Reader& r, size_t& i, uint32_t& v) {
    v = 0;
    // At most five bytes are read; a fifth byte that still has its high bit set makes the number
    // Broken. Example: 0x81 0x00 gives 128.
    for (int k = 0; k < 5; ++k) {
        if (!r.Has(i, 1)) return false;
        uint8_t b = r.U8(i++);
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

Status WbmpHeader(const Reader& r, Info& info, size_t& dataStart) {
    size_t i = 0;
    uint32_t type = 0, w = 0, h = 0;
    if (!ReadMbi(r, i, type)) return Status::Broken;
    // Only type 0 is handled; other types are Unsupported rather than Broken.
    if (type != 0) return Status::Unsupported;
    if (!r.Has(i, 1) || (r.U8(i) & 0x80)) return Status::Broken;  // no extension headers in type 0
    ++i;
    if (!ReadMbi(r, i, w) || !ReadMbi(r, i, h)) return Status::Broken;
    // Pixel rows start right after the height; DecodeWbmp reads from here.
    dataStart = i;
    return CheckSize(w, h, info);
}

struct PgxHeader {
    bool bigEndian = true;
    bool isSigned = false;
    int depth = 0;
    size_t dataStart = 0;
};

// Expects "PG", blanks, "ML" or "LM", an optional sign, then depth, width and height and a
// newline, for example "PG ML + 8 640 480\n".
Status PgxParse(const Reader& r, Info& info, PgxHeader& ph) {
    const std::string_view d = r.d;
    size_t i = 2;
    auto blanks = [&] {
        size_t s = i;
        while (i < d.size() && (d[i] == ' ' || d[i] == '\t')) ++i;
        return i > s;
    };
    auto number = [&](int64_t& v) {
        size_t s = i;
        v = 0;
        while (i < d.size() && d[i] >= '0' && d[i] <= '9' && i - s < 10) v = v * 10 + (d[i++] - '0');
        return i > s;
    };
    if (!blanks() || !r.Has(i, 2)) return Status::Broken;
    std::string_view endian = d.substr(i, 2);
    if (endian == std::string_view("ML")) ph.bigEndian = true;
    else if (endian == std::string_view("LM")) ph.bigEndian = false;
    else return Status::Broken;
    i += 2;
    blanks();
    // '-' marks signed samples, '+' or no sign unsigned ones.
    if (i < d.size() && (d[i] == '+' || d[i] == '-')) ph.isSigned = d[i++] == '-';
    blanks();
    int64_t depth = 0, w = 0, h = 0;
    if (!number(depth) || !blanks() || !number(w) || !blanks() || !number(h)) return Status::Broken;
    while (i < d.size() && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r')) ++i;
    if (i >= d.size() || d[i] != '\n') return Status::Broken;
    ph.dataStart = i + 1;
    // Depth is checked after the whole line has parsed, so a readable header with depth 0 or 17 is
    // Unsupported rather than Broken.
    if (depth < 1 || depth > 16) return Status::Unsupported;
    ph.depth = int(depth);
    return CheckSize(w, h, info);
}

Status Jp2Info(const Reader& r, Info& info) {
    // top-level boxes, then the header box's image header
    size_t i = 0, end = r.d.size();
    // depth 0 walks the top-level boxes, depth 1 the boxes inside the header box; the loop ends
    // only through a return.
    for (int depth = 0; depth < 2;) {
        if (!r.Has(i, 8) || i >= end) return Status::Broken;
        uint64_t len = r.Be32(i);
        std::string_view type = r.d.substr(i + 4, 4);
        size_t head = 8;
        // A length of 1 means a 64-bit length follows the type, and 0 means the box runs to the
        // end of its container.
        if (len == 1) {
            if (!r.Has(i, 16)) return Status::Broken;
            len = uint64_t(r.Be32(i + 8)) << 32 | r.Be32(i + 12);
            head = 16;
        } else if (len == 0) {
            len = end - i;
        }
        if (len < head || len > end - i) return Status::Broken;
        if (depth == 0 && type == std::string_view("jp2h")) {
            // Narrowing end to the header box keeps the inner walk from running past it.
            end = i + size_t(len);
            i += head;
            depth = 1;
            continue;
        }
        if (depth == 1 && type == std::string_view("ihdr")) {
            if (!r.Has(i + head, 8)) return Status::Broken;
            // The image header holds height then width, 32 bits each.
            return CheckSize(r.Be32(i + head + 4), r.Be32(i + head), info);
        }
        i += size_t(len);
    }
    return Status::Broken;
}

Status J2kInfo(const Reader& r, Info& info) {
    if (!r.Has(0, 24)) return Status::Broken;
    // The image extends from the offset to the reference grid size: Xsiz 1024 with offset 24 gives
    // width 1000; an offset beyond the size gives a non-positive width, which is Broken.
    int64_t xs = r.Be32(8), ys = r.Be32(12), xo = r.Be32(16), yo = r.Be32(20);
    return CheckSize(xs - xo, ys - yo, info);
}

void PutPixel(RgbaImage& img, size_t idx, int red, int green, int blue, int alpha) {
    // idx counts pixels; each has four bytes in red, green, blue, alpha order, and values are
    // clamped to 0..255.
    uint8_t* p = &img.pixels[idx * 4];
    p[0] = uint8_t(std::clamp(red, 0, 255));
    p[1] = uint8_t(std::clamp(green, 0, 255));
    p[2] = uint8_t(std::clamp(blue, 0, 255));
    p[3] = uint8_t(std::clamp(alpha, 0, 255));
}

// ---- OpenJPEG over a memory buffer -----------------------------------------------------------

struct MemStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

OPJ_SIZE_T MemRead(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    // OpenJPEG takes (OPJ_SIZE_T)-1 as end of stream.
    if (m->pos >= m->size) return OPJ_SIZE_T(-1);
    size_t k = std::min<size_t>(n, m->size - m->pos);
    std::memcpy(buffer, m->data + m->pos, k);
    m->pos += k;
    return k;
}

OPJ_OFF_T MemSkip(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    if (n < 0) {
        // A backward skip past the start is refused; a forward skip stops at the end but still
        // reports the full count.
        if (size_t(-n) > m->pos) return -1;
        m->pos -= size_t(-n);
        return n;
    }
    m->pos = size_t(n) > m->size - m->pos ? m->size : m->pos + size_t(n);
    return n;
}

OPJ_BOOL MemSeek(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    // Absolute seek; positions beyond the data are refused.
    if (n < 0 || size_t(n) > m->size) return OPJ_FALSE;
    m->pos = size_t(n);
    return OPJ_TRUE;
}

// Discards OpenJPEG's messages.
void Quiet(const char*, void*) {}

int To8Bit(int v, int prec, bool sgnd) {
    // Signed samples are shifted up by half the range to become unsigned. Deeper samples drop low
    // bits (12-bit 4095 >> 4 = 255); shallower ones are scaled (4-bit 7 gives 119).
    if (sgnd) v += 1 << (prec - 1);
    if (prec > 8) return v >> (prec - 8);
    if (prec < 8) return prec > 0 ? v * 255 / ((1 << prec) - 1) : 0;
    return v;
}

}  // namespace

Status ReadFileBytes(const CString& path, std::string& out) {
    out.clear();
    // O_NONBLOCK: opening a pipe must not wait for a writer
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Any open failure is reported as NotRegularFile.
    if (fd < 0) return Status::NotRegularFile;
    struct stat st;
    // Directories, devices and pipes are refused here, before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::NotRegularFile;
    }
    // The size is checked before the buffer is allocated.
    if (st.st_size > kMaxFileBytes) {
        ::close(fd);
        return Status::TooLarge;
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        // A read interrupted by a signal is retried; end of file or an error stops the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // A file that shrank while being read yields the bytes that arrived, still with Ok.
    out.resize(got);
    return Status::Ok;
}

Format DetectFormat(std::string_view d, const CString& extension) {
    using namespace std::string_view_literals;
    // Signatures are tested before the extension, so a file's content wins over its name.
    if (StartsWith(d, "\xFF\xD8\xFF"sv)) return Format::Jpeg;
    if (StartsWith(d, "\x89PNG\r\n\x1a\n"sv)) return Format::Png;
    if (StartsWith(d, "GIF87a"sv) || StartsWith(d, "GIF89a"sv)) return Format::Gif;
    if (StartsWith(d, "II*\0"sv) || StartsWith(d, "MM\0*"sv)) return Format::Tiff;
    if (StartsWith(d, "\0\0\0\x0CjP  \r\n\x87\n"sv)) return Format::Jp2;
    if (StartsWith(d, "\xFF\x4F\xFF\x51"sv)) return Format::J2k;
    if (StartsWith(d, "\xD7\xCD\xC6\x9A"sv) || StartsWith(d, "\x01\0\x09\0\0\x03"sv) ||
        StartsWith(d, "\x02\0\x09\0\0\x03"sv))
        return Format::Wmf;
    if (StartsWith(d, "BM"sv)) return Format::Bmp;
    if (StartsWith(d, "PG"sv) && d.size() > 2 && (d[2] == ' ' || d[2] == '\t')) return Format::Pgx;
    // Two zero bytes, type 1 or 2, and a nonzero entry count at bytes 4 and 5.
    if ((StartsWith(d, "\0\0\x01\0"sv) || StartsWith(d, "\0\0\x02\0"sv)) && d.size() >= 6 && (d[4] || d[5]))
        return Format::Ico;
    // All four leading bytes are constrained so that other data beginning with 0x0A is not taken
    // for PCX.
    if (d.size() >= 4 && uint8_t(d[0]) == 0x0A && (d[1] == 0 || (d[1] >= 2 && d[1] <= 5)) && (d[2] == 0 || d[2] == 1) &&
        (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8))
        return Format::Pcx;
    // TGA and WBMP are recognised only by extension, compared in upper case, and only after every
    // signature has failed.
    if (extension == "TGA") return Format::Tga;
    if (extension == "WBMP") return Format::Wbmp;
    return Format::Unknown;
}

Status ReadInfo(std::string_view data, const CString& extension, Info& info) {
    // Info is reset first, so a failed parse leaves no size behind, only the format.
    info = Info();
    info.format = DetectFormat(data, extension);
    Reader r{data};
    size_t dataStart = 0;
    PgxHeader pgx;
    switch (info.format) {
    case Format::Jpeg: return JpegInfo(r, info);
    case Format::Png:
        // The IHDR chunk's width and height follow the signature and chunk header at 16 and 20.
        if (!r.Has(16, 8)) return Status::Broken;
        return CheckSize(r.Be32(16), r.Be32(20), info);
    case Format::Gif: return GifInfo(r, info);
    case Format::Bmp: return BmpInfo(r, info);
    case Format::Tiff: return TiffInfo(r, info);
    case Format::Ico: return IcoInfo(r, info);
    case Format::Pcx:
        if (!r.Has(4, 8)) return Status::Broken;
        // The window's bounds are inclusive, so 0 to 639 gives width 640.
        return CheckSize(int64_t(r.Le16(8)) - r.Le16(4) + 1, int64_t(r.Le16(10)) - r.Le16(6) + 1, info);
    case Format::Tga:
        if (!r.Has(0, 18)) return Status::Broken;
        return CheckSize(r.Le16(12), r.Le16(14), info);
    case Format::Wbmp: return WbmpHeader(r, info, dataStart);
    case Format::Pgx: return PgxParse(r, info, pgx);
    case Format::Jp2: return Jp2Info(r, info);
    case Format::J2k: return J2kInfo(r, info);
    // Metafiles are detected but their size is never read.
    case Format::Wmf: return Status::Unsupported;
    case Format::Unknown: break;
    }
    return Status::Unsupported;
}

Status DecodeWbmp(std::string_view data, RgbaImage& out) {
    out = RgbaImage();
    Reader r{data};
    Info info;
    size_t i = 0;
    Status st = WbmpHeader(r, info, i);
    if (st != Status::Ok) return st;
    // Rows are padded to whole bytes and read high bit first; width 10 takes 2 bytes per row, and
    // a set bit is white.
    size_t rowBytes = (size_t(info.width) + 7) / 8;
    // The whole bitmap must be present before the output is allocated.
    if (!r.Has(i, rowBytes * size_t(info.height))) return Status::Broken;
    out.width = info.width;
    out.height = info.height;
    out.pixels.resize(size_t(info.width) * size_t(info.height) * 4);
    for (int y = 0; y < info.height; ++y) {
        for (int x = 0; x < info.width; ++x) {
            bool white = (r.U8(i + size_t(y) * rowBytes + size_t(x) / 8) >> (7 - x % 8)) & 1;
            int v = white ? 255 : 0;
            PutPixel(out, size_t(y) * size_t(info.width) + size_t(x), v, v, v, 255);
        }
    }
    return Status::Ok;
}

Status DecodePgx(std::string_view data, RgbaImage& out) {
    out = RgbaImage();
    Reader r{data};
    Info info;
    PgxHeader ph;
    Status st = PgxParse(r, info, ph);
    if (st != Status::Ok) return st;
    // Depths above 8 take two bytes per sample in the header's byte order.
    size_t bytes = ph.depth > 8 ? 2 : 1;
    size_t count = size_t(info.width) * size_t(info.height);
    if (!r.Has(ph.dataStart, count * bytes)) return Status::Broken;
    out.width = info.width;
    out.height = info.height;
    out.pixels.resize(count * 4);
    // Bits above the depth are masked off, then a signed sample is sign-extended: depth 12 with
    // raw 0x800 becomes -2048, which To8Bit maps to 0.
    const int mask = (1 << ph.depth) - 1;
    for (size_t k = 0; k < count; ++k) {
        size_t p = ph.dataStart + k * bytes;
        int v = bytes == 1 ? r.U8(p) : int(ph.bigEndian ? r.Be16(p) : r.Le16(p));
        v &= mask;
        if (ph.isSigned && (v & (1 << (ph.depth - 1)))) v -= 1 << ph.depth;  // two's complement
        int g = To8Bit(v, ph.depth, ph.isSigned);
        PutPixel(out, k, g, g, g, 255);
    }
    return Status::Ok;
}

Status DecodeJpeg2000(std::string_view data, RgbaImage& out) {
    out = RgbaImage();
    // Only the signature matters here, so an empty extension is passed.
    Format f = DetectFormat(data, CString());
    if (f != Format::Jp2 && f != Format::J2k) return Status::Unsupported;
    Info info;
    // The header is parsed first so an oversize image is refused before OpenJPEG allocates
    // anything.
    Status st = f == Format::Jp2 ? Jp2Info(Reader{data}, info) : J2kInfo(Reader{data}, info);
    if (st != Status::Ok) return st;

    MemStream mem{reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(f == Format::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_image_t* image = nullptr;
    // Releases whatever was created; it is called on every path out from here on.
    auto cleanup = [&] {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    };
    if (!stream || !codec) {
        cleanup();
        return Status::Broken;
    }
    opj_stream_set_user_data(stream, &mem, nullptr);
    // The stream length lets OpenJPEG know where the data ends.
    opj_stream_set_user_data_length(stream, data.size());
    opj_stream_set_read_function(stream, MemRead);
    opj_stream_set_skip_function(stream, MemSkip);
    opj_stream_set_seek_function(stream, MemSeek);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec, &params) || !opj_read_header(stream, codec, &image) || !image) {
        cleanup();
        return Status::Broken;
    }
    // the code stream's own idea of the size counts as much as the boxes'
    st = CheckSize(int64_t(image->x1) - image->x0, int64_t(image->y1) - image->y0, info);
    // The code stream's size is checked again, and more than 16 components are refused.
    if (st == Status::Ok && image->numcomps > 16) st = Status::Unsupported;
    if (st != Status::Ok) {
        cleanup();
        return st;
    }
    if (!opj_decode(codec, stream, image) || !opj_end_decompress(codec, stream)) {
        cleanup();
        return Status::Broken;
    }
    const opj_image_comp_t* c = image->comps;
    const unsigned nc = image->numcomps;
    if (nc == 0 || !c[0].data || c[0].w == 0 || c[0].h == 0) {
        cleanup();
        return Status::Broken;
    }
    for (unsigned k = 0; k < nc; ++k) {
        // Every component needs data, a size and a precision of 1 to 31 bits before any is
        // sampled.
        if (!c[k].data || c[k].w == 0 || c[k].h == 0 || c[k].prec == 0 || c[k].prec > 31) {
            cleanup();
            return Status::Broken;
        }
    }
    // The first component's size is the output size; the others are scaled to it.
    const int w = int(c[0].w), h = int(c[0].h);
    if (int64_t(w) * h > kMaxPixels) {
        cleanup();
        return Status::TooLarge;
    }
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * size_t(h) * 4);
    // A component may be sub-sampled: it is read at the matching position.
    auto sample = [&](unsigned k, int x, int y) {
        // With w = 100 and a half-width component of 50, x = 99 reads cx = 49.
        size_t cx = size_t(x) * c[k].w / size_t(w), cy = size_t(y) * c[k].h / size_t(h);
        int prec = int(std::min<OPJ_UINT32>(c[k].prec, 16));
        int v = c[k].data[cy * c[k].w + cx];
        // Precision above 16 is shifted down to 16 bits before conversion.
        if (c[k].prec > 16) v >>= int(c[k].prec) - 16;
        return std::clamp(To8Bit(v, prec, c[k].sgnd != 0), 0, 255);
    };
    // Luma and chroma are first converted to 8 bits each, then turned into RGB with chroma centred
    // at 128.
    const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && nc >= 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            size_t idx = size_t(y) * size_t(w) + size_t(x);
            if (nc >= 3) {
                // Three or more components are colour with an optional alpha in the fourth; one or
                // two are grey with an optional alpha in the second.
                int a = nc >= 4 ? sample(3, x, y) : 255;
                int c0 = sample(0, x, y), c1 = sample(1, x, y), c2 = sample(2, x, y);
                if (ycc) {
                    double yy = c0, cb = c1 - 128.0, cr = c2 - 128.0;
                    PutPixel(out, idx, int(yy + 1.402 * cr), int(yy - 0.344136 * cb - 0.714136 * cr),
                             int(yy + 1.772 * cb), a);
                } else {
                    PutPixel(out, idx, c0, c1, c2, a);
                }
            } else {
                int g = sample(0, x, y);
                PutPixel(out, idx, g, g, g, nc == 2 ? sample(1, x, y) : 255);
            }
        }
    }
    cleanup();
    return Status::Ok;
}

bool IsOwnFormat(Format format) {
    // Exactly the formats that DecodeOwnFormat decodes in this file.
    return format == Format::Wbmp || format == Format::Pgx || format == Format::Jp2 || format == Format::J2k;
}

Status DecodeOwnFormat(std::string_view data, Format format, RgbaImage& out) {
    switch (format) {
    case Format::Wbmp: return DecodeWbmp(data, out);
    case Format::Pgx: return DecodePgx(data, out);
    case Format::Jp2:
    case Format::J2k: return DecodeJpeg2000(data, out);
    // Any other format is Unsupported here.
    default: return Status::Unsupported;
    }
}

}  // namespace imagedecode
