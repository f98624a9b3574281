/*
 * Reads workbooks written by the exporter back into a Book of cells so tests can check values,
 * format codes, bold, vertical centering and column widths. For .xlsx/.xlsm it unzips the
 * content-types, workbook, styles, first worksheet and optional shared-strings parts and parses
 * each with libxml2. Each cell's style index is then resolved through the cellXfs list to a format
 * code, a font's bold flag and an alignment. For .xls, libfreexl supplies the values, then the
 * file is reread as a compound document and the records of its "Workbook" stream add styles and
 * widths to cells libfreexl already reported.
 */
#include "export/ExcelReadBack.h"

#include <freexl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unzip.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace readback {

namespace {

// ---- xlsx ----------------------------------------------------------------------------

bool ReadPart(unzFile zf, const char* name, std::string& out) {
    // The final 1 makes the name lookup case-sensitive; a missing part returns false before
    // anything is opened.
    if (unzLocateFile(zf, name, 1) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
    char buf[65536];
    int n;
    out.clear();
    while ((n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    unzCloseCurrentFile(zf);
    // A negative n is a read error: the call fails, though out keeps whatever was read before it.
    return n == 0;
}

// An absent attribute and an empty one both give "", so callers using atoi on the result read 0
// for either.
std::string Attr(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<char*>(v));
    xmlFree(v);
    return s;
}

bool Is(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Declared here because TextOf needs it; both unnamed namespaces are the same one in this file, so
// this binds to the definition further down.
std::string Utf16ToUtf8(const std::u16string& s);  // below, with the .xls reader

// The UTF-16 unit of an "_xHHHH_" at i (four hex digits of either case), or -1.
long EscapeAt(const std::string& s, size_t i) {
    // Needs seven characters: underscore, 'x', four hex digits, underscore; e.g. "_x0041_" gives
    // 0x41 = 65, while "_X0041_" or "_x00G1_" give -1.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    long code = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        int h = Hex(s[k]);
        if (h < 0) return -1;
        code = code * 16 + h;
    }
    return code;
}

// Cell text as Excel reads it: from left to right, every "_xHHHH_" is the
// UTF-16 unit HHHH (so "_x005F_" is the underscore that keeps a literal
// "_x0041_" from being read as "A").
std::string TextOf(xmlNode* node) {
    xmlChar* v = xmlNodeGetContent(node);
    std::string s(v ? reinterpret_cast<char*>(v) : "");
    xmlFree(v);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        long code = EscapeAt(s, i);
        if (code < 0) {
            out += s[i];
        } else {
            out += Utf16ToUtf8(std::u16string(1, char16_t(code)));
            // Together with the loop's ++i this skips all seven characters, so scanning resumes
            // after the closing underscore: "_x0041_x0042_" becomes "A" followed by the literal
            // "x0042_".
            i += 6;
        }
    }
    return out;
}

template <class F>
void ForEach(xmlNode* parent, const char* name, F f) {
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (Is(n, name)) f(n);
}

xmlNode* Child(xmlNode* parent, const char* name) {
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (Is(n, name)) return n;
    return nullptr;
}

// Only a few built-in ids get their codes; any other id comes back as "builtin:N" so tests can
// still compare it, and id 0 gives "" for General.
std::string BuiltinFormat(int id) {
    switch (id) {
    case 0: return "";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 49: return "@";
    default: return "builtin:" + std::to_string(id);
    }
}

// Uppercase column letters are a base-26 number with A = 1; e.g. "AB12" gives col 28 and row 12,
// returned as {11, 27}. An empty reference gives {-1, -1}.
std::pair<int, int> ParseRef(const std::string& ref) {
    int col = 0;
    size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    int row = std::atoi(ref.c_str() + i);
    return {row - 1, col - 1};
}

}  // namespace

std::string ReadXlsxPart(const std::string& path, const char* part) {
    std::string out;
    if (unzFile zf = unzOpen64(path.c_str())) {
        // The result is ignored: a missing part leaves out empty, a failed read leaves what was
        // read.
        ReadPart(zf, part, out);
        unzClose(zf);
    }
    return out;
}

Book ReadXlsx(const std::string& path) {
    Book book;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf) {
        book.error = "not a zip file";
        return book;
    }
    std::string types, workbook, styles, sheet, shared;
    // The four required parts are read in order and && stops at the first one missing.
    bool ok = ReadPart(zf, "[Content_Types].xml", types) && ReadPart(zf, "xl/workbook.xml", workbook) &&
              ReadPart(zf, "xl/styles.xml", styles) && ReadPart(zf, "xl/worksheets/sheet1.xml", sheet);
    // Shared strings are optional; a sheet with only inline strings has no such part and shared
    // stays empty.
    ReadPart(zf, "xl/sharedStrings.xml", shared);
    unzClose(zf);
    if (!ok) {
        book.error = "missing part";
        return book;
    }
    auto parse = [](const std::string& s) {
        // NONET keeps libxml2 from fetching anything over the network; HUGE lifts its size limits
        // for very long texts.
        return xmlReadMemory(s.data(), int(s.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    };

    xmlDoc* doc = parse(types);
    ForEach(xmlDocGetRootElement(doc), "Override", [&](xmlNode* n) {
        if (Attr(n, "PartName") == "/xl/workbook.xml") book.workbookContentType = Attr(n, "ContentType");
    });
    xmlFreeDoc(doc);

    doc = parse(workbook);
    ForEach(Child(xmlDocGetRootElement(doc), "sheets"), "sheet", [&](xmlNode* n) {
        // Only the first sheet's name is kept, matching the fixed sheet1.xml read below.
        if (book.sheetName.empty()) book.sheetName = Attr(n, "name");
    });
    xmlFreeDoc(doc);

    std::map<int, std::string> numFmts;
    std::vector<bool> fontBold;
    struct Xf {
        std::string fmt;
        int font = 0;
        bool vcenter = false;
    };
    std::vector<Xf> xfs;
    doc = parse(styles);
    xmlNode* root = xmlDocGetRootElement(doc);
    ForEach(Child(root, "numFmts"), "numFmt",
            [&](xmlNode* n) { numFmts[std::atoi(Attr(n, "numFmtId").c_str())] = Attr(n, "formatCode"); });
    // A font's index is its position in this list; any <b> child counts as bold, whatever its
    // attributes.
    ForEach(Child(root, "fonts"), "font", [&](xmlNode* n) { fontBold.push_back(Child(n, "b") != nullptr); });
    ForEach(Child(root, "cellXfs"), "xf", [&](xmlNode* n) {
        Xf xf;
        int id = std::atoi(Attr(n, "numFmtId").c_str());
        // A custom format wins over a built-in code with the same id.
        xf.fmt = numFmts.count(id) ? numFmts[id] : BuiltinFormat(id);
        xf.font = std::atoi(Attr(n, "fontId").c_str());
        if (xmlNode* a = Child(n, "alignment")) xf.vcenter = Attr(a, "vertical") == "center";
        xfs.push_back(xf);
    });
    xmlFreeDoc(doc);

    std::vector<std::string> sst;
    if (!shared.empty()) {
        doc = parse(shared);
        ForEach(xmlDocGetRootElement(doc), "si", [&](xmlNode* n) { sst.push_back(TextOf(n)); });
        xmlFreeDoc(doc);
    }

    doc = parse(sheet);
    root = xmlDocGetRootElement(doc);
    ForEach(Child(root, "cols"), "col", [&](xmlNode* n) {
        int lo = std::atoi(Attr(n, "min").c_str()), hi = std::atoi(Attr(n, "max").c_str());
        // min and max are 1-based and inclusive; e.g. min=2 max=3 width=10 sets widths[1] and
        // widths[2] to 10.
        for (int c = lo; c <= hi; ++c) book.widths[c - 1] = std::atof(Attr(n, "width").c_str());
    });
    ForEach(Child(root, "sheetData"), "row", [&](xmlNode* row) {
        ForEach(row, "c", [&](xmlNode* c) {
            Cell cell;
            auto [r, col] = ParseRef(Attr(c, "r"));
            std::string t = Attr(c, "t");
            // Checked in order: inline string, shared-string index, formula, plain number. A cell
            // with none of these still gets stored, with empty text and number false.
            if (t == "inlineStr") {
                cell.text = TextOf(Child(c, "is"));
            } else if (t == "s") {
                size_t i = size_t(std::atoi(TextOf(Child(c, "v")).c_str()));
                // An index past the table gives empty text instead of failing.
                cell.text = i < sst.size() ? sst[i] : "";
            } else if (t == "str" || Child(c, "f")) {
                cell.text = "FORMULA:" + TextOf(Child(c, "f"));
            } else if (xmlNode* v = Child(c, "v")) {
                cell.number = true;
                cell.text = TextOf(v);
                cell.value = std::strtod(cell.text.c_str(), nullptr);
            }
            std::string s = Attr(c, "s");
            // A cell without an s attribute uses style 0.
            size_t xi = s.empty() ? 0 : size_t(std::atoi(s.c_str()));
            if (xi < xfs.size()) {
                cell.numFmt = xfs[xi].fmt;
                cell.vcenter = xfs[xi].vcenter;
                // A font index outside the fonts list counts as not bold.
                cell.bold = size_t(xfs[xi].font) < fontBold.size() && fontBold[size_t(xfs[xi].font)];
            }
            // rows and cols are one past the largest index seen, not counts of cells.
            book.rows = std::max(book.rows, r + 1);
            book.cols = std::max(book.cols, col + 1);
            book.cells[{r, col}] = cell;
        });
    });
    xmlFreeDoc(doc);
    book.ok = true;
    return book;
}

// ---- xls -----------------------------------------------------------------------------

namespace {

uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}
uint16_t Le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }

// The "Workbook" stream of a compound file with 512-byte sectors (the one our
// writer makes: the FAT sectors listed in the header and DIFAT chain).
std::string WorkbookStream(const std::string& file) {
    if (file.size() < 512) return {};
    // The first 512 bytes are the header, so sector s starts at 512 * (s + 1).
    auto sector = [&](uint32_t s) { return size_t(512) * (s + 1); };
    std::vector<uint32_t> fatSectors;
    uint32_t nFat = Le32(file, 0x2C);
    // The header holds the FAT sector count at 0x2C and up to 109 FAT sector numbers from 0x4C on.
    for (uint32_t i = 0; i < 109 && i < nFat; ++i) fatSectors.push_back(Le32(file, 0x4C + 4 * i));
    uint32_t dif = Le32(file, 0x44);
    // More FAT sector numbers come from chained sectors of 127 entries each, whose last slot names
    // the next one; values from 0xFFFFFFFA up end the chain.
    while (fatSectors.size() < nFat && dif < 0xFFFFFFFA) {
        for (uint32_t k = 0; k < 127 && fatSectors.size() < nFat; ++k)
            fatSectors.push_back(Le32(file, sector(dif) + 4 * k));
        dif = Le32(file, sector(dif) + 4 * 127);
    }
    // Each FAT sector holds 128 entries; e.g. sector 300's successor is slot 44 of fatSectors[2].
    auto next = [&](uint32_t s) { return Le32(file, sector(fatSectors[s / 128]) + 4 * (s % 128)); };
    uint32_t dir = Le32(file, 0x30);
    // Directory entries are 128 bytes; the second entry is taken without checking its name.
    size_t entry = sector(dir) + 128;  // the entry after the root
    // The entry gives the stream's first sector at 0x74 and its byte size at 0x78.
    uint32_t start = Le32(file, entry + 0x74), size = Le32(file, entry + 0x78);
    std::string out;
    for (uint32_t s = start; s < 0xFFFFFFFA && out.size() < size; s = next(s)) out += file.substr(sector(s), 512);
    // The loop copies whole sectors; this trims the last one's padding to the stored size.
    out.resize(size);
    return out;
}

// Each unit becomes one to three bytes; e.g. 0x20AC gives E2 82 AC.
std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ReadUnicode(const std::string& s, size_t at, size_t cch) {
    // Bit 0 of the flag byte picks 16-bit little-endian units; otherwise each byte is taken as a
    // code point 0 to 255. cch counts characters, not bytes.
    bool wide = s[at] & 1;
    std::u16string u;
    for (size_t i = 0; i < cch; ++i)
        u.push_back(wide ? char16_t(Le16(s, at + 1 + 2 * i)) : char16_t(uint8_t(s[at + 1 + i])));
    return Utf16ToUtf8(u);
}

}  // namespace

Book ReadXls(const std::string& path) {
    Book book;
    const void* h = nullptr;
    int rc = freexl_open(path.c_str(), &h);
    if (rc != FREEXL_OK) {
        book.error = "freexl_open failed: " + std::to_string(rc);
        return book;
    }
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name) book.sheetName = name;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        freexl_close(h);
        book.error = "no worksheet";
        return book;
    }
    book.rows = int(rows);
    book.cols = int(cols);
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // Unreadable cells and those of other types are skipped, so At returns nullptr for
            // them.
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
            Cell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.number = true;
                cell.value = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.number = true;
                cell.value = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: cell.text = v.value.text_value; break;
            default: continue;
            }
            book.cells[{int(r), int(c)}] = cell;
        }
    }
    freexl_close(h);

    // formats, fonts and widths from the records
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // A file under 512 bytes gives an empty stream and the record loop below does nothing.
    std::string wb = WorkbookStream(ss.str());
    std::vector<bool> fontBold;
    std::map<int, std::string> formats;
    struct Xf {
        int font, fmt;
        bool vcenter;
    };
    std::vector<Xf> xfs;
    // Each record is a 2-byte type, a 2-byte length and that many data bytes; at then jumps past
    // the data.
    for (size_t at = 0; at + 4 <= wb.size();) {
        uint16_t type = Le16(wb, at), len = Le16(wb, at + 2);
        size_t d = at + 4;
        // A zero type with zero length is padding, so the scan stops there.
        if (type == 0 && len == 0) break;
        switch (type) {
        case 0x0031:
            // A weight of 700 or more at offset 6 marks the font bold.
            fontBold.push_back(Le16(wb, d + 6) >= 700);
            // A false placeholder goes in at index 4, so the fifth font record lands at index 5.
            if (fontBold.size() == 4) fontBold.push_back(false);
            break;
        // Format id, then character count, then the flagged string at offset 4.
        case 0x041E: formats[Le16(wb, d)] = ReadUnicode(wb, d + 4, Le16(wb, d + 2)); break;
        // Font index, format index, and bits 4-6 of byte 6 equal to 1 meaning vertically centered.
        case 0x00E0: xfs.push_back({Le16(wb, d), Le16(wb, d + 2), ((uint8_t(wb[d + 6]) >> 4) & 7) == 1}); break;
        // First column and width in 1/256 characters; e.g. 2560 gives 10.0. Only the first column
        // of the range gets a width.
        case 0x007D: book.widths[Le16(wb, d)] = Le16(wb, d + 4) / 256.0; break;
        case 0x00FD:
        case 0x0203: {
            // Row, column and XF index; styles go only onto cells libfreexl already reported and
            // onto no other record type.
            auto it = book.cells.find({Le16(wb, d), Le16(wb, d + 2)});
            uint16_t xi = Le16(wb, d + 4);
            if (it != book.cells.end() && xi < xfs.size()) {
                int fmt = xfs[xi].fmt;
                it->second.numFmt = formats.count(fmt) ? formats[fmt] : BuiltinFormat(fmt);
                it->second.bold = size_t(xfs[xi].font) < fontBold.size() && fontBold[size_t(xfs[xi].font)];
                it->second.vcenter = xfs[xi].vcenter;
            }
            break;
        }
        default: break;
        }
        at = d + len;
    }
    book.ok = true;
    return book;
}

}  // namespace readback
