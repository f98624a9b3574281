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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/CMyFile.h"
#include "base/CTool.h"
#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

class ExcelWriter;
class CsvColumnChooser;
class CsvColumnMapper;

// One column (also used for a column group, of which only name and selected count).
struct CsvColumn {
    CString m_strName;    // key of SetValue and of the profile keys
    CString m_strTitle;   // header text; starts as the name; profile key "Name: "
    int m_bSelected = 1;  // 1: written, 0: skipped
    int m_nPosition = 0;  // output position, 0 = first
    CString m_strValue;   // value of the current record, converted for the file
    CString m_strFixed;   // "Wert: " key: replaces every value set; "#n": the value of column n
    CString m_strType;    // "FLOAT", "CURRENCY", "INTEGER", "VARCHAR...", "LONGCHAR" or empty (Excel formats)
};

using CsvColumnTable = std::vector<std::unique_ptr<CsvColumn>>;

// The options of a CSV file, as the engine, its column dialog (CsvColumnChooser)
// and its import mapping (CsvColumnMapper) share them and settings and profile
// files keep them.
struct CsvOptions {
    bool quote = true;          // values in double quotes
    int separator = 0;          // ';', ',', TAB or '|' (0 .. 3); reading a file: -1, none of the four
    bool noWrap = false;        // line breaks inside a value become the soft return
    int softReturn = 10;        // the character that stands for such a line break (1 .. 255)
    bool oem = false;           // the OEM code page (cp850) instead of Windows-1252
    bool decimalPoint = false;  // '.' instead of ',' in numbers
    bool noHeader = false;      // no heading line
};

class CIniEx;
// The options in a profile file (*.prf), section "csv_out" or "csv_in":
// separator, quoting, OEM and no heading line; an export profile (withExport)
// also keeps the line-break and decimal-point switches. Keys the file lacks
// read as 0; the separator is taken as stored (the caller checks its range).
void WriteCsvProfileOptions(CIniEx& ini, const char* section, const CsvOptions& options, bool withExport);
void ReadCsvProfileOptions(const CIniEx& ini, const char* section, CsvOptions& options, bool withExport);

constexpr int kMaxCsvColumns = 10000;
// Values longer than this are cut (Excel takes 32,767 characters in a cell).
constexpr int kCsvCutThreshold = 32760;
constexpr int kCsvCutLength = 32700;

// The column order of the position walk: an expected position runs from 0;
// each pass looks at the columns in table order and visits the one holding the
// expected position, which then moves on. Table indices in visiting order; a
// column behind a gap, with a negative position or sharing a position with a
// column visited before is not visited.
std::vector<int> CsvVisitOrder(const CsvColumnTable& columns);
// Positions 0 .. count-1 in the walk's order; the columns the walk leaves out
// follow in the order of their stored positions (negative ones last).
void RenumberCsvColumns(CsvColumnTable& columns);

class CModulCSV {
public:
    CModulCSV();
    ~CModulCSV();
    CModulCSV(const CModulCSV&) = delete;
    CModulCSV& operator=(const CModulCSV&) = delete;

    // Deletes every column and group, options back to quoting on and ';'.
    void Reset();
    // FALSE when kMaxCsvColumns columns exist already.
    BOOL AddColumn(const CString& name, const CString& type, int selected);
    BOOL ClearValues();
    // Loads the section's profile, runs the column dialog when show is set
    // (FALSE when the user cancels it) and saves the choices back.
    BOOL ExportDialog(const CString& settingsFile, const CString& section, BOOL show, const CString& sheetName);
    // FALSE (after telling the user) when the target cannot be written.
    BOOL OpenExport(const CString& path, BOOL append);
    BOOL WriteHeader();
    // FALSE in CSV mode when no column has the name; the value is then dropped.
    BOOL SetValue(const CString& name, const CString& value, BOOL numeric, BOOL quote);
    // The same for the column with that table index (and, in Excel mode, the
    // later columns of its name), for callers that looked the name up once.
    BOOL SetValueAt(int column, const CString& value, BOOL numeric, BOOL quote);
    // Table index of the first column with that name; -1 when there is none.
    int FindColumn(const CString& name) const;
    // FALSE when the record could not be taken (an Excel sheet is full; the
    // user has been told and the export should stop).
    BOOL WriteRecord();
    // Puts the file in place. FALSE when an earlier failure left nothing to
    // write; file errors throw (CFileException, CExcelException).
    BOOL Close();
    BOOL LoadProfile(const CString& settingsFile, const CString& section);
    BOOL SaveProfile(const CString& settingsFile, const CString& section);

    // The column dialog. The GUI installs the function that shows it modally
    // (true for OK); without one the dialog is passed over as if confirmed.
    using DialogRunner = std::function<bool(CsvColumnChooser& chooser)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

    // ---- reading a CSV file (export/CModulCSVImport.cpp) ----------------------------------
    // Each column is a field to read; its position is the file column assigned
    // to it. Calling order: AddColumn per field, OpenImport, OpenCsvFile,
    // ImportDialog (end when FALSE), then ClearValues, more = ReadRecord,
    // GetValue per field, until more is FALSE (that last record counts too);
    // Close. Lines end at CR LF or LF (at CR and LF in a file with a CR, no
    // CR LF and no LF outside quotes); each line is converted to Windows-1252
    // from the OEM code page or from UTF-8 when it is written so.
    //
    // Guesses the separator from the first line (-1: none of the four) and
    // sets the identity assignment; the file is closed again. FALSE (after
    // telling the user) when the file cannot be read.
    BOOL OpenImport(const CString& path);
    // Opens the file for reading from its start; FALSE after telling the user
    // when it cannot be opened or is a UTF-16 file.
    BOOL OpenCsvFile(const CString& path);
    // Reads the heading line, loads the section's assignment, runs the mapping
    // dialog when show is set (FALSE when the user cancels it) and saves the
    // assignment back.
    BOOL ImportDialog(const CString& settingsFile, const CString& section, BOOL show);
    // The next record into the columns; FALSE with the file's last record.
    BOOL ReadRecord();
    // The value of the selected field `name` (line breaks as CR LF); FALSE when
    // no selected column has the name or value is null. With a change log, a
    // differing value already in *value is logged against the new one.
    BOOL GetValue(const CString& name, CString* value, CString* changeLog, const CString& label);

    // A path as messages show it: paths are native bytes (UTF-8 as a rule),
    // messages Windows-1252.
    static CString PathForMessage(const CString& path);

    // The mapping dialog, installed by the GUI like the column dialog.
    using ImportDialogRunner = std::function<bool(CsvColumnMapper& mapper)>;
    static ImportDialogRunner SetImportDialogRunner(ImportDialogRunner runner);

    // Lines about records the import had to cut (too many columns, a value
    // too long) or a quote left open at the file's end, each beginning with
    // "\r\n"; emptied by OpenCsvFile. Once the file is read (or closed), a
    // last line counts the characters that Windows-1252 cannot hold.
    CString m_strImportMessages;

    int GetColumnCount() const { return int(m_columns.size()); }
    CsvColumn* GetColumn(int i) { return i >= 0 && i < int(m_columns.size()) ? m_columns[size_t(i)].get() : nullptr; }
    int GetExcelFormat() const { return m_nExcelFormat; }
    // Cells written into the workbook by this export (header included).
    int64_t GetExcelCellCount() const { return m_nExcelCells; }

    CsvColumnTable m_columns;
    CsvColumnTable m_groups;  // column groups (types); no export adds any
    CMyFile m_file;           // the file being read (CSV import)
    int m_nLine = 0;
    CString m_strPath;

    CsvOptions m_options;
    CString m_separators[4];
    CString m_substitutes[4];
    int m_anSeparatorCount[4] = {};
    CString m_strImportProfile;
    CString m_strExportProfile;

    int m_nExcelFormat = 0;  // 0 CSV; 56 .xls, 51 .xlsx, 52 .xlsm
    CString m_strSheetName;
    int m_nExcelRow = 1;  // next worksheet row, counted from 1

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    int Separator() const { return m_options.separator >= 0 && m_options.separator <= 3 ? m_options.separator : 0; }
    void ConvertValueInto(const CString& raw, BOOL numeric, BOOL quote, CString& out) const;
    CString ConvertTitle(const CString& title) const;
    void EndLine(size_t start);
    void FlushOutput();
    bool OpenCsvOutput(const CString& path, BOOL append);
    void ExcelWriteRow(int row, bool header);
    // LoadProfile without the final renumbering (the import checks the
    // stored positions against the file's columns instead).
    void LoadProfileKeys(const CString& settingsFile, const CString& section);

    // import
    enum class LineCode { Plain, Oem, Utf8 };
    struct RecordState;
    // high: where the line's first byte above 127 stands (its size when none)
    LineCode CodeOfLine(std::string_view line, size_t high, bool firstOfRecord, LineCode recordCode);
    std::string_view ConvertLine(std::string_view part, LineCode code, bool complete);
    void ParseText(std::string_view text, RecordState& st);
    void AppendToField(std::string_view text, RecordState& st);
    void FlushPending(RecordState& st);
    void StoreField(RecordState& st);
    [[gnu::noinline]] bool AddFileColumn(int k, RecordState& st);
    void ImportMessage(const CString& text);
    // count characters of the line being read became '?': they are counted,
    // and the first one's line is noted.
    void NoteReplaced(size_t count);
    // The message line that counts them, once per file.
    void TellReplaced();
    [[gnu::noinline]] BOOL GetValueOfAll(int first, const CString& name, CString* value, CString* changeLog,
                                         const CString& label);
    // The columns of the file read before: the next file starts from its own headings.
    void DropFileColumns();
    bool m_bReading = false;              // m_file is open for the import
    int m_nFirstFileColumn = -1;          // the first column added for a surplus file column, -1: none
    int m_nRecordColumns = 0;             // file columns of the record read last
    bool m_bFileStart = false;            // the next line read is the file's first
    bool m_bUtf8File = false;             // the file began with a UTF-8 byte-order mark
    int m_nFileLine = 0;                  // lines read from the file
    size_t m_nReplaced = 0;               // characters of the file that became '?'
    int m_nFirstReplacedLine = 0;         // the file line of the first of them
    bool m_bReplacedTold = false;         // their line is in m_strImportMessages
    std::string m_field;                  // the value being read
    std::string m_converted;              // room for a line converted to Windows-1252
    std::string m_carry;                  // the unfinished UTF-8 character at the end of a line part
    std::vector<int> m_positionHead;      // per file column the first column reading it, -1: none
    std::vector<int> m_positionNext;      // the next column reading the same file column
    std::vector<int> m_positionsMapped;   // the columns' positions the two above were made from
    std::vector<CString> m_parkedValues;  // per column the buffer ClearValues took away while reading

    std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_byName;  // first column of a name
    std::vector<int> m_nextSameName;  // next column with the same name, -1 at the end
    std::vector<int> m_order;         // visiting order, fixed when the export opens
    std::string m_output;             // CSV lines not yet handed to the file
    bool m_bFileOpen = false;
    bool m_bAppend = false;
    CSafeFile m_outReplace;  // a new file, put in place by Close
    CFile m_outAppend;       // lines added to an existing file
    std::unique_ptr<ExcelWriter> m_excel;
    bool m_bExcelFull = false;  // the sheet ran out of rows; nothing will be written
    int64_t m_nExcelCells = 0;
};
