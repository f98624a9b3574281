// The .xlsx and .xlsm writer: libxlsxwriter in constant-memory mode, fed from
// a second thread.

#include <dlfcn.h>
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/ExcelWriterParts.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/OutputTarget.h"

namespace excel {
namespace {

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
        m_strPath = path;
        m_strTarget = m_bInPlace ? path : target.path;
        // libxlsxwriter writes the workbook by name: straight into the safe
        // file's temporary file beside the target, or into a file of its own
        // when the package is still to be patched (.xlsm) or goes into a
        // device or pipe, which is opened only when the workbook is complete
        if (!m_bInPlace && !m_out.OpenFor(path.c_str())) return false;
        if ((m_bInPlace || m_bMacro) && !MakeTempBeside(m_bInPlace ? TempFolder() + "/x" : m_strTarget, m_strWork)) {
            m_out.Discard();
            return false;
        }
        m_nLastRow = 0;
        m_widths = ColumnWidths();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_wb = workbook_new_opt(WorkbookFile().c_str(), &options);
        if (!m_wb) {
            RemoveQuietly(m_strWork);
            m_out.Discard();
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
        for (ExcelCellFormat f :
             {ExcelCellFormat::Text, ExcelCellFormat::Decimal, ExcelCellFormat::Integer, ExcelCellFormat::Currency}) {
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
            RemoveQuietly(m_strWork);
            m_out.Discard();
            // a full disk is the disk's fault, not the workbook's
            if (closeErrno == ENOSPC || closeErrno == EDQUOT)
                throw CFileException(CFileException::diskFull, closeErrno, m_strTarget);
            throw CExcelException("FEHLER: Die Exceldatei konnte nicht geschrieben werden ("_ansi + LxwError(err) +
                                  ").");
        }
        if (m_bMacro) MarkMacroEnabled();
        if (m_bInPlace) CopyIntoDevice();
        m_out.Commit();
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
        RemoveQuietly(m_strWork);
        m_out.Discard();
    }

private:
    void Text(int row, int col, const CString& text, lxw_format* fmt, bool bold) {
        CheckCell(row, col);
        std::string_view s = text.view();
        if (s.size() > size_t(kExcelMaxCellText)) s = s.substr(0, size_t(kExcelMaxCellText));
        const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

    // The file libxlsxwriter writes.
    const CString& WorkbookFile() const { return m_strWork.IsEmpty() ? m_out.GetTempPath() : m_strWork; }

    // libxlsxwriter names the workbook part with the plain workbook type; Excel
    // opens a .xlsm only when the part carries the macro-enabled type. Copy the
    // package entry by entry (the compressed data as it is) and change that
    // one content type: into the safe file's temporary file, or for a device
    // into another file of our own.
    void MarkMacroEnabled() {
        CString patched;
        if (m_bInPlace) {
            if (!MakeTempBeside(TempFolder() + "/x", patched)) {
                int e = errno;
                RemoveQuietly(m_strWork);
                throw CFileException(CFileException::CauseFromErrno(e), e, m_strTarget);
            }
        } else {
            patched = m_out.GetTempPath();
        }
        bool ok = CopyPackage(m_strWork, patched);
        RemoveQuietly(m_strWork);
        if (!ok) {
            if (m_bInPlace) RemoveQuietly(patched);
            m_out.Discard();
            throw CExcelException("FEHLER: Die Exceldatei konnte nicht geschrieben werden."_ansi);
        }
        if (m_bInPlace) m_strWork = patched;
    }

    // A device or pipe gets the finished workbook's bytes.
    void CopyIntoDevice() {
        CFileException error;
        if (!m_out.OpenFor(m_strPath.c_str(), &error)) {
            RemoveQuietly(m_strWork);
            throw CFileException(error.m_cause, error.m_lOsError, m_strTarget);
        }
        try {
            CFile in(m_strWork.c_str(), CFile::modeRead);
            std::vector<char> buf(1 << 20);
            while (unsigned n = in.Read(buf.data(), unsigned(buf.size()))) m_out.Write(buf.data(), n);
            in.Close();
        } catch (...) {
            RemoveQuietly(m_strWork);
            m_out.Discard();
            throw;
        }
        RemoveQuietly(m_strWork);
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
    CString m_strPath;    // as the caller named it
    CString m_strTarget;  // the file replaced, or the device, for messages
    CSafeFile m_out;      // the target, replaced or written in place on Commit
    CString m_strWork;    // libxlsxwriter's own file, when it does not write into m_out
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

}  // namespace

std::unique_ptr<ExcelWriter> MakeXlsxWriter(bool macroEnabled) { return std::make_unique<XlsxWriter>(macroEnabled); }

}  // namespace excel

// minizip's entry for a new member of a zip file, in front of the library's own
// for libxlsxwriter: the program's symbols come first in the dynamic linker's
// search. It forwards every call unchanged, except that it asks for the fastest
// compression while one of our workbooks is closed. Where libxlsxwriter does not
// reach minizip through the dynamic linker, this is simply not called.
extern "C" int zipOpenNewFileInZip4_64(zipFile file, const char* filename, const zip_fileinfo* zipfi,
                                       const void* extrafield_local, uInt size_extrafield_local,
                                       const void* extrafield_global, uInt size_extrafield_global, const char* comment,
                                       int method, int level, int raw, int windowBits, int memLevel, int strategy,
                                       const char* password, uLong crcForCrypting, uLong versionMadeBy, uLong flagBase,
                                       int zip64) {
    using Fn = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*, uInt, const char*,
                       int, int, int, int, int, int, const char*, uLong, uLong, uLong, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!real) return ZIP_INTERNALERROR;
    if (excel::g_fastZip && method == Z_DEFLATED && !raw) level = Z_BEST_SPEED;
    return real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy, password,
                crcForCrypting, versionMadeBy, flagBase, zip64);
}
