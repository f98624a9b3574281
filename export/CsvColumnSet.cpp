/*
 * Holds the CSV engine's column table and the helpers the export chooser and import mapper share.
 * Columns are appended with their table index as position and indexed by name, with later equal
 * names chained behind the first. Groups sit in a separate list outside that index. CsvVisitOrder
 * turns positions into a shown order, and RenumberCsvColumns then makes the positions distinct.
 * LoadProfileKeys reads a section of a user settings file, and LoadProfile renumbers after it.
 */
#include "export/CsvColumnSet.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <unordered_set>

#include "base/CIniEx.h"
#include "base/Settings.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"

namespace {

using settings::Id;
using settings::In;

}  // namespace

CString CsvColumnSet::PathForMessage(const CString& path) { return desktop::PathForMessage(path); }

// ---- column order -------------------------------------------------------------------------

std::vector<int> CsvVisitOrder(const CsvColumnTable& columns) {
    const int n = int(columns.size());
    // Positions outside 0..n-1 go into no bucket, so their columns are never visited.
    std::vector<std::vector<int>> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int p = columns[size_t(i)]->m_nPosition;
        if (p >= 0 && p < n) at[size_t(p)].push_back(i);  // table order within a position
    }
    std::vector<int> order;
    int scan = 0;  // where the current pass goes on
    // Position p takes the holder at or after the table index where the previous pick stopped,
    // otherwise its lowest holder. Example: positions [1,0,0,2] give buckets {1,2}, {0}, {3}, {}.
    // Position 0 takes 1, position 1 wraps to 0, position 2 takes 3, and the empty position 3 ends
    // the list at [1,0,3], leaving column 2 out. No index appears twice.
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
    // Columns left out keep their relative order: by old position, negative ones last, equal ones
    // in table order.
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return key(a) < key(b); });
    int pos = 0;
    // Continuing the example, columns 1, 0 and 3 get 0, 1, 2 and column 2 gets 3, so positions end
    // up distinct from 0 to n-1.
    for (int i : order) columns[size_t(i)]->m_nPosition = pos++;
    for (int i : rest) columns[size_t(i)]->m_nPosition = pos++;
}

// ---- profile files ----------------------------------------------------------------------

void WriteCsvProfileOptions(CIniEx& ini, const char* section, const CsvOptions& options, bool withExport) {
    settings::SetInt(ini, Id::CsvSeparator, options.separator, In(section));
    settings::SetInt(ini, Id::CsvQuote, options.quote, In(section));
    settings::SetInt(ini, Id::CsvOem, options.oem, In(section));
    settings::SetInt(ini, Id::CsvNoHeader, options.noHeader, In(section));
    if (!withExport) return;
    settings::SetInt(ini, Id::CsvNoWrap, options.noWrap, In(section));
    settings::SetInt(ini, Id::CsvDecimalPoint, options.decimalPoint, In(section));
}

void ReadCsvProfileOptions(const CIniEx& ini, const char* section, CsvOptions& options, bool withExport) {
    auto read = [&](Id id) {
        int v = 0;
        settings::GetInt(ini, id, v, In(section));  // missing or empty: 0
        return v;
    };
    // The separator is taken as read; the callers clamp its range.
    options.separator = read(Id::CsvSeparator);
    options.quote = read(Id::CsvQuote) != 0;
    options.oem = read(Id::CsvOem) != 0;
    options.noHeader = read(Id::CsvNoHeader) != 0;
    if (!withExport) return;
    options.noWrap = read(Id::CsvNoWrap) != 0;
    options.decimalPoint = read(Id::CsvDecimalPoint) != 0;
}

// ---- the column table ---------------------------------------------------------------------

void CsvColumnSet::ResetColumns() {
    m_columns.clear();
    m_groups.clear();
    m_byName.clear();
    m_nextSameName.clear();
    m_nRefused = 0;
    m_strFirstRefused.Empty();
    // Only quote, separator and no wrap go back to their defaults; the other options keep their
    // values.
    m_options.quote = true;
    m_options.separator = 0;
    m_options.noWrap = false;
}

BOOL CsvColumnSet::AddColumn(const CString& name, const CString& type, int selected) {
    // Refused columns are only counted; the first refused name is kept.
    if (int(m_columns.size()) >= kMaxCsvColumns) {
        if (m_nRefused++ == 0) m_strFirstRefused = name;
        return FALSE;
    }
    auto col = std::make_unique<CsvColumn>();
    col->m_strName = name;
    col->m_strTitle = name;
    col->m_strType = type;
    col->m_bSelected = selected;
    col->m_nPosition = int(m_columns.size());
    int index = int(m_columns.size());
    m_columns.push_back(std::move(col));
    m_nextSameName.push_back(-1);
    // m_byName keeps the first index of a name, and a later equal name is appended to the end of
    // its chain in m_nextSameName. Example: "A" at 0, 2 and 5 maps to 0, with next[0] = 2 and
    // next[2] = 5.
    auto [it, inserted] = m_byName.try_emplace(name.str(), index);
    if (!inserted) {
        int last = it->second;
        while (m_nextSameName[size_t(last)] >= 0) last = m_nextSameName[size_t(last)];
        m_nextSameName[size_t(last)] = index;
    }
    return TRUE;
}

void CsvColumnSet::AddGroup(const CString& name) {
    auto group = std::make_unique<CsvColumn>();
    group->m_strName = name;
    group->m_strTitle = name;
    m_groups.push_back(std::move(group));
}

int CsvColumnSet::FindColumn(const CString& name) const {
    // Gives the first column of that name, or -1; groups are never found.
    auto it = m_byName.find(name.view());
    return it == m_byName.end() ? -1 : it->second;
}

void CsvColumnSet::DropColumnsFrom(size_t keep) {
    if (keep >= m_columns.size()) return;
    // columns are appended, so the name chains run from lower to higher indices
    m_columns.resize(keep);
    m_nextSameName.resize(keep);
    // Links into the dropped range are cut. A name whose first index is dropped has its whole
    // chain there, so its map entry goes too.
    for (int& next : m_nextSameName)
        if (next >= int(keep)) next = -1;
    for (auto it = m_byName.begin(); it != m_byName.end();)
        it = it->second >= int(keep) ? m_byName.erase(it) : std::next(it);
}

// ---- profiles ---------------------------------------------------------------------------------

BOOL CsvColumnSet::LoadProfile(const CString& settingsFile, const CString& section) {
    // Returns TRUE even when the settings file cannot be opened.
    LoadProfileKeys(settingsFile, section);
    RenumberCsvColumns(m_columns);
    return TRUE;
}

void CsvColumnSet::LoadProfileKeys(const CString& settingsFile, const CString& section) {
    SetCheckpoint(6040);
    m_options.quote = true;
    m_options.separator = 0;
    for (auto& g : m_groups) g->m_bSelected = 1;
    // -1 marks a column the section has not placed yet.
    for (auto& c : m_columns) c->m_nPosition = -1;

    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settingsFile);
    // Without the settings file, every column is selected and placed at its table index.
    if (!ini->IsOpen()) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_columns[i]->m_nPosition = int(i);
            m_columns[i]->m_bSelected = 1;
        }
        return;
    }
    m_options.separator = settings::IntOr(*ini, Id::CsvSeparator, In(section));
    m_options.quote = settings::IntOr(*ini, Id::CsvQuote, In(section)) != 0;
    m_options.noWrap = settings::IntOr(*ini, Id::CsvNoWrap, In(section)) != 0;
    m_options.softReturn = settings::IntOr(*ini, Id::CsvSoftReturn, In(section));
    m_options.oem = settings::IntOr(*ini, Id::CsvOem, In(section)) != 0;
    m_options.decimalPoint = settings::IntOr(*ini, Id::CsvDecimalPoint, In(section)) != 0;
    m_options.noHeader = settings::IntOr(*ini, Id::CsvNoHeader, In(section)) != 0;
    for (auto& g : m_groups) g->m_bSelected = settings::IntOr(*ini, Id::GroupSelected, In(section, g->m_strName));

    SetCheckpoint(6039);
    std::unordered_set<int> held;  // positions of the columns read so far
    int maxPos = 0;
    for (auto& c : m_columns) {
        int v = 0;
        c->m_nPosition = settings::IntOr(*ini, Id::ColumnPosition, In(section, c->m_strName));
        // The check mark and the type change only when their keys exist; the title falls back to
        // the name.
        if (settings::GetInt(*ini, Id::ColumnSelected, v, In(section, c->m_strName))) c->m_bSelected = v;
        CString text;
        c->m_strTitle = settings::GetText(*ini, Id::ColumnTitle, text, In(section, c->m_strName)) ? text : c->m_strName;
        c->m_strFixed = settings::TextOr(*ini, Id::ColumnFixedValue, In(section, c->m_strName));
        if (settings::GetText(*ini, Id::ColumnTypeRead, text, In(section, c->m_strName))) c->m_strType = text;
        // A repeated position becomes one past the highest read so far, which nothing holds yet.
        // Example: positions read as 0, 0, 1 become 0, 1, 2.
        if (c->m_nPosition >= 0 && held.count(c->m_nPosition)) c->m_nPosition = maxPos + 1;
        if (c->m_nPosition >= 0) held.insert(c->m_nPosition);
        maxPos = std::max(maxPos, c->m_nPosition);
    }
    // columns the section does not place take the free positions in table order
    int next = 0;
    for (auto& c : m_columns) {
        // Columns still at -1 take the lowest free positions in table order: with {0, 2} held, two
        // such columns get 1 and 3.
        if (c->m_nPosition != -1) continue;
        while (next < int(m_columns.size()) && held.count(next)) ++next;
        c->m_nPosition = next;
        held.insert(next);
    }
}

BOOL CsvColumnSet::SaveProfile(const CString& settingsFile, const CString& section) {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settingsFile);
    if (!ini->IsOpen()) return FALSE;
    settings::SetInt(*ini, Id::CsvSeparator, m_options.separator, In(section));
    settings::SetInt(*ini, Id::CsvQuote, m_options.quote, In(section));
    settings::SetInt(*ini, Id::CsvNoWrap, m_options.noWrap, In(section));
    settings::SetInt(*ini, Id::CsvSoftReturn, m_options.softReturn, In(section));
    settings::SetInt(*ini, Id::CsvOem, m_options.oem, In(section));
    settings::SetInt(*ini, Id::CsvDecimalPoint, m_options.decimalPoint, In(section));
    settings::SetInt(*ini, Id::CsvNoHeader, m_options.noHeader, In(section));
    for (auto& g : m_groups) settings::SetInt(*ini, Id::GroupSelected, g->m_bSelected, In(section, g->m_strName));
    SetCheckpoint(6038);
    for (auto& c : m_columns) {
        // Unnamed columns are not saved, so they never share keys.
        if (c->m_strName.IsEmpty()) continue;
        settings::SetInt(*ini, Id::ColumnPosition, c->m_nPosition, In(section, c->m_strName));
        settings::SetInt(*ini, Id::ColumnSelected, c->m_bSelected, In(section, c->m_strName));
        settings::SetText(*ini, Id::ColumnTitle, c->m_strTitle, In(section, c->m_strName));
        settings::SetText(*ini, Id::ColumnTypeWritten, c->m_strType, In(section, c->m_strName));
    }
    return ini->WriteFile();
}
