#include "export/CModulCSV.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <unordered_set>

#include "base/CIniEx.h"
#include "export/CsvColumnChooser.h"
#include "export/ExcelWriter.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/DesktopOpen.h"
#include "platform/UiServices.h"

namespace {

CModulCSV::DialogRunner& Runner() {
    static CModulCSV::DialogRunner runner;
    return runner;
}

// Settings keys of the options.
const char* KeySeparator() { return "Trennzeichen"; }
const char* KeyQuote() { return "Hochkomma"; }
const char* KeyNoWrap() { return "OpenOffice"; }
const char* KeySoftReturn() { return "SoftReturn"; }
const char* KeyOem() { return "Zeichensatz"; }
const char* KeyDecimalPoint() { return "Nachkommazeichen"; }
const char* KeyNoHeader() { return "Keine Überschriftszeile"_ansi; }

// An integer key; def when the key is missing or empty.
int IniInt(const CIniEx& ini, const CString& section, const CString& key, int def) {
    int v = 0;
    return ini.GetValueInt(section, key, v) ? v : def;
}

const size_t kFlushSize = 1 << 16;

ExcelCellFormat FormatOfType(const CString& type) {
    if (type == "FLOAT") return ExcelCellFormat::Decimal;
    if (type == "CURRENCY") return ExcelCellFormat::Currency;
    if (type == "INTEGER") return ExcelCellFormat::Integer;
    if (type.IsEmpty() || type == "LONGCHAR" || type.Left(7) == "VARCHAR") return ExcelCellFormat::Text;
    return ExcelCellFormat::General;
}

bool IsNumericFormat(ExcelCellFormat f) {
    return f == ExcelCellFormat::Decimal || f == ExcelCellFormat::Currency || f == ExcelCellFormat::Integer;
}

CString CutNote() { return "\n \n...(wegen Excel-Begrenzung abgeschnitten)"; }

CString CutLongValue(const CString& v) {
    return v.GetLength() > kCsvCutThreshold ? v.Left(kCsvCutLength) + CutNote() : v;
}

}  // namespace

CString CModulCSV::PathForMessage(const CString& path) { return desktop::PathForMessage(path); }

// ---- column order -------------------------------------------------------------------------

std::vector<int> CsvVisitOrder(const CsvColumnTable& columns) {
    const int n = int(columns.size());
    std::vector<std::vector<int>> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int p = columns[size_t(i)]->m_nPosition;
        if (p >= 0 && p < n) at[size_t(p)].push_back(i);  // table order within a position
    }
    std::vector<int> order;
    int scan = 0;  // where the current pass goes on
    for (int expected = 0; expected < n; ++expected) {
        const std::vector<int>& holders = at[size_t(expected)];
        if (holders.empty()) break;  // a gap: no later pass finds anything either
        auto it = std::lower_bound(holders.begin(), holders.end(), scan);
        int idx = it != holders.end() ? *it : holders.front();  // else found by the next pass
        order.push_back(idx);
        scan = idx + 1;
    }
    return order;
}

void RenumberCsvColumns(CsvColumnTable& columns) {
    std::vector<int> order = CsvVisitOrder(columns);
    std::vector<char> placed(columns.size(), 0);
    for (int i : order) placed[size_t(i)] = 1;
    std::vector<int> rest;
    for (int i = 0; i < int(columns.size()); ++i)
        if (!placed[size_t(i)]) rest.push_back(i);
    auto key = [&](int i) {
        int p = columns[size_t(i)]->m_nPosition;
        return p < 0 ? INT_MAX : p;
    };
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return key(a) < key(b); });
    int pos = 0;
    for (int i : order) columns[size_t(i)]->m_nPosition = pos++;
    for (int i : rest) columns[size_t(i)]->m_nPosition = pos++;
}

// ---- profile files ----------------------------------------------------------------------

void WriteCsvProfileOptions(CIniEx& ini, const char* section, const CsvOptions& options, bool withExport) {
    ini.SetValueInt(section, "Trennzeichen", options.separator);
    ini.SetValueInt(section, "Hochkomma", options.quote);
    ini.SetValueInt(section, "Zeichensatz", options.oem);
    ini.SetValueInt(section, "Keine Überschriftszeile"_ansi, options.noHeader);
    if (!withExport) return;
    ini.SetValueInt(section, "OpenOffice", options.noWrap);
    ini.SetValueInt(section, "Nachkommazeichen", options.decimalPoint);
}

void ReadCsvProfileOptions(const CIniEx& ini, const char* section, CsvOptions& options, bool withExport) {
    auto read = [&](const CString& key) {
        int v = 0;
        ini.GetValueInt(section, key, v);  // missing or empty: 0
        return v;
    };
    options.separator = read("Trennzeichen");
    options.quote = read("Hochkomma") != 0;
    options.oem = read("Zeichensatz") != 0;
    options.noHeader = read("Keine Überschriftszeile"_ansi) != 0;
    if (!withExport) return;
    options.noWrap = read("OpenOffice") != 0;
    options.decimalPoint = read("Nachkommazeichen") != 0;
}

// ---- the engine ---------------------------------------------------------------------------

CModulCSV::DialogRunner CModulCSV::SetDialogRunner(DialogRunner runner) {
    DialogRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

CModulCSV::CModulCSV() = default;

CModulCSV::~CModulCSV() {
    // an export that never reached Close leaves the target as it was
    if (m_excel) m_excel->Discard();
    m_outReplace.Discard();
    Reset();
}

void CModulCSV::Reset() {
    m_columns.clear();
    m_nFirstFileColumn = -1;
    m_parkedValues.clear();
    m_groups.clear();
    m_byName.clear();
    m_nextSameName.clear();
    m_order.clear();
    m_options.quote = true;
    m_options.separator = 0;
    m_options.noWrap = false;
    m_separators[0] = ";";
    m_separators[1] = ",";
    m_separators[2] = "\t";
    m_separators[3] = "|";
    m_substitutes[0] = ",";
    m_substitutes[1] = ".";
    m_substitutes[2] = "    ";
    m_substitutes[3] = "/";
    m_strImportProfile.Empty();
    m_strExportProfile.Empty();
}

BOOL CModulCSV::AddColumn(const CString& name, const CString& type, int selected) {
    if (int(m_columns.size()) >= kMaxCsvColumns) return FALSE;
    auto col = std::make_unique<CsvColumn>();
    col->m_strName = name;
    col->m_strTitle = name;
    col->m_strType = type;
    col->m_bSelected = selected;
    col->m_nPosition = int(m_columns.size());
    int index = int(m_columns.size());
    m_columns.push_back(std::move(col));
    m_nextSameName.push_back(-1);
    auto [it, inserted] = m_byName.try_emplace(name.str(), index);
    if (!inserted) {
        int last = it->second;
        while (m_nextSameName[size_t(last)] >= 0) last = m_nextSameName[size_t(last)];
        m_nextSameName[size_t(last)] = index;
    }
    return TRUE;
}

int CModulCSV::FindColumn(const CString& name) const {
    auto it = m_byName.find(name.view());
    return it == m_byName.end() ? -1 : it->second;
}

BOOL CModulCSV::ClearValues() {
    SetCheckpoint(6014);
    // empty, but the buffers stay for the next record's values. While a file
    // is read, a value's buffer is parked beside its column instead (two
    // pointers exchanged rather than a call per value), and the next value
    // read into the column takes it back.
    if (m_bReading) {
        if (m_parkedValues.size() < m_columns.size()) m_parkedValues.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            CString& value = m_columns[i]->m_strValue;
            if (value.IsEmpty()) continue;
            if (m_parkedValues[i].IsEmpty()) swap(value, m_parkedValues[i]);
            else value.GetBufferSetLength(0);
        }
        return TRUE;
    }
    for (auto& c : m_columns)
        if (!c->m_strValue.IsEmpty()) c->m_strValue.GetBufferSetLength(0);
    return TRUE;
}

// The CSV rules for one value: line breaks, quotes or separators, soft returns,
// the decimal point, double line breaks and the cut for Excel's cell limit.
void CModulCSV::ConvertValueInto(const CString& raw, BOOL numeric, BOOL quote, CString& out) const {
    const char sep = m_separators[Separator()].IsEmpty() ? ';' : m_separators[Separator()][0];
    const bool decimal = m_options.decimalPoint && numeric;
    const int soft = m_options.softReturn >= 1 && m_options.softReturn <= 255 ? m_options.softReturn : 10;
    const bool quoting = m_options.quote || quote;

    // nothing to do for the usual plain value
    bool plain = raw.GetLength() <= kCsvCutThreshold;
    for (int i = 0; plain && i < raw.GetLength(); ++i) {
        char c = raw[i];
        if (c == '\r' || c == '\n' || c == '"' || (!quoting && c == sep) || (decimal && c == ',')) plain = false;
    }
    if (plain && !(quote && !m_options.quote)) {
        out = raw;  // keeps the column's buffer
        return;
    }
    if (plain) {
        out = "\"" + raw + "\"";
        return;
    }

    CString v = raw;
    v.Replace("\r\n", "\n");
    // cut before quoting, so a doubled quote or the closing quote is never cut off
    v = CutLongValue(v);
    if (quoting) {
        v.Replace("\"", "\"\"");
        if (!m_options.quote) v = "\"" + v + "\"";
    } else {
        v.Replace(m_separators[Separator()], m_substitutes[Separator()]);
        if (!v.IsEmpty() && v[0] == '"') v = " " + v;
        if (!v.IsEmpty() && v[v.GetLength() - 1] == '"') v += " ";
    }
    if (m_options.noWrap) v.Replace('\n', ' ');
    else if (soft != 10) v.Replace('\n', char(soft));
    if (decimal) v.Replace(',', '.');
    v.Replace("\n\n", "\n \n");
    out = std::move(v);
}

// Titles take the quoting or separator rule of values, so a title can never
// break the header line.
CString CModulCSV::ConvertTitle(const CString& title) const {
    CString t = title;
    if (m_options.quote) t.Replace("\"", "\"\"");
    else t.Replace(m_separators[Separator()], m_substitutes[Separator()]);
    return t;
}

BOOL CModulCSV::SetValue(const CString& name, const CString& value, BOOL numeric, BOOL quote) {
    int idx = FindColumn(name);
    if (idx < 0) return m_nExcelFormat ? TRUE : FALSE;
    return SetValueAt(idx, value, numeric, quote);
}

BOOL CModulCSV::SetValueAt(int idx, const CString& value, BOOL numeric, BOOL quote) {
    if (idx < 0 || idx >= int(m_columns.size())) return m_nExcelFormat ? TRUE : FALSE;
    if (m_nExcelFormat) {
        // a workbook cell keeps the value as it is; the engine picks the cell type on writing
        const bool cut = value.GetLength() > kCsvCutThreshold;
        for (; idx >= 0; idx = m_nextSameName[size_t(idx)])
            m_columns[size_t(idx)]->m_strValue = cut ? CutLongValue(value) : value;
        return TRUE;
    }
    SetCheckpoint(6012);
    CsvColumn& col = *m_columns[size_t(idx)];
    const CString* raw = &value;
    if (!col.m_strFixed.IsEmpty()) {
        raw = &col.m_strFixed;
        const CString& fixed = col.m_strFixed;
        if (fixed[0] == '#') {
            int k = 0;
            while (k < fixed.GetLength() && fixed[k] == '#') ++k;
            long long n = 0;
            for (; k < fixed.GetLength() && fixed[k] >= '0' && fixed[k] <= '9' && n < INT_MAX; ++k)
                n = n * 10 + (fixed[k] - '0');
            if (n < int(m_columns.size())) {
                // that column's value is converted already; converting it again
                // would double its quotes a second time
                SetCheckpoint(6013);
                col.m_strValue = m_columns[size_t(n)]->m_strValue;
                return TRUE;
            }
        }
    }
    SetCheckpoint(6013);
    ConvertValueInto(*raw, numeric, quote, col.m_strValue);
    return TRUE;
}

BOOL CModulCSV::OpenExport(const CString& path, BOOL append) {
    m_strPath = path;
    CString tail = path.Right(4);
    tail.MakeUpper();
    m_nExcelFormat = tail == ".XLS"   ? kExcelFormatXls
                     : tail == "XLSX" ? kExcelFormatXlsx
                     : tail == "XLSM" ? kExcelFormatXlsm
                                      : 0;
    m_order = CsvVisitOrder(m_columns);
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
        m_bFileOpen = true;
        return TRUE;
    }

    m_excel = ExcelWriter::Create(m_nExcelFormat);
    // a column lands in the sheet column of its position: check the widest one first
    int needed = 0;
    for (int i : m_order)
        if (m_columns[size_t(i)]->m_bSelected) needed = std::max(needed, m_columns[size_t(i)]->m_nPosition + 1);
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
    m_nExcelRow = 1;
    return TRUE;
}

// Ends the line that starts at `start` of the output buffer.
void CModulCSV::EndLine(size_t start) {
    if (m_options.oem) {
        std::string oem = cp::AnsiToOem(std::string_view(m_output).substr(start));
        m_output.replace(start, std::string::npos, oem);
    }
    m_output += "\r\n";
    ++m_nLine;
    if (m_output.size() >= kFlushSize) FlushOutput();
}

void CModulCSV::FlushOutput() {
    if (m_output.empty()) return;
    CFile& out = m_bAppend ? m_outAppend : static_cast<CFile&>(m_outReplace);
    out.Write(m_output.data(), unsigned(m_output.size()));
    m_output.clear();
}

bool CModulCSV::OpenCsvOutput(const CString& path, BOOL append) {
    SetCheckpoint(9510);
    m_outReplace.Discard();
    m_outAppend.Abort();
    m_bAppend = append != FALSE;
    if (m_bAppend) {
        if (!m_outAppend.Open(path.c_str(),
                              CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone))
            return false;
        try {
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
        if (!m_excel || m_options.noHeader) return TRUE;
        ExcelWriteRow(0, true);
        m_nExcelRow = 2;
        return TRUE;
    }
    if (m_options.noHeader || !m_bFileOpen) return TRUE;
    std::string_view sep = m_separators[Separator()].view();
    size_t start = m_output.size();
    bool first = true;
    for (int i : m_order) {
        const CsvColumn& c = *m_columns[size_t(i)];
        if (!c.m_bSelected) continue;
        if (!first) m_output += sep;
        first = false;
        if (m_options.quote) m_output += '"';
        m_output += ConvertTitle(c.m_strTitle).view();
        if (m_options.quote) m_output += '"';
    }
    EndLine(start);
    return TRUE;
}

void CModulCSV::ExcelWriteRow(int row, bool header) {
    for (int i : m_order) {
        const CsvColumn& c = *m_columns[size_t(i)];
        if (!c.m_bSelected) continue;
        if (header) {
            m_excel->WriteHeaderCell(row, c.m_nPosition, c.m_strTitle);
            ++m_nExcelCells;
            continue;
        }
        if (c.m_strValue.IsEmpty()) continue;
        ++m_nExcelCells;
        ExcelCellFormat f = FormatOfType(c.m_strType);
        double number;
        if (IsNumericFormat(f) && ParseGermanNumber(c.m_strValue, number))
            m_excel->WriteNumber(row, c.m_nPosition, number, f);
        else m_excel->WriteText(row, c.m_nPosition, c.m_strValue, f);
    }
}

BOOL CModulCSV::WriteRecord() {
    if (m_nExcelFormat) {
        if (!m_excel || m_bExcelFull) return FALSE;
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
    std::string_view sep = m_separators[Separator()].view();
    size_t start = m_output.size();
    bool first = true;
    for (int i : m_order) {
        const CsvColumn& c = *m_columns[size_t(i)];
        if (!c.m_bSelected) continue;
        if (!first) m_output += sep;
        first = false;
        if (m_options.quote) m_output += '"';
        m_output += c.m_strValue.view();
        if (m_options.quote) m_output += '"';
    }
    EndLine(start);
    return TRUE;
}

BOOL CModulCSV::Close() {
    if (m_nExcelFormat) {
        if (!m_excel) return FALSE;
        std::unique_ptr<ExcelWriter> excel = std::move(m_excel);
        if (m_bExcelFull) {
            excel->Discard();
            return FALSE;
        }
        excel->Commit();
        return TRUE;
    }
    if (m_bReading) {
        // the file of an import, also one not read to its end
        m_bReading = false;
        m_file.Close();
        TellReplaced();
        if (!m_bFileOpen) return TRUE;
    }
    if (!m_bFileOpen) return FALSE;
    m_bFileOpen = false;
    SetCheckpoint(9501);
    FlushOutput();
    if (m_bAppend) m_outAppend.Close();
    else m_outReplace.Commit();
    return TRUE;
}

// ---- profiles ---------------------------------------------------------------------------------

BOOL CModulCSV::LoadProfile(const CString& settingsFile, const CString& section) {
    LoadProfileKeys(settingsFile, section);
    RenumberCsvColumns(m_columns);
    return TRUE;
}

void CModulCSV::LoadProfileKeys(const CString& settingsFile, const CString& section) {
    SetCheckpoint(6040);
    m_options.quote = true;
    m_options.separator = 0;
    for (auto& g : m_groups) g->m_bSelected = 1;
    for (auto& c : m_columns) c->m_nPosition = -1;

    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settingsFile);
    if (!ini->IsOpen()) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_columns[i]->m_nPosition = int(i);
            m_columns[i]->m_bSelected = 1;
        }
        return;
    }
    m_options.separator = IniInt(*ini, section, KeySeparator(), 0);
    m_options.quote = IniInt(*ini, section, KeyQuote(), 1) != 0;
    m_options.noWrap = IniInt(*ini, section, KeyNoWrap(), 0) != 0;
    m_options.softReturn = IniInt(*ini, section, KeySoftReturn(), 10);
    m_options.oem = IniInt(*ini, section, KeyOem(), 0) != 0;
    m_options.decimalPoint = IniInt(*ini, section, KeyDecimalPoint(), 0) != 0;
    m_options.noHeader = IniInt(*ini, section, KeyNoHeader(), 0) != 0;
    for (auto& g : m_groups) g->m_bSelected = IniInt(*ini, section, "Typ: " + g->m_strName, 1);

    SetCheckpoint(6039);
    std::unordered_set<int> held;  // positions of the columns read so far
    int maxPos = 0;
    for (auto& c : m_columns) {
        int v = 0;
        c->m_nPosition = ini->GetValueInt(section, "Pos.: " + c->m_strName, v) ? v : -1;
        if (ini->GetValueInt(section, "Sel.: " + c->m_strName, v)) c->m_bSelected = v;
        CString text;
        c->m_strTitle = ini->GetValue(section, "Name: " + c->m_strName, text) ? text : c->m_strName;
        c->m_strFixed = ini->GetValue(section, "Wert: " + c->m_strName, text) ? text : CString();
        if (ini->GetValue(section, "Typ : " + c->m_strName, text)) c->m_strType = text;
        if (c->m_nPosition >= 0 && held.count(c->m_nPosition)) c->m_nPosition = maxPos + 1;
        if (c->m_nPosition >= 0) held.insert(c->m_nPosition);
        maxPos = std::max(maxPos, c->m_nPosition);
    }
    // columns the section does not place take the free positions in table order
    int next = 0;
    for (auto& c : m_columns) {
        if (c->m_nPosition != -1) continue;
        while (next < int(m_columns.size()) && held.count(next)) ++next;
        c->m_nPosition = next;
        held.insert(next);
    }
}

BOOL CModulCSV::SaveProfile(const CString& settingsFile, const CString& section) {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settingsFile);
    if (!ini->IsOpen()) return FALSE;
    ini->SetValueInt(section, KeySeparator(), m_options.separator);
    ini->SetValueInt(section, KeyQuote(), m_options.quote);
    ini->SetValueInt(section, KeyNoWrap(), m_options.noWrap);
    ini->SetValueInt(section, KeySoftReturn(), m_options.softReturn);
    ini->SetValueInt(section, KeyOem(), m_options.oem);
    ini->SetValueInt(section, KeyDecimalPoint(), m_options.decimalPoint);
    ini->SetValueInt(section, KeyNoHeader(), m_options.noHeader);
    for (auto& g : m_groups) ini->SetValueInt(section, "Typ: " + g->m_strName, g->m_bSelected);
    SetCheckpoint(6038);
    for (auto& c : m_columns) {
        if (c->m_strName.IsEmpty()) continue;
        ini->SetValueInt(section, "Pos.: " + c->m_strName, c->m_nPosition);
        ini->SetValueInt(section, "Sel.: " + c->m_strName, c->m_bSelected);
        ini->SetValue(section, "Name: " + c->m_strName, c->m_strTitle);
        ini->SetValue(section, "Typ: " + c->m_strName, c->m_strType);
    }
    return ini->WriteFile();
}

// ---- the dialog ---------------------------------------------------------------------------------

BOOL CModulCSV::ExportDialog(const CString& settingsFile, const CString& section, BOOL show, const CString& sheetName) {
    m_strSheetName = sheetName;
    CsvColumnChooser chooser(m_columns, m_groups);
    LoadProfile(settingsFile, section);
    chooser.m_options = m_options;
    if (!m_strExportProfile.IsEmpty()) chooser.LoadProfile(m_strExportProfile);
    if (show && Runner() && !Runner()(chooser)) return FALSE;
    m_options = chooser.m_options;
    SaveProfile(settingsFile, section);
    return TRUE;
}
