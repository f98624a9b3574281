#include "export/ExcelWriter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>
#include <unzip.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/OutputTarget.h"

namespace {

// ---- shared helpers --------------------------------------------------------------

const char kHeaderFontName[] = "Arial";

CString DefaultSheetName() { return "Tabelle1"; }

// Excel refuses []:*?/\ in sheet names and names longer than 31 characters.
CString CleanSheetName(const CString& name) {
    if (name.IsEmpty()) return DefaultSheetName();
    CString out = name.Left(31);
    for (int i = 0; i < out.GetLength(); ++i)
        if (std::strchr("[]:*?/\\", out[i])) out.SetAt(i, '_');
    if (out[0] == '\'') out.SetAt(0, '_');
    return out;
}

// Writes bytes into a device or pipe that an export names as its target.
void WriteInPlace(const CString& target, const void* data, size_t size) {
    CFile out(target.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyNone);
    const char* p = static_cast<const char*>(data);
    while (size) {
        unsigned n = unsigned(std::min<size_t>(size, 1u << 20));
        out.Write(p, n);
        p += n;
        size -= n;
    }
    out.Close();
}

CString TempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? CString(t) : CString("/tmp");
}

// A new empty file beside target (see CreateTempBeside); libxlsxwriter and the
// .xls writer then write it by name.
bool MakeTempBeside(const CString& target, CString& tempPath) {
    int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void RemoveQuietly(CString& path) noexcept {
    if (!path.IsEmpty()) ::unlink(path.c_str());
    path.Empty();
}

void FsyncPath(const CString& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RenameOver(CString& temp, const CString& target) {
    FsyncPath(temp);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int e = errno;
        RemoveQuietly(temp);
        throw CFileException(CFileException::CauseFromErrno(e), e, target);
    }
    temp.Empty();
    SyncFolderOf(target);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Excel reads "_xHHHH_" in the text of a cell as the character HHHH (the form
// in which a workbook stores control characters), so a text that holds such a
// sequence itself would come back changed: "_x0041_" as "A". Excel's own
// escape puts "_x005F" (the underscore) in front of the sequence's first
// underscore, which then ends that escape; a reader resumes right behind it,
// so every underscore that starts a sequence in the text gets one, also where
// sequences overlap. libxlsxwriter (1.1.4) escapes control characters but not
// these, so they are escaped here, once.
bool EscapeLikeAt(std::string_view s, size_t i) {
    return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && IsHexDigit(s[i + 2]) && IsHexDigit(s[i + 3]) &&
           IsHexDigit(s[i + 4]) && IsHexDigit(s[i + 5]) && s[i + 6] == '_';
}

bool HasEscapeLike(std::string_view s) {
    for (size_t at = s.find("_x"); at != std::string_view::npos; at = s.find("_x", at + 1))
        if (EscapeLikeAt(s, at)) return true;
    return false;
}

std::string EscapeEscapeLike(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 12);
    for (size_t i = 0; i < s.size(); ++i) {
        if (EscapeLikeAt(s, i)) out += "_x005F";
        out += s[i];
    }
    return out;
}

CString CutCellText(const CString& text) {
    return text.GetLength() > kExcelMaxCellText ? text.Left(kExcelMaxCellText) : text;
}

// Widths fitted to the content, as Excel's AutoFit does it: the longest line of
// each column in characters, a little more for the bold header, at most 255.
class ColumnWidths {
public:
    void Note(int col, int chars, bool bold) {
        if (col < 0) return;
        if (size_t(col) >= m_width.size()) m_width.resize(size_t(col) + 1, 0.0);
        double w = chars * (bold ? 1.1 : 1.0);
        if (w > m_width[size_t(col)]) m_width[size_t(col)] = w;
    }
    void NoteText(int col, const CString& text, bool bold) { Note(col, LongestLine(text), bold); }
    void NoteNumber(int col, double value, ExcelCellFormat format) {
        char buf[64];
        int n = 0;
        switch (format) {
        case ExcelCellFormat::Decimal:
        case ExcelCellFormat::Currency:
            n = std::snprintf(buf, sizeof buf, "%.2f", value);
            n += n > 6 ? (n - 4) / 3 : 0;  // thousands separators
            if (format == ExcelCellFormat::Currency) n += 2;
            break;
        case ExcelCellFormat::Integer: n = std::snprintf(buf, sizeof buf, "%.0f", value); break;
        default: n = std::snprintf(buf, sizeof buf, "%.10g", value); break;
        }
        Note(col, n, false);
    }
    // Width in characters for every column that has content; 0 for the others.
    double Width(int col) const {
        if (col < 0 || size_t(col) >= m_width.size() || m_width[size_t(col)] <= 0) return 0;
        return std::min(255.0, m_width[size_t(col)] + 1.5);
    }
    int Count() const { return int(m_width.size()); }

private:
    static int LongestLine(const CString& text) {
        std::string_view s = text.view();
        if (s.find_first_of("\r\n") == std::string_view::npos) return int(s.size());
        int best = 0, cur = 0;
        for (char c : s) {
            if (c == '\n' || c == '\r') {
                best = std::max(best, cur);
                cur = 0;
            } else {
                ++cur;
            }
        }
        return std::max(best, cur);
    }
    std::vector<double> m_width;
};

// ---- .xlsx and .xlsm through libxlsxwriter ---------------------------------------------

// libxlsxwriter compresses every part of the package with zlib's default
// level, which costs more time than writing the cells of a big sheet. While one
// of our workbooks is being closed, the parts are compressed with the fastest
// level instead (files grow by about a third). See zipOpenNewFileInZip4_64 below.
bool g_fastZip = false;

class FastZipScope {
public:
    FastZipScope() { g_fastZip = true; }
    ~FastZipScope() { g_fastZip = false; }
};

const char kMainContentType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char kMacroContentType[] = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";

CString LxwError(lxw_error err) { return CString(lxw_strerror(err)); }

// Hands the cells to a second thread that feeds libxlsxwriter, so that the
// export prepares the next rows while the previous ones are formatted and
// written. Between Start and Finish (or Stop) only that thread touches the
// worksheet. A bounded number of batches is in flight, so memory stays flat.
class CellPipe {
public:
    ~CellPipe() { Stop(); }

    void Start(lxw_worksheet* ws) {
        Stop();
        m_ws = ws;
        m_error = LXW_NO_ERROR;
        m_done = m_stop = false;
        m_thread = std::thread([this] { Run(); });
    }

    void Add(lxw_row_t row, lxw_col_t col, lxw_format* fmt, const char* text, size_t len) {
        m_batch.cells.push_back(Cell{row, col, fmt, false, 0, m_batch.texts.size()});
        m_batch.texts.append(text, len);
        m_batch.texts.push_back('\0');
        if (m_batch.cells.size() >= kBatchCells) Hand();
    }
    void AddNumber(lxw_row_t row, lxw_col_t col, lxw_format* fmt, double value) {
        m_batch.cells.push_back(Cell{row, col, fmt, true, value, 0});
        if (m_batch.cells.size() >= kBatchCells) Hand();
    }

    // Writes what is left and waits; the first error libxlsxwriter reported.
    lxw_error Finish() {
        if (!m_thread.joinable()) return m_error;
        Hand();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
        return m_error;
    }

    // Drops whatever is not written yet and waits for the thread.
    void Stop() noexcept {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = m_done = true;
        }
        m_wake.notify_all();
        m_room.notify_all();
        m_thread.join();
        m_queue.clear();
        m_batch.cells.clear();
        m_batch.texts.clear();
    }

private:
    static constexpr size_t kBatchCells = 4096;
    static constexpr size_t kMaxQueued = 8;

    struct Cell {
        lxw_row_t row;
        lxw_col_t col;
        lxw_format* fmt;
        bool number;
        double value;
        size_t text;  // offset of the NUL-terminated UTF-8 text in the batch
    };
    struct Batch {
        std::vector<Cell> cells;
        std::string texts;
    };

    void Hand() {
        if (m_batch.cells.empty()) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < kMaxQueued || m_stop; });
        m_queue.push_back(std::move(m_batch));
        if (!m_spare.empty()) {
            m_batch = std::move(m_spare.back());  // a used batch keeps its capacity
            m_spare.pop_back();
        } else {
            m_batch = Batch();
        }
        lock.unlock();
        m_wake.notify_one();
    }

    void Run() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_stop || m_queue.empty()) return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_room.notify_one();
            for (const Cell& c : batch.cells) {
                if (m_error != LXW_NO_ERROR) break;
                m_error = c.number ? worksheet_write_number(m_ws, c.row, c.col, c.value, c.fmt)
                                   : worksheet_write_string(m_ws, c.row, c.col, batch.texts.data() + c.text, c.fmt);
            }
            batch.cells.clear();
            batch.texts.clear();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_spare.size() < kMaxQueued) m_spare.push_back(std::move(batch));
        }
    }

    lxw_worksheet* m_ws = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_room;
    std::deque<Batch> m_queue;
    std::vector<Batch> m_spare;
    Batch m_batch;
    bool m_done = false, m_stop = false;
    lxw_error m_error = LXW_NO_ERROR;  // written by the thread, read after it ended
};

class XlsxWriter : public ExcelWriter {
public:
    explicit XlsxWriter(bool macroEnabled) : m_bMacro(macroEnabled) {}
    ~XlsxWriter() override { Discard(); }

    int MaxRows() const override { return LXW_ROW_MAX; }
    int MaxColumns() const override { return LXW_COL_MAX; }

    bool Open(const CString& path, const CString& sheetName) override {
        Discard();
        OutputTarget target = ResolveOutputTarget(path);
        if (!target.allowed) return false;
        m_bInPlace = target.inPlace;
        m_strTarget = m_bInPlace ? path : target.path;
        if (!MakeTempBeside(m_bInPlace ? TempFolder() + "/x" : m_strTarget, m_strTemp)) return false;
        m_nLastRow = 0;
        m_widths = ColumnWidths();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_wb = workbook_new_opt(m_strTemp.c_str(), &options);
        if (!m_wb) {
            RemoveQuietly(m_strTemp);
            return false;
        }
        std::string name = cp::AnsiToUtf8(CleanSheetName(sheetName).view());
        m_ws = workbook_add_worksheet(m_wb, name.c_str());
        if (!m_ws) m_ws = workbook_add_worksheet(m_wb, DefaultSheetName().c_str());
        // the rows go to a temporary file first: write it in large blocks
        if (m_ws && m_ws->optimize_tmpfile) {
            m_tmpBuffer.resize(1 << 20);
            std::setvbuf(m_ws->optimize_tmpfile, m_tmpBuffer.data(), _IOFBF, m_tmpBuffer.size());
        }
        m_header = workbook_add_format(m_wb);
        format_set_bold(m_header);
        format_set_align(m_header, LXW_ALIGN_VERTICAL_CENTER);
        for (ExcelCellFormat f : {ExcelCellFormat::Text, ExcelCellFormat::Decimal, ExcelCellFormat::Integer,
                                  ExcelCellFormat::Currency}) {
            lxw_format* fmt = workbook_add_format(m_wb);
            format_set_num_format(fmt, ExcelFormatCode(f));
            m_formats[int(f)] = fmt;
        }
        if (!m_ws) return false;
        m_pipe.Start(m_ws);
        return true;
    }

    void WriteHeaderCell(int row, int col, const CString& text) override { Text(row, col, text, m_header, true); }

    void WriteText(int row, int col, const CString& text, ExcelCellFormat format) override {
        Text(row, col, text, m_formats[int(format)], false);
    }

    void WriteNumber(int row, int col, double value, ExcelCellFormat format) override {
        CheckCell(row, col);
        m_pipe.AddNumber(lxw_row_t(row), lxw_col_t(col), m_formats[int(format)], value);
        m_widths.NoteNumber(col, value, format);
    }

    void Commit() override {
        if (!m_wb) throw CExcelException("FEHLER: Die Exceldatei ist nicht geöffnet."_ansi);
        Check(m_pipe.Finish());
        for (int c = 0; c < m_widths.Count(); ++c) {
            double w = m_widths.Width(c);
            if (w > 0) worksheet_set_column(m_ws, lxw_col_t(c), lxw_col_t(c), w, nullptr);
        }
        lxw_workbook* wb = m_wb;
        m_wb = nullptr;
        lxw_error err;
        int closeErrno = 0;
        {
            FastZipScope fast;
            errno = 0;
            err = workbook_close(wb);
            closeErrno = errno;
        }
        if (err != LXW_NO_ERROR) {
            RemoveQuietly(m_strTemp);
            // a full disk is the disk's fault, not the workbook's
            if (closeErrno == ENOSPC || closeErrno == EDQUOT)
                throw CFileException(CFileException::diskFull, closeErrno, m_strTarget);
            throw CExcelException("FEHLER: Die Exceldatei konnte nicht geschrieben werden ("_ansi + LxwError(err) +
                                  ").");
        }
        if (m_bMacro) MarkMacroEnabled();
        if (m_bInPlace) {
            CFile in(m_strTemp.c_str(), CFile::modeRead);
            std::vector<char> bytes(size_t(in.GetLength()));
            if (!bytes.empty()) in.Read(bytes.data(), unsigned(bytes.size()));
            in.Close();
            RemoveQuietly(m_strTemp);
            WriteInPlace(m_strTarget, bytes.data(), bytes.size());
            return;
        }
        RenameOver(m_strTemp, m_strTarget);
    }

    void Discard() noexcept override {
        m_pipe.Stop();
        if (m_wb) {
            // libxlsxwriter has no way to drop a workbook: write it to the
            // temporary file and remove that.
            workbook_close(m_wb);
            m_wb = nullptr;
        }
        m_ws = nullptr;
        RemoveQuietly(m_strTemp);
        RemoveQuietly(m_strPatched);
    }

private:
    void Text(int row, int col, const CString& text, lxw_format* fmt, bool bold) {
        CheckCell(row, col);
        std::string_view s = text.view();
        if (s.size() > size_t(kExcelMaxCellText)) s = s.substr(0, size_t(kExcelMaxCellText));
        const bool ascii =
            std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (HasEscapeLike(s)) {
            m_utf8 = EscapeEscapeLike(ascii ? std::string(s) : cp::AnsiToUtf8(s));
            m_pipe.Add(lxw_row_t(row), lxw_col_t(col), fmt, m_utf8.data(), m_utf8.size());
        } else if (ascii) {
            m_pipe.Add(lxw_row_t(row), lxw_col_t(col), fmt, s.data(), s.size());  // ASCII is UTF-8 already
        } else {
            m_utf8 = cp::AnsiToUtf8(s);
            m_pipe.Add(lxw_row_t(row), lxw_col_t(col), fmt, m_utf8.data(), m_utf8.size());
        }
        m_widths.NoteText(col, text.GetLength() > kExcelMaxCellText ? CutCellText(text) : text, bold);
    }

    // Rows go in increasing order and cells inside the sheet; the library would
    // refuse others later, when the error could no longer name the cell.
    void CheckCell(int row, int col) {
        if (row < 0 || row >= MaxRows() || col < 0 || col >= MaxColumns() || row < m_nLastRow)
            throw CExcelException("FEHLER: Die Zelle liegt außerhalb der Grenzen einer Excel-Datei."_ansi);
        m_nLastRow = row;
    }

    void Check(lxw_error err) {
        if (err != LXW_NO_ERROR)
            throw CExcelException("FEHLER: Die Exceldatei konnte nicht geschrieben werden ("_ansi + LxwError(err) +
                                  ").");
    }

    // libxlsxwriter names the workbook part with the plain workbook type; Excel
    // opens a .xlsm only when the part carries the macro-enabled type. Copy the
    // package entry by entry (the compressed data as it is) and change that
    // one content type.
    void MarkMacroEnabled() {
        if (!MakeTempBeside(m_bInPlace ? TempFolder() + "/x" : m_strTarget, m_strPatched)) {
            int e = errno;
            RemoveQuietly(m_strTemp);
            throw CFileException(CFileException::CauseFromErrno(e), e, m_strTarget);
        }
        bool ok = CopyPackage(m_strTemp, m_strPatched);
        RemoveQuietly(m_strTemp);
        if (!ok) {
            RemoveQuietly(m_strPatched);
            throw CExcelException("FEHLER: Die Exceldatei konnte nicht geschrieben werden."_ansi);
        }
        m_strTemp = m_strPatched;
        m_strPatched.Empty();
    }

    static bool CopyPackage(const CString& from, const CString& to) {
        unzFile in = unzOpen64(from.c_str());
        if (!in) return false;
        zipFile out = zipOpen64(to.c_str(), APPEND_STATUS_CREATE);
        if (!out) {
            unzClose(in);
            return false;
        }
        bool ok = unzGoToFirstFile(in) == UNZ_OK;
        bool patched = false;
        while (ok) {
            unz_file_info64 info;
            char name[512];
            if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
                ok = false;
                break;
            }
            zip_fileinfo zi{};
            zi.dosDate = info.dosDate;
            zi.internal_fa = info.internal_fa;
            zi.external_fa = info.external_fa;
            int zip64 = info.uncompressed_size >= 0xffffffffULL ? 1 : 0;
            if (std::strcmp(name, "[Content_Types].xml") == 0) {
                std::string xml;
                ok = ReadEntry(in, xml);
                size_t at = ok ? xml.find(kMainContentType) : std::string::npos;
                if (at == std::string::npos) {
                    ok = false;
                    break;
                }
                xml.replace(at, std::strlen(kMainContentType), kMacroContentType);
                ok = zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
                     zipWriteInFileInZip(out, xml.data(), unsigned(xml.size())) == ZIP_OK &&
                     zipCloseFileInZip(out) == ZIP_OK;
                patched = ok;
            } else {
                int method = 0, level = 0;
                ok = unzOpenCurrentFile2(in, &method, &level, 1) == UNZ_OK;
                if (!ok) break;
                ok = zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                             zip64) == ZIP_OK;
                std::vector<char> buf(1 << 16);
                while (ok) {
                    int n = unzReadCurrentFile(in, buf.data(), unsigned(buf.size()));
                    if (n < 0) ok = false;
                    if (n <= 0) break;
                    ok = zipWriteInFileInZip(out, buf.data(), unsigned(n)) == ZIP_OK;
                }
                if (unzCloseCurrentFile(in) != UNZ_OK) ok = false;
                if (zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK) ok = false;
            }
            if (!ok) break;
            int next = unzGoToNextFile(in);
            if (next == UNZ_END_OF_LIST_OF_FILE) break;
            ok = next == UNZ_OK;
        }
        if (zipClose(out, nullptr) != ZIP_OK) ok = false;
        unzClose(in);
        return ok && patched;
    }

    static bool ReadEntry(unzFile in, std::string& data) {
        if (unzOpenCurrentFile(in) != UNZ_OK) return false;
        char buf[8192];
        int n;
        while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) data.append(buf, size_t(n));
        return unzCloseCurrentFile(in) == UNZ_OK && n == 0;
    }

    bool m_bMacro;
    bool m_bInPlace = false;
    CString m_strTarget;
    CString m_strTemp;
    CString m_strPatched;
    lxw_workbook* m_wb = nullptr;
    lxw_worksheet* m_ws = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_formats[5] = {};
    ColumnWidths m_widths;
    std::string m_utf8;
    std::vector<char> m_tmpBuffer;  // stdio buffer of the worksheet's temporary file
    int m_nLastRow = 0;
    CellPipe m_pipe;  // last: stops its thread before the workbook goes
};

// ---- .xls: BIFF8 in a compound file ----------------------------------------------------

class Bytes {
public:
    std::vector<unsigned char>& v;
    explicit Bytes(std::vector<unsigned char>& out) : v(out) {}
    void U8(unsigned x) { v.push_back((unsigned char)(x & 0xFF)); }
    void U16(unsigned x) {
        U8(x);
        U8(x >> 8);
    }
    void U32(uint32_t x) {
        U16(x & 0xFFFF);
        U16(x >> 16);
    }
    void F64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    void Raw(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        v.insert(v.end(), b, b + n);
    }
    void Zeros(size_t n) { v.insert(v.end(), n, 0); }
    void PutU32At(size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + size_t(i)] = (unsigned char)(x >> (8 * i));
    }
};

constexpr size_t kMaxRecordData = 8224;

void Record(std::vector<unsigned char>& out, unsigned type, const std::vector<unsigned char>& data) {
    Bytes b(out);
    b.U16(type);
    b.U16(unsigned(data.size()));
    b.Raw(data.data(), data.size());
}

// Windows-1252 text as UTF-16 code units.
std::u16string Utf16(const CString& text) {
    std::u16string out;
    out.reserve(size_t(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
        out.push_back(char16_t(cp::AnsiToCodePoint(static_cast<unsigned char>(text[i]))));
    return out;
}

bool FitsLatin1(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

// XLUnicodeString body: flags byte and the characters (8-bit when they fit).
void UnicodeChars(Bytes& b, const std::u16string& s) {
    bool wide = !FitsLatin1(s);
    b.U8(wide ? 1 : 0);
    for (char16_t c : s) {
        if (wide)
            b.U16(c);
        else
            b.U8(c);
    }
}

// XF table of the workbook: 15 style XFs, the default cell XF and ours.
enum BiffXf : unsigned {
    kXfDefault = 15,
    kXfHeader = 16,
    kXfText = 17,
    kXfDecimal = 18,
    kXfInteger = 19,
    kXfCurrency = 20,
};
constexpr unsigned kFmtCurrency = 164;

unsigned XfFor(ExcelCellFormat f) {
    switch (f) {
    case ExcelCellFormat::Text: return kXfText;
    case ExcelCellFormat::Decimal: return kXfDecimal;
    case ExcelCellFormat::Integer: return kXfInteger;
    case ExcelCellFormat::Currency: return kXfCurrency;
    default: return kXfDefault;
    }
}

// Buffered writing into a file.
class BufferedOut {
public:
    explicit BufferedOut(CFile& file) : m_file(file) { m_buf.reserve(kSize); }
    void Put(const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n) {
            size_t k = std::min(n, kSize - m_buf.size());
            m_buf.insert(m_buf.end(), p, p + k);
            p += k;
            n -= k;
            if (m_buf.size() == kSize) Flush();
        }
    }
    void Zeros(size_t n) {
        static const char zeros[4096] = {};
        while (n) {
            size_t k = std::min(n, sizeof zeros);
            Put(zeros, k);
            n -= k;
        }
    }
    void U32(uint32_t x) {
        unsigned char b[4] = {(unsigned char)x, (unsigned char)(x >> 8), (unsigned char)(x >> 16),
                              (unsigned char)(x >> 24)};
        Put(b, 4);
    }
    void Flush() {
        if (!m_buf.empty()) m_file.Write(m_buf.data(), unsigned(m_buf.size()));
        m_buf.clear();
    }

private:
    static constexpr size_t kSize = 1 << 20;
    CFile& m_file;
    std::vector<char> m_buf;
};

// A compound file (version 3, 512-byte sectors) holding the one stream
// "Workbook": the header, the stream's sectors, one directory sector, the FAT,
// and DIFAT sectors when the FAT needs more than the 109 places of the header.
// The layout follows from the stream's size alone, so the header goes out
// first and the stream can be written straight behind it.
class CompoundFile {
public:
    explicit CompoundFile(uint32_t streamSize) : m_size(streamSize) {
        m_nStream = (streamSize + kSector - 1) / kSector;
        for (;;) {
            uint32_t total = m_nStream + 1 + m_nFat + m_nDifat;
            uint32_t fat = (total + 127) / 128;
            uint32_t difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
            if (fat == m_nFat && difat == m_nDifat) break;
            m_nFat = fat;
            m_nDifat = difat;
        }
        m_dir = m_nStream;
        m_firstFat = m_nStream + 1;
        m_firstDifat = m_firstFat + m_nFat;
    }

    void WriteHeader(BufferedOut& out) const {
        std::vector<unsigned char> h;
        Bytes b(h);
        static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        b.Raw(kSig, 8);
        b.Zeros(16);
        b.U16(0x003E);
        b.U16(0x0003);
        b.U16(0xFFFE);
        b.U16(9);  // 512-byte sectors
        b.U16(6);  // 64-byte mini sectors
        b.Zeros(6);
        b.U32(0);
        b.U32(m_nFat);
        b.U32(m_dir);
        b.U32(0);
        b.U32(4096);
        b.U32(kEnd);  // no mini FAT
        b.U32(0);
        b.U32(m_nDifat ? m_firstDifat : kEnd);
        b.U32(m_nDifat);
        for (uint32_t i = 0; i < 109; ++i) b.U32(i < m_nFat ? m_firstFat + i : kFree);
        out.Put(h.data(), h.size());
    }

    // After the stream's bytes: the rest of its last sector, the directory,
    // the FAT and the DIFAT.
    void WriteTrailer(BufferedOut& out) const {
        out.Zeros(size_t(m_nStream) * kSector - m_size);
        std::vector<unsigned char> d;
        Bytes b(d);
        auto entry = [&](const char* name, unsigned type, uint32_t child, uint32_t start, uint32_t size) {
            size_t len = std::strlen(name);
            for (size_t i = 0; i < len; ++i) b.U16((unsigned char)name[i]);
            b.Zeros(64 - 2 * len);
            b.U16(len ? unsigned(2 * (len + 1)) : 0);
            b.U8(type);
            b.U8(type ? 1 : 0);  // black
            b.U32(kNoStream);
            b.U32(kNoStream);
            b.U32(child);
            b.Zeros(16 + 4 + 8 + 8);
            b.U32(start);
            b.U32(size);
            b.U32(0);
        };
        entry("Root Entry", 5, 1, kEnd, 0);
        entry("Workbook", 2, kNoStream, 0, m_size);
        entry("", 0, kNoStream, 0, 0);
        entry("", 0, kNoStream, 0, 0);
        out.Put(d.data(), d.size());

        const uint64_t places = uint64_t(m_nFat) * 128;
        for (uint64_t i = 0; i < places; ++i) {
            uint32_t v = kFree;
            if (i < m_nStream)
                v = i + 1 < m_nStream ? uint32_t(i + 1) : kEnd;
            else if (i == m_dir)
                v = kEnd;
            else if (i >= m_firstFat && i < m_firstFat + m_nFat)
                v = kFatSect;
            else if (i >= m_firstDifat && i < m_firstDifat + m_nDifat)
                v = kDifSect;
            out.U32(v);
        }
        for (uint32_t k = 0; k < m_nDifat; ++k) {
            for (uint32_t j = 0; j < 127; ++j) {
                uint32_t idx = 109 + k * 127 + j;
                out.U32(idx < m_nFat ? m_firstFat + idx : kFree);
            }
            out.U32(k + 1 < m_nDifat ? m_firstDifat + k + 1 : kEnd);
        }
    }

private:
    static constexpr uint32_t kSector = 512, kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD,
                              kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
    uint32_t m_size;
    uint32_t m_nStream = 0, m_nFat = 1, m_nDifat = 0;
    uint32_t m_dir = 0, m_firstFat = 0, m_firstDifat = 0;
};

class XlsWriter : public ExcelWriter {
public:
    ~XlsWriter() override { Discard(); }

    int MaxRows() const override { return 65536; }
    int MaxColumns() const override { return 256; }

    bool Open(const CString& path, const CString& sheetName) override {
        Discard();
        m_strSheet = CleanSheetName(sheetName);
        OutputTarget target = ResolveOutputTarget(path);
        if (!target.allowed) return false;
        m_bInPlace = target.inPlace;
        m_strTarget = path;
        CFileException error;
        if (!m_bInPlace && !m_file.OpenFor(target.path.c_str(), &error)) return false;
        // the cell records wait in a temporary file: the string table, written
        // in front of them, is complete only at the end
        m_cellFile = std::tmpfile();
        if (!m_cellFile) {
            m_file.Discard();
            return false;
        }
        m_bOpen = true;
        return true;
    }

    void WriteHeaderCell(int row, int col, const CString& text) override {
        CString cut = CutCellText(text);
        AddCell(row, col, kXfHeader, Cell::Text, 0, Intern(cut));
        m_widths.NoteText(col, cut, true);
    }

    void WriteText(int row, int col, const CString& text, ExcelCellFormat format) override {
        CString cut = CutCellText(text);
        AddCell(row, col, XfFor(format), Cell::Text, 0, Intern(cut));
        m_widths.NoteText(col, cut, false);
    }

    void WriteNumber(int row, int col, double value, ExcelCellFormat format) override {
        AddCell(row, col, XfFor(format), Cell::Number, value, 0);
        m_widths.NoteNumber(col, value, format);
    }

    void Commit() override {
        if (!m_bOpen) throw CExcelException("FEHLER: Die Exceldatei ist nicht geöffnet."_ansi);
        FlushRow();
        FlushCells();
        std::vector<unsigned char> head, tail;
        BuildWorkbookStream(head, tail);
        const uint64_t size = head.size() + m_nCellBytes + tail.size();
        // a stream below 4096 bytes would belong in the mini stream: pad it
        const uint64_t padded = std::max<uint64_t>(size, 4096);
        if (padded > 0xFFFFFFFFull) throw CExcelException("FEHLER: Die Exceldatei wird zu groß."_ansi);

        CFile device;
        if (m_bInPlace) device.Open(m_strTarget.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyNone);
        BufferedOut out(m_bInPlace ? device : static_cast<CFile&>(m_file));
        CompoundFile cf(static_cast<uint32_t>(padded));
        cf.WriteHeader(out);
        out.Put(head.data(), head.size());
        if (m_cellFile) {
            std::rewind(m_cellFile);
            std::vector<char> buf(1 << 16);
            size_t n;
            while ((n = std::fread(buf.data(), 1, buf.size(), m_cellFile)) > 0) out.Put(buf.data(), n);
            if (std::ferror(m_cellFile)) throw CFileException(CFileException::hardIO, errno, m_strTarget);
        }
        out.Put(tail.data(), tail.size());
        out.Zeros(size_t(padded - size));
        cf.WriteTrailer(out);
        out.Flush();
        if (m_bInPlace)
            device.Close();
        else
            m_file.Commit();
        CloseCellFile();
        m_bOpen = false;
    }

    void Discard() noexcept override {
        m_file.Discard();
        CloseCellFile();
        m_bOpen = false;
        m_strings.clear();
        m_index.clear();
        CloseCellFile();
        m_cellBuf.clear();
        m_nCellBytes = 0;
        m_row.clear();
        m_nRefs = 0;
        m_nRow = -1;
        m_nMaxRow = m_nMaxCol = -1;
        m_widths = ColumnWidths();
    }

private:
    struct Cell {
        enum Kind { Text, Number };
        int col;
        unsigned xf;
        Kind kind;
        double number;
        uint32_t sst;
    };

    void AddCell(int row, int col, unsigned xf, Cell::Kind kind, double number, uint32_t sst) {
        if (row < 0 || row >= MaxRows() || col < 0 || col >= MaxColumns())
            throw CExcelException("FEHLER: Die Zelle liegt außerhalb der Grenzen einer Excel-Datei (.xls)."_ansi);
        if (row != m_nRow) {
            FlushRow();
            m_nRow = row;
        }
        m_row.push_back(Cell{col, xf, kind, number, sst});
        m_nMaxRow = std::max(m_nMaxRow, row);
        m_nMaxCol = std::max(m_nMaxCol, col);
    }

    // The cells of one row go out in column order.
    void FlushRow() {
        if (m_row.empty()) return;
        std::stable_sort(m_row.begin(), m_row.end(), [](const Cell& a, const Cell& b) { return a.col < b.col; });
        std::vector<unsigned char> data;
        for (const Cell& c : m_row) {
            data.clear();
            Bytes b(data);
            b.U16(unsigned(m_nRow));
            b.U16(unsigned(c.col));
            b.U16(c.xf);
            if (c.kind == Cell::Text) {
                b.U32(c.sst);
                Record(m_cellBuf, 0x00FD, data);  // LABELSST
            } else {
                b.F64(c.number);
                Record(m_cellBuf, 0x0203, data);  // NUMBER
            }
        }
        m_row.clear();
        if (m_cellBuf.size() >= (1u << 16)) FlushCells();
    }

    void FlushCells() {
        if (m_cellBuf.empty()) return;
        if (!m_cellFile || std::fwrite(m_cellBuf.data(), 1, m_cellBuf.size(), m_cellFile) != m_cellBuf.size())
            throw CFileException(CFileException::diskFull, errno, m_strTarget);
        m_nCellBytes += m_cellBuf.size();
        m_cellBuf.clear();
    }

    void CloseCellFile() noexcept {
        if (m_cellFile) std::fclose(m_cellFile);
        m_cellFile = nullptr;
    }

    uint32_t Intern(const CString& text) {
        ++m_nRefs;
        auto it = m_index.find(text.str());
        if (it != m_index.end()) return it->second;
        uint32_t id = uint32_t(m_strings.size());
        m_strings.push_back(Utf16(text));
        m_index.emplace(text.str(), id);
        return id;
    }

    static std::vector<unsigned char> Bof(unsigned kind) {
        std::vector<unsigned char> d;
        Bytes b(d);
        b.U16(0x0600);  // BIFF8
        b.U16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
        b.U16(0x0DBB);  // build
        b.U16(0x07CC);  // year
        b.U32(0);
        b.U32(0x06);  // lowest version that can read the file
        return d;
    }

    static void Font(std::vector<unsigned char>& out, bool bold) {
        std::vector<unsigned char> d;
        Bytes b(d);
        b.U16(200);  // 10 points in twips
        b.U16(0);
        b.U16(0x7FFF);  // automatic colour
        b.U16(bold ? 700 : 400);
        b.U16(0);
        b.U8(0);
        b.U8(0);
        b.U8(0);
        b.U8(0);
        b.U8(unsigned(std::strlen(kHeaderFontName)));
        UnicodeChars(b, std::u16string(kHeaderFontName, kHeaderFontName + std::strlen(kHeaderFontName)));
        Record(out, 0x0031, d);
    }

    static void Xf(std::vector<unsigned char>& out, unsigned font, unsigned fmt, bool style, unsigned valign,
                   unsigned used) {
        std::vector<unsigned char> d;
        Bytes b(d);
        b.U16(font);
        b.U16(fmt);
        b.U16(style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
        b.U8(valign << 4);               // horizontal general, vertical as given
        b.U8(0);
        b.U8(0);
        b.U8(used << 2);
        b.U32(0);  // no borders
        b.U32(0);
        b.U16(0x40 | (0x41 << 7));  // system window colours for the pattern
        Record(out, 0x00E0, d);
    }

    // The stream in front of the cell records (globals and the sheet's first
    // records) and behind them.
    void BuildWorkbookStream(std::vector<unsigned char>& g, std::vector<unsigned char>& tail) {
        g.clear();
        tail.clear();
        Record(g, 0x0809, Bof(0x0005));
        {
            std::vector<unsigned char> d;
            Bytes(d).U16(1200);  // CODEPAGE: UTF-16
            Record(g, 0x0042, d);
        }
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U16(0x0168);
            b.U16(0x001E);
            b.U16(0x3A00);
            b.U16(0x2300);
            b.U16(0x0038);
            b.U16(0);
            b.U16(0);
            b.U16(1);
            b.U16(0x0258);
            Record(g, 0x003D, d);  // WINDOW1
        }
        for (int i = 0; i < 4; ++i) Font(g, false);
        Font(g, true);  // index 5: Excel skips font index 4
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            std::u16string code;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>("#,##0.00 \"\x80\""); *p; ++p)
                code.push_back(char16_t(cp::AnsiToCodePoint(*p)));
            b.U16(kFmtCurrency);
            b.U16(unsigned(code.size()));
            UnicodeChars(b, code);
            Record(g, 0x041E, d);  // FORMAT
        }
        Xf(g, 0, 0, true, 2, 0);
        for (int i = 1; i < 15; ++i) Xf(g, i <= 2 ? 1 : (i <= 4 ? 2 : 0), 0, true, 2, 0x3D);
        Xf(g, 0, 0, false, 2, 0);            // 15 default
        Xf(g, 5, 0, false, 1, 0x02 | 0x04);  // 16 header: bold, centred vertically
        Xf(g, 0, 49, false, 2, 0x01);        // 17 "@"
        Xf(g, 0, 4, false, 2, 0x01);         // 18 "#,##0.00"
        Xf(g, 0, 1, false, 2, 0x01);         // 19 "0"
        Xf(g, 0, kFmtCurrency, false, 2, 0x01);  // 20 currency
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U16(0x8000);  // built-in style of XF 0
            b.U8(0);        // "Normal"
            b.U8(0xFF);
            Record(g, 0x0293, d);  // STYLE
        }
        size_t sheetOffsetAt;
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U32(0);  // filled in below
            b.U8(0);
            b.U8(0);
            std::u16string name = Utf16(m_strSheet);
            b.U8(unsigned(name.size()));
            UnicodeChars(b, name);
            sheetOffsetAt = g.size() + 4;
            Record(g, 0x0085, d);  // BOUNDSHEET
        }
        WriteSst(g);
        Record(g, 0x000A, {});  // EOF
        Bytes(g).PutU32At(sheetOffsetAt, uint32_t(g.size()));

        std::vector<unsigned char>& s = g;
        Record(s, 0x0809, Bof(0x0010));
        for (int c = 0; c < m_widths.Count(); ++c) {
            double w = m_widths.Width(c);
            if (w <= 0) continue;
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U16(unsigned(c));
            b.U16(unsigned(c));
            b.U16(unsigned(std::lround(w * 256)));
            b.U16(kXfDefault);
            b.U16(0);
            b.U16(0);
            Record(s, 0x007D, d);  // COLINFO
        }
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U32(0);
            b.U32(uint32_t(m_nMaxRow + 1));
            b.U16(0);
            b.U16(unsigned(m_nMaxCol + 1));
            b.U16(0);
            Record(s, 0x0200, d);  // DIMENSIONS
        }
        {
            std::vector<unsigned char> d;
            Bytes b(d);
            b.U16(0x06B6);  // grid lines, headings, zeros, selected sheet
            b.U16(0);
            b.U16(0);
            b.U16(0x40);
            b.U16(0);
            b.U16(0);
            b.U16(0);
            b.U32(0);
            Record(tail, 0x023E, d);  // WINDOW2
        }
        Record(tail, 0x000A, {});  // EOF
    }

    // SST and EXTSST. Strings run on in CONTINUE records; a string's header
    // never splits, and a continued run of characters starts with its flags.
    void WriteSst(std::vector<unsigned char>& g) {
        uint32_t unique = uint32_t(m_strings.size());
        unsigned perBucket = std::max(8u, unique / 128 + 1);
        std::vector<std::pair<uint32_t, unsigned>> buckets;

        std::vector<unsigned char> rec;
        Bytes r(rec);
        r.U32(m_nRefs);
        r.U32(unique);
        unsigned type = 0x00FC;
        auto flush = [&]() {
            Record(g, type, rec);
            rec.clear();
            type = 0x003C;  // CONTINUE
        };
        for (uint32_t i = 0; i < unique; ++i) {
            const std::u16string& s = m_strings[i];
            bool wide = !FitsLatin1(s);
            size_t unit = wide ? 2 : 1;
            if (rec.size() + 3 + (s.empty() ? 0 : unit) > kMaxRecordData) flush();
            if (i % perBucket == 0) buckets.emplace_back(uint32_t(g.size() + 4 + rec.size()), unsigned(4 + rec.size()));
            r.U16(unsigned(s.size()));
            r.U8(wide ? 1 : 0);
            size_t done = 0;
            while (done < s.size()) {
                size_t room = (kMaxRecordData - rec.size()) / unit;
                if (room == 0) {
                    flush();
                    r.U8(wide ? 1 : 0);
                    continue;
                }
                size_t n = std::min(room, s.size() - done);
                for (size_t k = 0; k < n; ++k) {
                    if (wide)
                        r.U16(s[done + k]);
                    else
                        r.U8(s[done + k]);
                }
                done += n;
            }
        }
        flush();

        std::vector<unsigned char> d;
        Bytes b(d);
        b.U16(perBucket);
        for (const auto& [pos, offset] : buckets) {
            b.U32(pos);
            b.U16(offset);
            b.U16(0);
        }
        Record(g, 0x00FF, d);  // EXTSST
    }

    CSafeFile m_file;
    bool m_bOpen = false;
    bool m_bInPlace = false;
    CString m_strTarget;
    CString m_strSheet;
    std::vector<std::u16string> m_strings;
    std::unordered_map<std::string, uint32_t> m_index;
    uint32_t m_nRefs = 0;
    std::FILE* m_cellFile = nullptr;      // the sheet's cell records
    std::vector<unsigned char> m_cellBuf;  // records not yet in the file
    uint64_t m_nCellBytes = 0;
    std::vector<Cell> m_row;
    int m_nRow = -1;
    int m_nMaxRow = -1, m_nMaxCol = -1;
    ColumnWidths m_widths;
};

}  // namespace

// minizip's entry for a new member of a zip file, in front of the library's own
// for libxlsxwriter: the program's symbols come first in the dynamic linker's
// search. It forwards every call unchanged, except that it asks for the fastest
// compression while one of our workbooks is closed. Where libxlsxwriter does not
// reach minizip through the dynamic linker, this is simply not called.
extern "C" int zipOpenNewFileInZip4_64(zipFile file, const char* filename, const zip_fileinfo* zipfi,
                                       const void* extrafield_local, uInt size_extrafield_local,
                                       const void* extrafield_global, uInt size_extrafield_global,
                                       const char* comment, int method, int level, int raw, int windowBits,
                                       int memLevel, int strategy, const char* password, uLong crcForCrypting,
                                       uLong versionMadeBy, uLong flagBase, int zip64) {
    using Fn = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*, uInt, const char*,
                       int, int, int, int, int, int, const char*, uLong, uLong, uLong, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!real) return ZIP_INTERNALERROR;
    if (g_fastZip && method == Z_DEFLATED && !raw) level = Z_BEST_SPEED;
    return real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy, password,
                crcForCrypting, versionMadeBy, flagBase, zip64);
}

CExcelException::CExcelException(const CString& message) : m_strMessage(message) {
    m_what = cp::AnsiToUtf8(message.view());
}

const char* ExcelFormatCode(ExcelCellFormat format) {
    switch (format) {
    case ExcelCellFormat::Text: return "@";
    case ExcelCellFormat::Decimal: return "#,##0.00";
    case ExcelCellFormat::Integer: return "0";
    case ExcelCellFormat::Currency: return "#,##0.00 \"\xE2\x82\xAC\"";
    default: return "";
    }
}

std::unique_ptr<ExcelWriter> ExcelWriter::Create(int fileFormat) {
    switch (fileFormat) {
    case kExcelFormatXlsx: return std::make_unique<XlsxWriter>(false);
    case kExcelFormatXlsm: return std::make_unique<XlsxWriter>(true);
    case kExcelFormatXls: return std::make_unique<XlsWriter>();
    default: return nullptr;
    }
}
