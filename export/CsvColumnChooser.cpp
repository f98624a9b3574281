#include "export/CsvColumnChooser.h"

#include <algorithm>

#include "base/CIniEx.h"
#include "export/CModulCSV.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/UiServices.h"

namespace {

const char kSection[] = "csv_out";

int ReadInt(const CIniEx& ini, const CString& key) {
    int v = 0;
    ini.GetValueInt(kSection, key, v);  // missing or empty: 0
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
    WriteCsvProfileOptions(*ini, kSection, m_options, true);
    for (auto& g : m_groups) ini->SetValueInt(kSection, "Typ: " + g->m_strName, g->m_bSelected);
    for (auto& c : m_columns) {
        ini->SetValueInt(kSection, "Pos.: " + c->m_strName, c->m_nPosition);
        ini->SetValueInt(kSection, "Sel.: " + c->m_strName, c->m_bSelected);
    }
    return ini->WriteFile() != FALSE;
}

std::shared_ptr<CIniEx> CsvColumnChooser::OpenProfileForReading(const CString& path) {
    CFile probe;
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
    for (auto& g : m_groups) g->m_bSelected = ReadInt(*ini, "Typ: " + g->m_strName);
    for (auto& c : m_columns) {
        c->m_nPosition = ReadInt(*ini, "Pos.: " + c->m_strName);
        c->m_bSelected = ReadInt(*ini, "Sel.: " + c->m_strName);
        CString type;
        if (ini->GetValue(kSection, "Typ : " + c->m_strName, type)) c->m_strType = type;
    }
    // a profile written for other columns leaves positions shared or missing
    RenumberCsvColumns(m_columns);
    Rebuild();
    return TRUE;
}

CString CsvColumnChooser::ProfileFolder() {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile("dateipfad.ini");
    int same = 0;
    if (ini->GetValueInt("einstellungen", "dateipfad_alle_gleich", same) && same) return CString();
    CString folder;
    ini->GetValue("dateipfad", "profil", folder);
    return folder;
}

void CsvColumnChooser::RememberProfileFolder(const CString& chosenPath) {
    int slash = chosenPath.ReverseFind('/');
    CString folder = slash > 0 ? chosenPath.Left(slash) : (slash == 0 ? CString("/") : CString());
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile("dateipfad.ini");
    if (!ini->IsOpen()) return;
    ini->SetValue("dateipfad", "profil", folder);
    ini->WriteFile();
}

const char* CsvColumnChooser::ProfileFilter() { return "Profil Dateien (*.prf)|*.prf|Alle Dateien (*.*)|*.*||"; }

FileDialogResult CsvColumnChooser::ChooseProfileFile(bool save) {
    FileDialogRequest req;
    req.save = save;
    req.defaultExt = "prf";
    req.fileName = "*.prf";
    req.filter = ProfileFilter();
    req.overwritePrompt = save;
    req.folder = ProfileFolder();
    return Ui().FileDialog(req);
}
