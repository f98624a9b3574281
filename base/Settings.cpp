/*
 * Resolves a row of the settings table to its section and key and passes reads and writes through
 * to CIniEx, then uses the table to read and write the document's settings in bulk. Every getter,
 * setter and Or helper goes through SectionOf and KeyOf, which combine the row with the caller's
 * Use. ReadDocSettings and WriteDocSettings walk kSettings in order, find each row's holder object
 * via HolderObject, reach the member through the row's at function and cast it by the row's type;
 * rows without a holder are skipped.
 */
#include "base/Settings.h"

#include <cstdlib>

#include "base/CIniEx.h"

namespace settings {

// A numbered family member becomes its decimal text: Use(3) with RecentFile gives the key "File3".
Use::Use(int number) { name.Format("%d", number); }

CString SectionOf(Id id, const Use& use) {
    const Setting& row = Row(id);
    // A row's own section wins; only rows with a null section, the column settings, take the
    // caller's, so any section in the Use is ignored for all other rows.
    return row.section ? CString(row.section) : use.section;
}

CString KeyOf(Id id, const Use& use) {
    const Setting& row = Row(id);
    // Only FAMILY rows append the caller's name: ColumnPosition with name "Preis" gives "Pos.:
    // Preis"; other rows drop the name.
    return row.Has(FAMILY) ? CString(row.key) + use.name : CString(row.key);
}

BOOL GetText(const CIniEx& ini, Id id, CString& value, const Use& use) {
    return ini.GetValue(SectionOf(id, use), KeyOf(id, use), value);
}

BOOL GetInt(const CIniEx& ini, Id id, int& value, const Use& use) {
    return ini.GetValueInt(SectionOf(id, use), KeyOf(id, use), value);
}

BOOL GetUInt(const CIniEx& ini, Id id, unsigned& value, const Use& use) {
    return ini.GetValueUInt(SectionOf(id, use), KeyOf(id, use), value);
}

BOOL GetBool(const CIniEx& ini, Id id, bool& value, const Use& use) {
    return ini.GetValueBool(SectionOf(id, use), KeyOf(id, use), value);
}

// atoi turns the default text into a number; a default that is not a number gives 0.
int DefaultInt(Id id) { return std::atoi(Row(id).def); }

CString TextOr(const CIniEx& ini, Id id, const Use& use) {
    CString value;
    // GetText returns false on a missing or empty stored text, and that switches to the row's
    // default.
    return GetText(ini, id, value, use) ? value : CString(Row(id).def);
}

int IntOr(const CIniEx& ini, Id id, const Use& use) {
    int value = 0;
    return GetInt(ini, id, value, use) ? value : DefaultInt(id);
}

bool Has(const CIniEx& ini, Id id, const Use& use) {
    // The key is looked up within the section FindSection returns, and any non-negative index
    // counts, so a key stored with an empty value still counts.
    return ini.FindKey(ini.FindSection(SectionOf(id, use)), KeyOf(id, use)) >= 0;
}

void SetText(CIniEx& ini, Id id, const CString& value, const Use& use) {
    ini.SetValue(SectionOf(id, use), KeyOf(id, use), value);
}

void SetInt(CIniEx& ini, Id id, int value, const Use& use) {
    ini.SetValueInt(SectionOf(id, use), KeyOf(id, use), value);
}

void SetUInt(CIniEx& ini, Id id, unsigned value, const Use& use) {
    ini.SetValueUInt(SectionOf(id, use), KeyOf(id, use), value);
}

void SetBool(CIniEx& ini, Id id, bool value, const Use& use) {
    ini.SetValueBool(SectionOf(id, use), KeyOf(id, use), value);
}

CString GetRaw(const CIniEx& ini, Id id, const Use& use) { return ini.GetRawValue(SectionOf(id, use), KeyOf(id, use)); }

void SetRaw(CIniEx& ini, Id id, const CString& value, const Use& use) {
    ini.SetRawValue(SectionOf(id, use), KeyOf(id, use), value);
}

// ---- the document's settings ----------------------------------------------------------------

namespace {

// Maps a row's holder tag to the object passed in; Holder::None rows give null, and both loops
// skip them.
void* HolderObject(const Setting& row, DocSettings& doc, WindowPlacement& window) {
    switch (row.holder) {
    case Holder::Doc: return &doc;
    case Holder::Window: return &window;
    case Holder::None: break;
    }
    return nullptr;
}

}  // namespace

void ReadDocSettings(const CIniEx& ini, DocSettings& doc, WindowPlacement& window) {
    for (const Setting& row : kSettings) {
        void* holder = HolderObject(row, doc, window);
        if (!holder) continue;
        // row.at turns the holder pointer into the member's address; the casts below depend on
        // row.type matching that member, which rows::Member derives from the member's own type.
        void* member = row.at(holder);
        switch (row.type) {
        case Type::Text: *static_cast<CString*>(member) = TextOr(ini, row.id); break;
        case Type::Int: *static_cast<int*>(member) = IntOr(ini, row.id); break;
        // The unsigned default is parsed with strtoul because DefaultInt returns int; for Bool any
        // non-zero default counts as true.
        case Type::UInt: {
            unsigned v = 0;
            *static_cast<unsigned*>(member) =
                GetUInt(ini, row.id, v) ? v : unsigned(std::strtoul(row.def, nullptr, 10));
            break;
        }
        case Type::Bool: {
            bool v = false;
            *static_cast<bool*>(member) = GetBool(ini, row.id, v) ? v : DefaultInt(row.id) != 0;
            break;
        }
        }
    }
}

void WriteDocSettings(CIniEx& ini, const DocSettings& doc, const WindowPlacement& window, WriteScope scope) {
    // the loop reads members only; the holders are not changed
    DocSettings& d = const_cast<DocSettings&>(doc);
    WindowPlacement& w = const_cast<WindowPlacement&>(window);
    for (const Setting& row : kSettings) {
        void* holder = HolderObject(row, d, w);
        // READ_ONLY rows such as Service are filled by ReadDocSettings but never written here.
        if (!holder || row.Has(READ_ONLY)) continue;
        // A row carrying both FIRST_INSTANCE and ATTENDED needs both scope flags, so NormalExit is
        // written only by a first instance that has a user.
        if (row.Has(FIRST_INSTANCE) && !scope.firstInstance) continue;
        if (row.Has(ATTENDED) && !scope.attended) continue;
        // The default text is stored raw in place of the member, so NormalExit is written as "1"
        // whatever value was read.
        if (row.Has(WRITE_DEFAULT)) {
            SetRaw(ini, row.id, row.def);
            continue;
        }
        const void* member = row.at(holder);
        switch (row.type) {
        case Type::Text: SetText(ini, row.id, *static_cast<const CString*>(member)); break;
        case Type::Int: SetInt(ini, row.id, *static_cast<const int*>(member)); break;
        case Type::UInt: SetUInt(ini, row.id, *static_cast<const unsigned*>(member)); break;
        case Type::Bool: SetBool(ini, row.id, *static_cast<const bool*>(member)); break;
        }
    }
}

}  // namespace settings
