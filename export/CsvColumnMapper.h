#pragma once
// What the CSV import's mapping dialog shows and does, without a window. Each
// column of the engine is one line, in table order: the field's name and the
// heading of the file column assigned to it, "[ID] <-- [TEXT]". The heading
// is the value of the column whose table index is the field's position (after
// the heading line was read, column i holds the heading of file column i).
// Every change of the assignment swaps the positions of two columns, so the
// lines keep their order and only the headings move. The dialog
// (CDlgModulCsvImport) draws this and forwards its events; tests drive it
// directly. Changes go straight into the engine's column records.

#include "export/CsvColumnSet.h"
#include "platform/CString.h"

class CModulCSVImport;

class CsvColumnMapper {
public:
    // On the columns and groups of the import, edited in place.
    explicit CsvColumnMapper(CModulCSVImport& csv);

    // The options: quoting and separator (hidden controls of the dialog), OEM
    // and no-header (only between the engine and profile files).
    CsvOptions m_options;

    // The file's columns, as its heading line has them; -1 when unknown.
    int m_nFileColumns = -1;

    // When any position lies outside the columns, or names a file column the
    // file lacks (other than the column's own table index, where the identity
    // puts it), every column reads the file column of its own table index.
    // True when that happened.
    bool FallBackToIdentity();

    int LineCount() const { return int(m_columns.size()); }
    const CsvColumn& LineColumn(int line) const { return *m_columns[size_t(line)]; }
    // The heading assigned to a line; empty for a position outside the columns.
    CString Heading(int line) const;
    // "[name] <-- [heading]".
    CString LineText(int line) const;
    int GroupCount() const { return int(m_groups.size()); }
    const CsvColumn& Group(int i) const { return *m_groups[size_t(i)]; }

    void ToggleLine(int line);
    void ToggleGroup(int group);
    void SelectAll();
    void SelectNone();
    void InvertSelection();

    // "hoch": the selected line's heading moves to the line above; returns
    // the line to select then (the heading's new line). A line without one
    // above, or -1, changes nothing and is returned as it is.
    int MoveUp(int line);
    // "runter": the heading moves to the line below; returns that line.
    int MoveDown(int line);
    // A line dropped on another: the two swap their headings. Returns the
    // target line (to be selected), or -1 when nothing changes (no target,
    // the dragged line itself).
    int Drop(int dragged, int target);
    // "automatisch zuordnen": a field whose name equals a heading (letter case
    // counts) gets that heading; of equal headings the one met last.
    void AutoAssign();

    // Profile files, section "csv_in": the options, the groups and each
    // column's position and check mark. SaveProfile: false when the file
    // cannot be written. LoadProfile: FALSE after telling the user when it
    // cannot be read; keys the file lacks read as 0.
    bool SaveProfile(const CString& path);
    BOOL LoadProfile(const CString& path);

private:
    void Swap(int a, int b);

    CsvColumnTable& m_columns;
    CsvColumnTable& m_groups;
};
