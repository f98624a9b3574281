#pragma once
// What the two workbook writers share (export/XlsxWriter.cpp for .xlsx and
// .xlsm, export/XlsWriter.cpp for .xls): sheet names, cut cell texts, fitted
// column widths and private temporary files. A finished workbook reaches its
// target through the platform's safe file (CSafeFile): renamed over a regular
// file, written into a device or pipe.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "export/ExcelWriter.h"
#include "platform/CString.h"

namespace excel {

inline constexpr char kHeaderFontName[] = "Arial";

CString DefaultSheetName();
// Excel refuses []:*?/\ in sheet names and names longer than 31 characters.
CString CleanSheetName(const CString& name);
// At most kExcelMaxCellText characters.
CString CutCellText(const CString& text);

// The folder of private temporary files (TMPDIR, else /tmp).
CString TempFolder();
// A new empty file beside target (see CreateTempBeside), which a writer then
// fills by name.
bool MakeTempBeside(const CString& target, CString& tempPath);
// Removes the file, if any, and forgets its name.
void RemoveQuietly(CString& path) noexcept;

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

std::unique_ptr<ExcelWriter> MakeXlsxWriter(bool macroEnabled);
std::unique_ptr<ExcelWriter> MakeXlsWriter();

}  // namespace excel
