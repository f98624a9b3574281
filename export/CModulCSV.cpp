/*
 * Turns column values into one CSV line or one workbook row per record. OpenExport picks the
 * format from the path's last four characters and opens either a buffered CSV output (appended, or
 * replaced through a temporary file) or an ExcelWriter. After that come WriteHeader, then SetValue
 * or SetValueAt for each record's columns with WriteRecord to write them, and Close last, which
 * writes out or commits the target. ExportDialog loads the column profile, lets the column dialog
 * change the options and saves them back. m_nExcelFormat, m_order and the output buffer m_output
 * carry the state between these calls.
 */
#include "export/CModulCSV.h"

#include <algorithm>
#include <climits>

#include "base/CTool.h"
#include "export/CsvColumnChooser.h"
#include "export/ExcelWriter.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"

namespace {

// EndLine writes the buffer out once it holds at least 65536 bytes, so a long line can take it
// past this size first.
const size_t kFlushSize = 1 << 16;

// VARCHAR is matched by its first 7 characters, so "VARCHAR(40)" gives Text; an empty type is Text
// too, and an unknown type gives General.
ExcelCellFormat FormatOfType(const CString& type) {
    if (type == "FLOAT") return ExcelCellFormat::Decimal;
    if (type == "CURRENCY") return ExcelCellFormat::Currency;
    if (type == "INTEGER") return ExcelCellFormat::Integer;
    if (type.IsEmpty() || type == "LONGCHAR" || type.Left(7) == "VARCHAR") return ExcelCellFormat::Text;
    return ExcelCellFormat::General;
}

// Only these three formats are tried as numbers in ExcelWriteRow.
bool IsNumericFormat(ExcelCellFormat f) {
    return f == ExcelCellFormat::Decimal || f == ExcelCellFormat::Currency || f == ExcelCellFormat::Integer;
}

const char kExportHeading[] = "Beim Export wurde folgender Fehler festgestellt:";

// A cut value is its first kCsvCutLength characters followed by this note.
CString CutNote() { return "\n \n...(wegen Excel-Begrenzung abgeschnitten)"; }

CString CutLongValue(const CString& v) {
    return v.GetLength() > kCsvCutThreshold ? v.Left(kCsvCutLength) + CutNote() : v;
}

}  // namespace

// ---- the engine ---------------------------------------------------------------------------

CModulCSV::CModulCSV(DialogRunner columnDialog) : m_columnDialog(std::move(columnDialog)) {}

CModulCSV::~CModulCSV() {
    // an export that never reached Close leaves the target as it was
    if (m_excel) m_excel->Discard();
    m_outReplace.Discard();
    Reset();
}

void CModulCSV::Reset() {
    ResetColumns();
    m_order.clear();
}

// SetValueAt writes only the columns it is given, so without this a column left unset in the next
// record would repeat the previous record's value.
BOOL CModulCSV::ClearValues() {
    SetCheckpoint(6014);
    // empty, but the buffers stay for the next record's values
    for (auto& c : Columns())
        if (!c->m_strValue.IsEmpty()) c->m_strValue.GetBufferSetLength(0);
    return TRUE;
}

// The CSV rules for one value: line breaks, quotes or separators, soft returns,
// the decimal point, double line breaks and the cut for Excel's cell limit.
void CModulCSV::ConvertValueInto(const CString& raw, BOOL numeric, BOOL quote, CString& out) const {
    const CsvOptions& options = GetOptions();
    const char sep = kCsvSeparators[Separator()][0];
    const bool decimal = options.decimalPoint && numeric;
    // Any soft-return setting outside 1..255 falls back to a line feed (10), which leaves the line
    // breaks as they are.
    const int soft = options.softReturn >= 1 && options.softReturn <= 255 ? options.softReturn : 10;
    // Either the profile's quote option or the caller's quote flag turns on quote handling for
    // this value.
    const bool quoting = options.quote || quote;

    // nothing to do for the usual plain value
    bool plain = raw.GetLength() <= kCsvCutThreshold;
    // A value is plain when it is not over the cut threshold and has no CR, LF or quote, no
    // separator unless quoted, and no comma when the decimal point applies.
    for (int i = 0; plain && i < raw.GetLength(); ++i) {
        char c = raw[i];
        if (c == '\r' || c == '\n' || c == '"' || (!quoting && c == sep) || (decimal && c == ',')) plain = false;
    }
    // With the quote option set, CsvWriteLine adds the outer quotes, so a plain value is passed on
    // unchanged.
    if (plain && !(quote && !options.quote)) {
        out = raw;  // keeps the column's buffer
        return;
    }
    // Only the caller asked for quotes, and CsvWriteLine adds none without the option, so they are
    // added here: abc becomes "abc".
    if (plain) {
        out = "\"" + raw + "\"";
        return;
    }

    CString v = raw;
    // A CRLF becomes one LF, so the soft-return and no-wrap rules below see one character per
    // break.
    v.Replace("\r\n", "\n");
    // cut before quoting, so a doubled quote or the closing quote is never cut off
    v = CutLongValue(v);
    // Quoted values double their inner quotes; unquoted ones swap separators for substitutes and
    // pad a leading or trailing quote with a space, so a reader does not take the field as quoted.
    if (quoting) {
        v.Replace("\"", "\"\"");
        if (!options.quote) v = "\"" + v + "\"";
    } else {
        v.Replace(kCsvSeparators[Separator()], kCsvSubstitutes[Separator()]);
        if (!v.IsEmpty() && v[0] == '"') v = " " + v;
        if (!v.IsEmpty() && v[v.GetLength() - 1] == '"') v += " ";
    }
    if (options.noWrap) v.Replace('\n', ' ');
    else if (soft != 10) v.Replace('\n', char(soft));
    // Numeric value with the decimal-point option: "12,50" becomes "12.50".
    if (decimal) v.Replace(',', '.');
    // This only finds breaks still left as LF (soft return 10, no no-wrap): "a\n\nb" becomes "a\n
    // \nb".
    v.Replace("\n\n", "\n \n");
    out = std::move(v);
}

// Titles take the quoting or separator rule of values, so a title can never
// break the header line.
CString CModulCSV::ConvertTitle(const CString& title) const {
    // No outer quotes here: CsvWriteLine adds them around the title when the option is set.
    CString t = title;
    if (GetOptions().quote) t.Replace("\"", "\"\"");
    else t.Replace(kCsvSeparators[Separator()], kCsvSubstitutes[Separator()]);
    return t;
}

BOOL CModulCSV::SetValue(const CString& name, const CString& value, BOOL numeric, BOOL quote) {
    int idx = FindColumn(name);
    // An unknown column name counts as success in a workbook but as failure in CSV; SetValueAt
    // answers the same for an index out of range.
    if (idx < 0) return m_nExcelFormat ? TRUE : FALSE;
    return SetValueAt(idx, value, numeric, quote);
}

BOOL CModulCSV::SetValueAt(int idx, const CString& value, BOOL numeric, BOOL quote) {
    CsvColumnTable& columns = Columns();
    if (idx < 0 || idx >= int(columns.size())) return m_nExcelFormat ? TRUE : FALSE;
    if (m_nExcelFormat) {
        // a workbook cell keeps the value as it is; the engine picks the cell type on writing
        const bool cut = value.GetLength() > kCsvCutThreshold;
        // A workbook sets the value into the column and every later column of the same name,
        // following the NextOfSameName chain.
        for (; idx >= 0; idx = NextOfSameName(idx)) columns[size_t(idx)]->m_strValue = cut ? CutLongValue(value) : value;
        return TRUE;
    }
    SetCheckpoint(6012);
    CsvColumn& col = *columns[size_t(idx)];
    const CString* raw = &value;
    // A column with a fixed text writes that text in place of the value. "#5" or "##5" skips the
    // hashes and reads 5; the reading stops once n reaches INT_MAX, so n cannot overflow. An index
    // within the table copies that column's value; otherwise the fixed text is converted like a
    // value.
    if (!col.m_strFixed.IsEmpty()) {
        raw = &col.m_strFixed;
        const CString& fixed = col.m_strFixed;
        if (fixed[0] == '#') {
            int k = 0;
            while (k < fixed.GetLength() && fixed[k] == '#') ++k;
            long long n = 0;
            for (; k < fixed.GetLength() && fixed[k] >= '0' && fixed[k] <= '9' && n < INT_MAX; ++k)
                n = n * 10 + (fixed[k] - '0');
            if (n < int(columns.size())) {
                // that column's value is converted already; converting it again
                // would double its quotes a second time
                SetCheckpoint(6013);
                col.m_strValue = columns[size_t(n)]->m_strValue;
                return TRUE;
            }
        }
    }
    SetCheckpoint(6013);
    ConvertValueInto(*raw, numeric, quote, col.m_strValue);
    return TRUE;
}

BOOL CModulCSV::OpenExport(const CString& path, BOOL append) {
    const CsvColumnTable& columns = Columns();
    m_strPath = path;
    // "a.xls" gives ".XLS" and "a.xlsx" gives "XLSX"; any other ending means CSV.
    CString tail = path.Right(4);
    tail.MakeUpper();
    m_nExcelFormat = tail == ".XLS"   ? kExcelFormatXls
                     : tail == "XLSX" ? kExcelFormatXlsx
                     : tail == "XLSM" ? kExcelFormatXlsm
                                      : 0;
    m_order = CsvVisitOrder(columns);
    m_output.clear();
    m_bExcelFull = false;
    m_nExcelCells = 0;

    if (!m_nExcelFormat) {
        if (!OpenCsvOutput(path, append)) {
            CString msg;
            msg.Format(
                "(E:600#%d)\nEs ist ein Fehler beim Öffnen der Export-Datei (%s) aufgetreten.\n"
                "Kontrollieren Sie bitte ob ein gültiger Dateiname angegeben wurde oder die Datei von "
                "einer anderen Anwendung (z.B. Excel) geöffnet ist.\nDer Export wird abgebrochen."_ansi,
                g_nCheckpoint.load(), PathForMessage(path).c_str());
            Ui().AfxMessageBox(msg, MB_OK);
            return FALSE;
        }
        // WriteHeader, WriteRecord and Close do nothing for CSV until this is set.
        m_bFileOpen = true;
        return TRUE;
    }

    m_excel = ExcelWriter::Create(m_nExcelFormat);
    // a column lands in the sheet column of its position: check the widest one first
    int needed = 0;
    for (int i : m_order)
        if (columns[size_t(i)]->m_bSelected) needed = std::max(needed, columns[size_t(i)]->m_nPosition + 1);
    if (needed > m_excel->MaxColumns()) {
        CString msg;
        msg.Format(
            "(E:608#%d)\nDie Excel-Datei (%s) kann höchstens %d Spalten aufnehmen, der Export braucht %d.\n"
            "Wählen Sie bitte weniger Spalten aus oder exportieren Sie in eine CSV-Datei.\n"
            "Der Export wird abgebrochen."_ansi,
            g_nCheckpoint.load(), PathForMessage(path).c_str(), m_excel->MaxColumns(), needed);
        Ui().AfxMessageBox(msg, MB_OK);
        m_excel.reset();
        return FALSE;
    }
    if (!m_excel->Open(path, m_strSheetName)) {
        Ui().AfxMessageBox("FEHLER: Die Exceldatei konnte nicht erzeugt werden.\nDer Export wurde abgebrochen.", MB_OK);
        m_excel.reset();
        return FALSE;
    }
    // Next row, counted from 1. WriteHeader puts the header in row 0 and sets this to 2, so
    // records start at row index 1, or at 0 when there is no header.
    m_nExcelRow = 1;
    return TRUE;
}

// Ends the line that starts at `start` of the output buffer.
void CModulCSV::EndLine(size_t start) {
    // Only the part from start (this line) is converted, since the earlier lines in the buffer are
    // converted already.
    if (GetOptions().oem) {
        std::string oem = cp::AnsiToOem(std::string_view(m_output).substr(start));
        m_output.replace(start, std::string::npos, oem);
    }
    m_output += "\r\n";
    if (m_output.size() >= kFlushSize) FlushOutput();
}

void CModulCSV::FlushOutput() {
    if (m_output.empty()) return;
    // OpenCsvOutput sets m_bAppend, which decides which of the two files gets the buffer.
    CFile& out = m_bAppend ? m_outAppend : static_cast<CFile&>(m_outReplace);
    out.Write(m_output.data(), unsigned(m_output.size()));
    m_output.clear();
}

bool CModulCSV::OpenCsvOutput(const CString& path, BOOL append) {
    SetCheckpoint(9510);
    // Both outputs are reset first, so nothing of an earlier target stays open.
    m_outReplace.Discard();
    m_outAppend.Abort();
    m_bAppend = append != FALSE;
    if (m_bAppend) {
        if (!m_outAppend.Open(path.c_str(),
                              CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone))
            return false;
        try {
            // A failed seek closes the appended file and reports the open as failed.
            m_outAppend.SeekToEnd();
        } catch (const CFileException&) {
            m_outAppend.Abort();
            return false;
        }
        return true;
    }
    // the output rule decides: refused, a device or pipe written in place, or
    // a file replaced through a temporary file
    return m_outReplace.OpenFor(path.c_str());
}

BOOL CModulCSV::WriteHeader() {
    if (m_nExcelFormat) {
        if (!m_excel || GetOptions().noHeader) return TRUE;
        ExcelWriteRow(0, true);
        m_nExcelRow = 2;
        return TRUE;
    }
    if (GetOptions().noHeader || !m_bFileOpen) return TRUE;
    CsvWriteLine(true);
    return TRUE;
}

// The selected columns in position order, each a title (header) or a value
// as SetValue converted it, between separators and, with the quoting option,
// in double quotes.
void CModulCSV::CsvWriteLine(bool header) {
    const CsvColumnTable& columns = Columns();
    const bool quote = GetOptions().quote;
    const std::string_view sep = kCsvSeparators[Separator()];
    const size_t start = m_output.size();
    bool first = true;
    // m_order gives the column order; a separator goes only between columns that are written.
    for (int i : m_order) {
        const CsvColumn& c = *columns[size_t(i)];
        if (!c.m_bSelected) continue;
        if (!first) m_output += sep;
        first = false;
        if (quote) m_output += '"';
        if (header) m_output += ConvertTitle(c.m_strTitle).view();
        else m_output += c.m_strValue.view();
        if (quote) m_output += '"';
    }
    EndLine(start);
}

void CModulCSV::ExcelWriteRow(int row, bool header) {
    const CsvColumnTable& columns = Columns();
    for (int i : m_order) {
        const CsvColumn& c = *columns[size_t(i)];
        if (!c.m_bSelected) continue;
        if (header) {
            m_excel->WriteHeaderCell(row, c.m_nPosition, c.m_strTitle);
            ++m_nExcelCells;
            continue;
        }
        // Empty values leave the cell blank and are not counted; header cells always count.
        if (c.m_strValue.IsEmpty()) continue;
        ++m_nExcelCells;
        ExcelCellFormat f = FormatOfType(c.m_strType);
        double number;
        // A numeric type is written as a number only if the value parses as a German number;
        // otherwise it is written as text with that format.
        if (IsNumericFormat(f) && ParseGermanNumber(c.m_strValue, number))
            m_excel->WriteNumber(row, c.m_nPosition, number, f);
        else m_excel->WriteText(row, c.m_nPosition, c.m_strValue, f);
    }
}

BOOL CModulCSV::WriteRecord() {
    if (m_nExcelFormat) {
        if (!m_excel || m_bExcelFull) return FALSE;
        // Once the row limit is passed, the user is told one time and every later call returns
        // FALSE; Close then discards the workbook.
        if (m_nExcelRow > m_excel->MaxRows()) {
            m_bExcelFull = true;
            CString msg;
            msg.Format(
                "(E:602#%d)\nDie Excel-Datei (%s) kann höchstens %d Zeilen aufnehmen.\n"
                "Wählen Sie bitte weniger Artikel aus oder exportieren Sie in eine CSV-Datei.\n"
                "Der Export wird abgebrochen."_ansi,
                g_nCheckpoint.load(), PathForMessage(m_strPath).c_str(), m_excel->MaxRows());
            Ui().AfxMessageBox(msg, MB_OK);
            return FALSE;
        }
        ExcelWriteRow(m_nExcelRow - 1, false);
        ++m_nExcelRow;
        return TRUE;
    }
    if (!m_bFileOpen) return FALSE;
    CsvWriteLine(false);
    return TRUE;
}

BOOL CModulCSV::Close() {
    if (m_nExcelFormat) {
        if (!m_excel) return FALSE;
        // The writer is moved out, so the destructor finds no workbook left to discard.
        std::unique_ptr<ExcelWriter> excel = std::move(m_excel);
        if (m_bExcelFull) {
            excel->Discard();
            return FALSE;
        }
        excel->Commit();
        return TRUE;
    }
    if (!m_bFileOpen) return FALSE;
    m_bFileOpen = false;
    SetCheckpoint(9501);
    // The rest of the buffer must be written before the append file closes or the replacement is
    // committed.
    FlushOutput();
    if (m_bAppend) m_outAppend.Close();
    else m_outReplace.Commit();
    return TRUE;
}

// ---- the dialog ---------------------------------------------------------------------------------

BOOL CModulCSV::ExportDialog(const CString& settingsFile, const CString& section, BOOL show, const CString& sheetName) {
    m_strSheetName = sheetName;
    // Columns beyond the limit were never made: neither the dialog nor the
    // file can show them, so the user learns here what is missing.
    if (const int refused = GetRefusedColumnCount()) {
        CString missing;
        if (refused == 1) missing.Format("Die Spalte \"%s\" fehlt", GetFirstRefusedColumn().c_str());
        else missing.Format("Die %d Spalten ab \"%s\" fehlen", refused, GetFirstRefusedColumn().c_str());
        CString msg;
        msg.Format(
            "(E:609#%d)\nEin Export kann höchstens %d Spalten aufnehmen, die Daten ergeben %d Spalten.\n"
            "%s in der Export-Datei."_ansi,
            g_nCheckpoint.load(), kMaxCsvColumns, GetColumnCount() + refused, missing.c_str());
        Ui().ShowMessageList(kExportHeading, msg);
    }
    // The chooser is given the options of the loaded profile. A cancelled dialog returns FALSE
    // before SetOptions and SaveProfile, so nothing is saved. With show FALSE or no dialog runner,
    // the export goes on as if confirmed.
    CsvColumnChooser chooser(*this);
    LoadProfile(settingsFile, section);
    chooser.m_options = GetOptions();
    if (show && m_columnDialog && !m_columnDialog(chooser)) return FALSE;
    SetOptions(chooser.m_options);
    SaveProfile(settingsFile, section);
    return TRUE;
}
