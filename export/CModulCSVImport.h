#pragma once
// Reads a CSV file record by record into the column table the caller declares
// (one column per field it wants), lets the user assign the file's columns to
// the fields (the mapping dialog, with the assignment kept in a settings
// section) and hands each value back by field name:
//
//   CModulCSVImport csv;
//   csv.Reset();
//   csv.AddColumn("ID", "", 1); ...                     // every field first
//   if (!csv.OpenImport(path) || !csv.OpenCsvFile(path)) return;   // reported already
//   if (!csv.ImportDialog("csv_etim.ini", "Import", TRUE)) { csv.Close(); return; }
//   for (;;) { csv.ClearValues(); more = csv.ReadRecord(); csv.GetValue("ID", &id, nullptr, ""); ...; if (!more) break; }
//   csv.Close();
//
// A column's position is the file column assigned to it. File columns beyond
// the fields become unnamed columns while reading; they carry the file's
// headings for the mapping dialog and are never saved. The reading rules are
// described in CModulCSVImport.cpp.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CMyFile.h"
#include "export/CsvColumnSet.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CsvColumnMapper;

class CModulCSVImport : public CsvColumnSet {
public:
    // The mapping dialog: the caller hands the function that shows it modally
    // (true for OK); without one the dialog is passed over as if confirmed.
    using DialogRunner = std::function<bool(CsvColumnMapper& mapper)>;
    explicit CModulCSVImport(DialogRunner mappingDialog = DialogRunner()) : m_mappingDialog(std::move(mappingDialog)) {}
    ~CModulCSVImport() = default;

    // Deletes every column and group, options back to quoting on and ';'.
    void Reset();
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
    BOOL ClearValues();
    // The next record into the columns; FALSE with the file's last record
    // (whose values count too).
    BOOL ReadRecord();
    // The value of the selected field `name` (line breaks as CR LF); FALSE when
    // no selected column has the name or value is null. With a change log, a
    // differing value already in *value is logged against the new one.
    BOOL GetValue(const CString& name, CString* value, CString* changeLog, const CString& label);
    // Closes the file, also one not read to its end; FALSE when none was open.
    BOOL Close();

    // How far the file has been read, 0 .. 100.
    int GetPercent() const { return m_file.GetPercent(); }
    // Lines about records the import had to cut (too many columns, a value
    // too long) or a quote left open at the file's end, each beginning with
    // "\r\n"; emptied by OpenCsvFile. Once the file is read (or closed), a
    // last line counts the characters that Windows-1252 cannot hold.
    const CString& GetImportMessages() const { return m_strImportMessages; }

private:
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

    CMyFile m_file;  // the file being read
    CString m_strPath;
    int m_nLine = 0;  // the record's first file line, as the change log names it
    int m_anSeparatorCount[4] = {};
    CString m_strImportMessages;
    DialogRunner m_mappingDialog;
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
};
