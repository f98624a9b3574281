#pragma once
// What the CSV export dialog shows and does, without a window: the columns in
// position order with their check marks, the column groups, the options, the
// selection buttons, moving a column up and down, and profile files (*.prf,
// section "csv_out"). The dialog (CDlgModulCsvExport) draws this and forwards
// its events; tests drive it directly. Every change goes straight into the
// engine's column records.

#include <memory>
#include <vector>

#include "base/CIniEx.h"
#include "export/CsvColumnSet.h"
#include "platform/CString.h"
#include "platform/UiServices.h"

class CModulCSV;

class CsvColumnChooser {
public:
    // On the columns and groups of the export, edited in place.
    explicit CsvColumnChooser(CModulCSV& csv);

    // The options: quoting (check box), separator index (list), text without
    // line breaks (check box); OEM, decimal point and no-header pass only
    // between the engine and profile files.
    CsvOptions m_options;

    // The column list as shown: table indices in position order. Rebuilt from
    // the records by Rebuild (the dialog's initialisation).
    void Rebuild();
    const std::vector<int>& Items() const { return m_items; }
    const CsvColumn& ItemColumn(int item) const { return *m_columns[size_t(m_items[size_t(item)])]; }
    int GroupCount() const { return int(m_groups.size()); }
    const CsvColumn& Group(int i) const { return *m_groups[size_t(i)]; }

    void ToggleItem(int item);
    void ToggleGroup(int group);
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    // Swap the column with its neighbour above / below, positions included.
    // Returns the item's new index; an item at the edge (or -1) stays where it is.
    int MoveUp(int item);
    int MoveDown(int item);

    // Profile files. SaveProfile writes the options, the groups and each
    // column's position and check mark; false when the file cannot be written.
    bool SaveProfile(const CString& path);
    // FALSE, after telling the user, when the file cannot be read. Keys the file
    // lacks read as 0 (options off, column unselected); afterwards the columns
    // are renumbered so that every one of them is shown once.
    BOOL LoadProfile(const CString& path);

    // The folder the profile dialogs start in ("dateipfad.ini"), and remembering
    // the folder of a chosen profile file.
    static CString ProfileFolder();
    static void RememberProfileFolder(const CString& chosenPath);
    static const char* ProfileFilter();
    // The save (with the overwrite question) or open dialog for a profile
    // file, starting in ProfileFolder.
    static FileDialogResult ChooseProfileFile(bool save);
    // A profile file opened for reading; null after telling the user
    // ("Profildatei kann nicht geöffnet werden: ") when it cannot be read.
    static std::shared_ptr<CIniEx> OpenProfileForReading(const CString& path);

private:
    CsvColumnTable& m_columns;
    CsvColumnTable& m_groups;
    std::vector<int> m_items;
};
