/*
 * Edits the export engine's column and group records in place. m_items holds table indices in
 * position order, built by CsvVisitOrder, and every item index the dialog passes is translated
 * through it. MoveUp and MoveDown keep m_items in step themselves, while LoadProfile renumbers the
 * positions and rebuilds the list. Profiles are ini files accessed through the settings layer, and
 * the static helpers pick and remember their folder.
 */
#include "export/CsvColumnChooser.h"

#include <algorithm>

#include "base/CIniEx.h"
#include "base/Settings.h"
#include "export/CModulCSV.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/UiServices.h"

namespace {

const char* const kSection = settings::kCsvExportProfileSection;

using settings::Id;
using settings::In;

int ReadInt(const CIniEx& ini, Id id, const CString& name) {
    int v = 0;
    settings::GetInt(ini, id, v, In(kSection, name));  // missing or empty: 0
    return v;
}

}  // namespace

CsvColumnChooser::CsvColumnChooser(CModulCSV& csv) : m_columns(csv.m_columns), m_groups(csv.m_groups) {
    SetCheckpoint(8200);
    Rebuild();
}

void CsvColumnChooser::Rebuild() { m_items = CsvVisitOrder(m_columns); }

void CsvColumnChooser::ToggleItem(int item) {
    SetCheckpoint(8211);
    if (item < 0 || item >= int(m_items.size())) return;
    CsvColumn& c = *m_columns[size_t(m_items[size_t(item)])];
    c.m_bSelected = c.m_bSelected ? 0 : 1;
}

void CsvColumnChooser::ToggleGroup(int group) {
    SetCheckpoint(8220);
    if (group < 0 || group >= int(m_groups.size())) return;
    CsvColumn& g = *m_groups[size_t(group)];
    g.m_bSelected = g.m_bSelected ? 0 : 1;
}

void CsvColumnChooser::SelectAll() {
    // These three change only the columns in m_items; a column CsvVisitOrder leaves out keeps its
    // check mark.
    for (int i : m_items) m_columns[size_t(i)]->m_bSelected = 1;
}

void CsvColumnChooser::SelectNone() {
    for (int i : m_items) m_columns[size_t(i)]->m_bSelected = 0;
}

void CsvColumnChooser::InvertSelection() {
    for (int i : m_items) m_columns[size_t(i)]->m_bSelected = m_columns[size_t(i)]->m_bSelected ? 0 : 1;
}

int CsvColumnChooser::MoveUp(int item) {
    SetCheckpoint(8213);
    if (item <= 0 || item >= int(m_items.size())) return item;
    CsvColumn& a = *m_columns[size_t(m_items[size_t(item)])];
    CsvColumn& b = *m_columns[size_t(m_items[size_t(item - 1)])];
    SetCheckpoint(8214);
    // Swapping both the positions and the m_items entries keeps the list in position order without
    // a Rebuild. Example: items [3,0,1] with positions 0,1,2; MoveUp(1) gives column 0 position 0
    // and column 3 position 1, leaves items [0,3,1] and returns 0.
    std::swap(a.m_nPosition, b.m_nPosition);
    std::swap(m_items[size_t(item)], m_items[size_t(item - 1)]);
    return item - 1;
}

int CsvColumnChooser::MoveDown(int item) {
    SetCheckpoint(8215);
    if (item < 0 || item + 1 >= int(m_items.size())) return item;
    CsvColumn& a = *m_columns[size_t(m_items[size_t(item)])];
    CsvColumn& b = *m_columns[size_t(m_items[size_t(item + 1)])];
    SetCheckpoint(8216);
    std::swap(a.m_nPosition, b.m_nPosition);
    std::swap(m_items[size_t(item)], m_items[size_t(item + 1)]);
    return item + 1;
}

bool CsvColumnChooser::SaveProfile(const CString& path) {
    std::shared_ptr<CIniEx> ini = CIniEx::Shared(path);
    if (!ini->IsOpen()) return false;
    // true adds the export-only keys (no wrap, decimal point) to the four shared ones.
    WriteCsvProfileOptions(*ini, kSection, m_options, true);
    for (auto& g : m_groups) settings::SetInt(*ini, Id::GroupSelected, g->m_bSelected, In(kSection, g->m_strName));
    for (auto& c : m_columns) {
        // Columns with equal names write to the same keys, so the last one's values remain.
        settings::SetInt(*ini, Id::ColumnPosition, c->m_nPosition, In(kSection, c->m_strName));
        settings::SetInt(*ini, Id::ColumnSelected, c->m_bSelected, In(kSection, c->m_strName));
    }
    return ini->WriteFile() != FALSE;
}

std::shared_ptr<CIniEx> CsvColumnChooser::OpenProfileForReading(const CString& path) {
    CFile probe;
    // The probe decides whether the user is told. A file the probe opens but CIniEx does not gives
    // null without a message.
    if (!probe.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        Ui().AfxMessageBox("Profildatei kann nicht geöffnet werden: "_ansi + desktop::PathForMessage(path), MB_OK);
        return nullptr;
    }
    probe.Close();
    std::shared_ptr<CIniEx> ini = CIniEx::Shared(path);
    return ini->IsOpen() ? ini : nullptr;
}

BOOL CsvColumnChooser::LoadProfile(const CString& path) {
    std::shared_ptr<CIniEx> ini = OpenProfileForReading(path);
    if (!ini) return FALSE;
    ReadCsvProfileOptions(*ini, kSection, m_options, true);
    if (m_options.separator < 0 || m_options.separator > 3) m_options.separator = 0;
    for (auto& g : m_groups) g->m_bSelected = ReadInt(*ini, Id::GroupSelected, g->m_strName);
    for (auto& c : m_columns) {
        // Missing keys give position 0, so several columns may share a position.
        // RenumberCsvColumns below makes the positions distinct before Rebuild. The type changes
        // only when its key exists.
        c->m_nPosition = ReadInt(*ini, Id::ColumnPosition, c->m_strName);
        c->m_bSelected = ReadInt(*ini, Id::ColumnSelected, c->m_strName);
        CString type;
        if (settings::GetText(*ini, Id::ColumnTypeRead, type, In(kSection, c->m_strName))) c->m_strType = type;
    }
    // a profile written for other columns leaves positions shared or missing
    RenumberCsvColumns(m_columns);
    Rebuild();
    return TRUE;
}

CString CsvColumnChooser::ProfileFolder() {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settings::kFolderFile);
    int same = 0;
    // With the all-same flag set, the dialogs get an empty folder.
    if (settings::GetInt(*ini, Id::FoldersAllSame, same) && same) return CString();
    CString folder;
    settings::GetText(*ini, Id::FolderProfile, folder);
    return folder;
}

void CsvColumnChooser::RememberProfileFolder(const CString& chosenPath) {
    int slash = chosenPath.ReverseFind('/');
    // The folder is everything before the last '/'. "/home/a/x.prf" gives "/home/a", "/x.prf"
    // gives "/", and a name without a slash gives an empty folder.
    CString folder = slash > 0 ? chosenPath.Left(slash) : (slash == 0 ? CString("/") : CString());
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(settings::kFolderFile);
    if (!ini->IsOpen()) return;
    settings::SetText(*ini, Id::FolderProfile, folder);
    ini->WriteFile();
}

const char* CsvColumnChooser::ProfileFilter() { return "Profil Dateien (*.prf)|*.prf|Alle Dateien (*.*)|*.*||"; }

FileDialogResult CsvColumnChooser::ChooseProfileFile(bool save) {
    FileDialogRequest req;
    req.save = save;
    req.defaultExt = "prf";
    req.fileName = "*.prf";
    req.filter = ProfileFilter();
    // Only the save dialog asks before overwriting.
    req.overwritePrompt = save;
    req.folder = ProfileFolder();
    return Ui().FileDialog(req);
}
