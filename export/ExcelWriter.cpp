/*
 * Holds the helpers shared by the two workbook writers and the factory that picks a writer by
 * Excel's format number: sheet-name cleaning, cell-text cutting, the temporary folder and the
 * empty temporary file beside the target. It also holds the exception's UTF-8 text and the
 * number-format codes. Create gives the xlsx writer for 51 (macro flag false) and 52 (true), the
 * xls writer for 56, and nullptr for any other number.
 */
#include "export/ExcelWriter.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "export/ExcelWriterParts.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"

namespace excel {

CString DefaultSheetName() { return "Tabelle1"; }

// The name is cut to 31 characters first, so only kept characters are replaced; "Q1/Q2" becomes
// "Q1_Q2".
CString CleanSheetName(const CString& name) {
    if (name.IsEmpty()) return DefaultSheetName();
    CString out = name.Left(31);
    for (int i = 0; i < out.GetLength(); ++i)
        if (std::strchr("[]:*?/\\", out[i])) out.SetAt(i, '_');
    // out cannot be empty here because an empty name has already returned the default.
    if (out[0] == '\'') out.SetAt(0, '_');
    return out;
}

CString CutCellText(const CString& text) {
    return text.GetLength() > kExcelMaxCellText ? text.Left(kExcelMaxCellText) : text;
}

CString TempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? CString(t) : CString("/tmp");
}

// The descriptor only proves that the file was created; it is closed so that the writer can reopen
// the file by name.
bool MakeTempBeside(const CString& target, CString& tempPath) {
    int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Clearing the name makes a second call do nothing.
void RemoveQuietly(CString& path) noexcept {
    if (!path.IsEmpty()) ::unlink(path.c_str());
    path.Empty();
}

}  // namespace excel

CExcelException::CExcelException(const CString& message) : m_strMessage(message) {
    // what() needs UTF-8, while GetErrorMessage keeps the Windows-1252 text for the program's own
    // dialogs.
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
    case kExcelFormatXlsx: return excel::MakeXlsxWriter(false);
    case kExcelFormatXlsm: return excel::MakeXlsxWriter(true);
    case kExcelFormatXls: return excel::MakeXlsWriter();
    default: return nullptr;
    }
}
