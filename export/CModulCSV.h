#pragma once
// The engine behind every table-shaped file the program writes: an export
// declares its columns by name, lets the user pick, order and rename them (the
// column dialog, with the choices kept per export in a "csv.ini" section),
// opens the target and then feeds it record after record:
//
//   CModulCSV csv;
//   csv.Reset();
//   csv.AddColumn("Artikelnummer", "", 1); ...          // every column first
//   if (!csv.ExportDialog("csv.ini", section, TRUE, "")) return;   // cancelled
//   if (!csv.OpenExport(path, FALSE)) return;           // reported already
//   csv.WriteHeader();
//   for (...) { csv.ClearValues(); csv.SetValue(name, value, FALSE, FALSE); ...; csv.WriteRecord(); }
//   csv.Close();
//
// The engine decides everything about the file: CSV text (separators, quoting,
// line breaks inside values, the OEM code page, the header row) or an Excel
// workbook, chosen by the target's extension (.xls, .xlsx, .xlsm; the case of
// the letters does not matter). The target is written to a temporary file and
// put in place only by Close, so a failed export leaves an existing file alone.
//
// Columns are written in the order of their positions. After every profile
// load the positions are renumbered 0 .. count-1 (columns the stored positions
// leave out go last), so no column can drop out of every export unseen.
// Reading a CSV file is CModulCSVImport's; both share the column table and
// the settings section (CsvColumnSet).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/CsvColumnSet.h"
#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

class ExcelWriter;
class CsvColumnChooser;

class CModulCSV : public CsvColumnSet {
public:
    // The column dialog: the caller hands the function that shows it modally
    // (true for OK); without one the dialog is passed over as if confirmed.
    using DialogRunner = std::function<bool(CsvColumnChooser& chooser)>;
    explicit CModulCSV(DialogRunner columnDialog = DialogRunner());
    ~CModulCSV();

    // Deletes every column and group, options back to quoting on and ';'.
    void Reset();
    BOOL ClearValues();
    // Loads the section's profile, runs the column dialog when show is set
    // (FALSE when the user cancels it) and saves the choices back. Columns
    // that AddColumn refused are first reported to the user (E:609).
    BOOL ExportDialog(const CString& settingsFile, const CString& section, BOOL show, const CString& sheetName);
    // FALSE (after telling the user) when the target cannot be written.
    BOOL OpenExport(const CString& path, BOOL append);
    BOOL WriteHeader();
    // FALSE in CSV mode when no column has the name; the value is then dropped.
    BOOL SetValue(const CString& name, const CString& value, BOOL numeric, BOOL quote);
    // The same for the column with that table index (and, in Excel mode, the
    // later columns of its name), for callers that looked the name up once.
    BOOL SetValueAt(int column, const CString& value, BOOL numeric, BOOL quote);
    // FALSE when the record could not be taken (an Excel sheet is full; the
    // user has been told and the export should stop).
    BOOL WriteRecord();
    // Puts the file in place. FALSE when an earlier failure left nothing to
    // write; file errors throw (CFileException, CExcelException).
    BOOL Close();

    int GetExcelFormat() const { return m_nExcelFormat; }
    // Cells written into the workbook by this export (header included).
    int64_t GetExcelCellCount() const { return m_nExcelCells; }

private:
    int Separator() const {
        const int s = GetOptions().separator;
        return s >= 0 && s <= 3 ? s : 0;
    }
    void ConvertValueInto(const CString& raw, BOOL numeric, BOOL quote, CString& out) const;
    CString ConvertTitle(const CString& title) const;
    // The heading line or the current record as one CSV line.
    void CsvWriteLine(bool header);
    void EndLine(size_t start);
    void FlushOutput();
    bool OpenCsvOutput(const CString& path, BOOL append);
    void ExcelWriteRow(int row, bool header);

    CString m_strPath;       // the target
    std::vector<int> m_order;  // visiting order, fixed when the export opens
    std::string m_output;      // CSV lines not yet handed to the file
    bool m_bFileOpen = false;
    bool m_bAppend = false;
    CSafeFile m_outReplace;  // a new file, put in place by Close
    CFile m_outAppend;       // lines added to an existing file
    int m_nExcelFormat = 0;  // 0 CSV; 56 .xls, 51 .xlsx, 52 .xlsm
    CString m_strSheetName;
    int m_nExcelRow = 1;  // next worksheet row, counted from 1
    std::unique_ptr<ExcelWriter> m_excel;
    bool m_bExcelFull = false;  // the sheet ran out of rows; nothing will be written
    int64_t m_nExcelCells = 0;
    DialogRunner m_columnDialog;
};
