#pragma once
// Writes one worksheet as an Excel workbook: .xlsx and .xlsm through
// libxlsxwriter in constant-memory mode, .xls through a small BIFF8 writer of
// our own. The CSV/Excel engine (CModulCSV) drives it cell by cell.
//
// Every writer works on a temporary file beside the target and renames it over
// the target only in Commit(), so a failed or abandoned export never destroys
// an existing file. Cells are written row by row with rows in increasing order
// (the header row first); column widths are fitted to the longest text of each
// column when the workbook is committed.

#include <memory>

#include "platform/CString.h"
#include "platform/Exceptions.h"

// Format numbers of the files, as Excel's SaveAs names them.
constexpr int kExcelFormatXls = 56;
constexpr int kExcelFormatXlsx = 51;
constexpr int kExcelFormatXlsm = 52;

// The number formats a cell can carry, written in the files' invariant syntax.
enum class ExcelCellFormat {
    General,   // no format
    Text,      // "@"
    Decimal,   // "#,##0.00"
    Integer,   // "0"
    Currency,  // "#,##0.00 €"
};

// The format code stored in the file for a format ("" for General), UTF-8.
const char* ExcelFormatCode(ExcelCellFormat format);

// The longest text a cell takes (Excel's limit, in characters).
constexpr int kExcelMaxCellText = 32767;

// A workbook that could not be written; the message is German, Windows-1252.
class CExcelException : public CException {
public:
    explicit CExcelException(const CString& message);
    CString GetErrorMessage() const override { return m_strMessage; }

private:
    CString m_strMessage;
};

class ExcelWriter {
public:
    // The writer for a format number (kExcelFormat*); nullptr for any other.
    static std::unique_ptr<ExcelWriter> Create(int fileFormat);

    virtual ~ExcelWriter() = default;

    virtual int MaxRows() const = 0;
    virtual int MaxColumns() const = 0;

    // Creates the temporary file beside path; false when the folder does not
    // take it (the target then stays untouched). An empty sheet name gives
    // "Tabelle1"; characters Excel refuses in sheet names become '_'.
    virtual bool Open(const CString& path, const CString& sheetName) = 0;

    // The header cells: bold and vertically centred.
    virtual void WriteHeaderCell(int row, int col, const CString& text) = 0;
    // A text cell (never read as a formula) and a number cell with a format.
    // Texts longer than kExcelMaxCellText are cut to it.
    virtual void WriteText(int row, int col, const CString& text, ExcelCellFormat format) = 0;
    virtual void WriteNumber(int row, int col, double value, ExcelCellFormat format) = 0;

    // Writes the workbook and puts it in place of the target. Throws
    // CExcelException or CFileException; the target is then unchanged.
    virtual void Commit() = 0;
    // Drops the workbook and its temporary files; the target stays as it was.
    virtual void Discard() noexcept = 0;
};
