/*
 * Edits the import engine's column and group records in place. Every reassignment swaps the
 * positions of two columns through Swap, so lines never move and only the headings they show
 * change. Heading reads the value of the column indexed by a line's position, and LineText builds
 * the shown text from it. Profiles use the shared option helpers without the export-only keys.
 */
#include "export/CsvColumnMapper.h"

#include <algorithm>

#include "base/CIniEx.h"
#include "base/Settings.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnChooser.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

namespace {

const char* const kSection = settings::kCsvImportProfileSection;

using settings::Id;
using settings::In;

int ReadInt(const CIniEx& ini, Id id, const CString& name) {
    int v = 0;
    settings::GetInt(ini, id, v, In(kSection, name));  // missing or empty: 0
    return v;
}

}  // namespace

CsvColumnMapper::CsvColumnMapper(CModulCSVImport& csv) : m_columns(csv.m_columns), m_groups(csv.m_groups) {
    SetCheckpoint(8300);
}

bool CsvColumnMapper::FallBackToIdentity() {
    const int n = int(m_columns.size());
    bool outside = false;
    for (int i = 0; i < n && !outside; ++i) {
        const int p = m_columns[size_t(i)]->m_nPosition;
        // Example with three columns and a two-column file: positions [1,0,2] pass, since column 2
        // keeps its own index. Positions [2,0,1] fail at column 0, and all positions are reset to
        // 0, 1, 2. With m_nFileColumns at -1, only the range 0..n-1 is checked.
        outside = p < 0 || p >= n || (m_nFileColumns >= 0 && p >= m_nFileColumns && p != i);
    }
    if (!outside) return false;
    for (int i = 0; i < n; ++i) m_columns[size_t(i)]->m_nPosition = i;
    return true;
}

CString CsvColumnMapper::Heading(int line) const {
    if (line < 0 || line >= LineCount()) return CString();
    const int p = m_columns[size_t(line)]->m_nPosition;
    // A position outside 0..LineCount()-1 gives an empty heading instead of indexing past the
    // table.
    return p >= 0 && p < LineCount() ? m_columns[size_t(p)]->m_strValue : CString();
}

CString CsvColumnMapper::LineText(int line) const {
    if (line < 0 || line >= LineCount()) return CString();
    return "[" + m_columns[size_t(line)]->m_strName + "] <-- [" + Heading(line) + "]";
}

void CsvColumnMapper::ToggleLine(int line) {
    SetCheckpoint(8311);
    if (line < 0 || line >= LineCount()) return;
    CsvColumn& c = *m_columns[size_t(line)];
    c.m_bSelected = c.m_bSelected ? 0 : 1;
}

void CsvColumnMapper::ToggleGroup(int group) {
    SetCheckpoint(8329);
    if (group < 0 || group >= GroupCount()) return;
    CsvColumn& g = *m_groups[size_t(group)];
    g.m_bSelected = g.m_bSelected ? 0 : 1;
}

void CsvColumnMapper::SelectAll() {
    // Unlike in the export chooser, these three act on every column.
    for (auto& c : m_columns) c->m_bSelected = 1;
}

void CsvColumnMapper::SelectNone() {
    for (auto& c : m_columns) c->m_bSelected = 0;
}

void CsvColumnMapper::InvertSelection() {
    for (auto& c : m_columns) c->m_bSelected = c->m_bSelected ? 0 : 1;
}

void CsvColumnMapper::Swap(int a, int b) {
    std::swap(m_columns[size_t(a)]->m_nPosition, m_columns[size_t(b)]->m_nPosition);
}

int CsvColumnMapper::MoveUp(int line) {
    SetCheckpoint(8313);
    // Returning the new line lets the dialog keep the moved heading selected.
    if (line <= 0 || line >= LineCount()) return line;
    SetCheckpoint(8315);
    Swap(line, line - 1);
    return line - 1;
}

int CsvColumnMapper::MoveDown(int line) {
    SetCheckpoint(8317);
    if (line < 0 || line + 1 >= LineCount()) return line;
    SetCheckpoint(8319);
    Swap(line, line + 1);
    return line + 1;
}

int CsvColumnMapper::Drop(int dragged, int target) {
    SetCheckpoint(8318);
    // Nothing is swapped for a line outside the table or a drop on the line itself.
    if (dragged < 0 || dragged >= LineCount() || target < 0 || target >= LineCount() || dragged == target) return -1;
    SetCheckpoint(8320);
    Swap(dragged, target);
    return target;
}

void CsvColumnMapper::AutoAssign() {
    SetCheckpoint(8325);
    const int n = LineCount();
    for (int i = 0; i < n; ++i) {
        // a column without a name holds a surplus heading of the file, no field
        const CString& name = m_columns[size_t(i)]->m_strName;
        // A column without a name is never assigned a heading here.
        if (name.IsEmpty()) continue;
        SetCheckpoint(8326);
        for (int j = 0; j < n; ++j)
            if (name == Heading(j)) Swap(i, j);  // the scan goes on with the new positions
    }
    SetCheckpoint(8328);
}

bool CsvColumnMapper::SaveProfile(const CString& path) {
    std::shared_ptr<CIniEx> ini = CIniEx::Shared(path);
    if (!ini->IsOpen()) return false;
    // false leaves out the no-wrap and decimal-point keys.
    WriteCsvProfileOptions(*ini, kSection, m_options, false);
    for (auto& g : m_groups) settings::SetInt(*ini, Id::GroupSelected, g->m_bSelected, In(kSection, g->m_strName));
    // columns without a name share their keys: the last one's values stay
    for (auto& c : m_columns) {
        settings::SetInt(*ini, Id::ColumnPosition, c->m_nPosition, In(kSection, c->m_strName));
        settings::SetInt(*ini, Id::ColumnSelected, c->m_bSelected, In(kSection, c->m_strName));
    }
    return ini->WriteFile() != FALSE;
}

BOOL CsvColumnMapper::LoadProfile(const CString& path) {
    std::shared_ptr<CIniEx> ini = CsvColumnChooser::OpenProfileForReading(path);
    if (!ini) return FALSE;
    ReadCsvProfileOptions(*ini, kSection, m_options, false);
    // -1: the file has none of the four
    if (m_options.separator < -1 || m_options.separator > 3) m_options.separator = 0;
    for (auto& g : m_groups) g->m_bSelected = ReadInt(*ini, Id::GroupSelected, g->m_strName);
    for (auto& c : m_columns) {
        // Positions are taken as read, without renumbering, so a missing key gives position 0 and
        // several lines can show the same heading.
        c->m_nPosition = ReadInt(*ini, Id::ColumnPosition, c->m_strName);
        c->m_bSelected = ReadInt(*ini, Id::ColumnSelected, c->m_strName);
    }
    return TRUE;
}
