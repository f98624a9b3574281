#pragma once
// Every setting the program keeps, described once: the file, the section, the
// key, the type, the default and, for the document's own settings, the member
// that holds the value. Code reads and writes a setting through its row
// (settings::Id), never by naming section and key itself, so a key is spelt in
// one place only and a misspelt one shows in the tests that read the files the
// program wrote before.
//
// A row whose key is a family ("Pos.: " followed by a column name, "File"
// followed by a number) is completed by the name the caller gives; a row
// without a section of its own (the column settings of the exports and
// imports) is used in the section the caller names.

#include <array>
#include <cstdint>
#include <type_traits>

#include "platform/Ansi.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CIniEx;

// The main window's placement as the settings file keeps it (section "window").
struct WindowPlacement {
    unsigned length = 0;  // 0: nothing stored yet; kWindowPlacementLength once filled
    unsigned flags = 0;
    unsigned showCmd = 0;  // 1 normal, 2 minimised, 3 maximised
    int minPosX = 0, minPosY = 0;
    int maxPosX = 0, maxPosY = 0;
    int normLeft = 0, normTop = 0, normRight = 0, normBottom = 0;
};

// The values the main settings file keeps for the document (sections
// "einstellungen" and "update"): read when the document is made, written back
// when it goes. Their keys and defaults are the rows below.
struct DocSettings {
    int firstStart = 1;  // the welcome dialog is still due
    int treeLevel = 0;   // the depth the tree shows
    bool thousandsSeparator = false;
    int undoLevels = 0;
    int maxDragDrop = 1000;
    int autosave = 1;           // the automatic backup is on
    int autosaveInterval = 15;  // minutes
    int autosaveCount = 0;      // the number of the last backup
    int autosaveMax = 100;      // backups in the ring
    int normalExit = 1;         // the last run ended normally
    int service = 0;            // the service access code
    int autoUpdate = 1;
    CString lastUpdateSearch;  // "dd.mm.yyyy"
    int updateInterval = 14;   // days
};

namespace settings {

// The files (in the per-user folder unless a caller names a path).
inline constexpr const char* kMainFile = "Pelmora.ini";
inline constexpr const char* kFolderFile = "dateipfad.ini";
inline constexpr const char* kSearchFile = "suche.ini";
inline constexpr const char* kRecentFile = "recent.ini";
inline constexpr const char* kErrorWindowFile = "err_win.ini";
inline constexpr const char* kCsvFile = "csv.ini";             // a section per CSV export layout
inline constexpr const char* kCsvImportFile = "csv_etim.ini";  // the ETIM tables' import
inline constexpr const char* kDatabaseFile = "mdb.ini";
// the sections of the files above that are not chosen by a layout, and of the
// profile files the user saves in the column dialogs
inline constexpr const char* kCsvImportSection = "Import";
inline constexpr const char* kDatabaseSection = "Export Artikel";
inline constexpr const char* kCsvExportProfileSection = "csv_out";
inline constexpr const char* kCsvImportProfileSection = "csv_in";
inline constexpr const char* kDatabaseProfileSection = "mdb_out";
// the rows of the column settings of an export or import are kept in all of
// these: csv.ini, csv_etim.ini, mdb.ini, and the profile files (*.prf)
inline constexpr const char* kColumnFiles = "csv.ini csv_etim.ini mdb.ini *.prf";

enum class Type : uint8_t { Text, Int, UInt, Bool };
enum class Holder : uint8_t { None, Doc, Window };

enum Flag : uint8_t {
    FAMILY = 1,          // the key is completed by a name or number the caller gives
    READ_ONLY = 2,       // the document reads it and never writes it back
    FIRST_INSTANCE = 4,  // written back only by the instance that ran first
    ATTENDED = 8,        // written back only by a run with a user ("/auto" leaves it)
    WRITE_DEFAULT = 16,  // written back as its default, not as the value read
};

enum class Id : uint16_t {
    // Pelmora.ini, the document's settings: the order is the order they are written in
    FirstStart,
    TreeLevel,
    ThousandsSeparator,
    UndoLevels,
    MaxDragDrop,
    Autosave,
    AutosaveInterval,
    AutosaveMax,
    AutosaveCount,
    NormalExit,
    Service,
    WindowLength,
    WindowFlags,
    WindowShowCmd,
    WindowMinPosX,
    WindowMinPosY,
    WindowMaxPosX,
    WindowMaxPosY,
    WindowNormLeft,
    WindowNormTop,
    WindowNormRight,
    WindowNormBottom,
    AutoUpdate,
    LastUpdateSearch,
    UpdateInterval,
    // Pelmora.ini, kept by others
    ReportAddress,
    SchemaZipPassword,
    UpdateServer,
    SplitterPos,
    ProgressX,
    ProgressY,
    FolderLoadBmecat,
    FolderExcelExport,
    FolderDatabase,
    FolderGdz,
    FolderImportCsv,
    // dateipfad.ini
    FoldersAllSame,
    FolderWorkFile,
    FolderProfile,
    FolderProtocol,
    // suche.ini
    SearchText,
    ReplaceText,
    SearchField,
    SearchMatchCase,
    SearchWholeWord,
    SearchAction,
    SearchScope,
    // recent.ini
    RecentFile,
    // err_win.ini
    ErrorWinX,
    ErrorWinY,
    ErrorWinWidth,
    ErrorWinHeight,
    // the column settings (csv.ini, csv_etim.ini, mdb.ini, profiles)
    CsvSeparator,
    CsvQuote,
    CsvNoWrap,
    CsvSoftReturn,
    CsvOem,
    CsvDecimalPoint,
    CsvNoHeader,
    GroupSelected,
    ColumnPosition,
    ColumnSelected,
    ColumnTitle,
    ColumnFixedValue,
    ColumnTypeWritten,
    ColumnTypeRead,
    ColumnTable,
    DbType,
    DbInit,
    DbTable,
    DbDropTable,
    DbUpdateTable,
    DbAutoIncrement,
    DbLongChar,
    DbNoBrackets,
    DbDecimalPoint,
    DbNoQuotesFloat,
    Count
};

struct Setting {
    Id id;
    const char* file;     // the file name, or kColumnFiles
    const char* section;  // null: the section the caller names
    const char* key;      // a family's key is its start
    Type type;
    const char* def;  // the value a missing or empty key gives (as the file writes it)
    Holder holder = Holder::None;
    void* (*at)(void* holder) = nullptr;  // the member in the holder; null for Holder::None
    uint8_t flags = 0;

    constexpr bool Has(uint8_t flag) const { return (flags & flag) != 0; }
};

namespace rows {

template <class C>
constexpr Holder HolderOf() {
    if constexpr (std::is_same_v<C, DocSettings>) return Holder::Doc;
    else return Holder::Window;
}

template <class T>
constexpr Type TypeOf() {
    if constexpr (std::is_same_v<T, int>) return Type::Int;
    else if constexpr (std::is_same_v<T, unsigned>) return Type::UInt;
    else if constexpr (std::is_same_v<T, bool>) return Type::Bool;
    else return Type::Text;
}

template <class C, class T>
C ClassOfMember(T C::*);
template <class C, class T>
T TypeOfMember(T C::*);

// A row whose value lives in a member of DocSettings or WindowPlacement: the
// type comes from the member.
template <auto M>
constexpr Setting Member(Id id, const char* section, const char* key, const char* def, uint8_t flags = 0) {
    using C = decltype(ClassOfMember(M));
    using T = decltype(TypeOfMember(M));
    void* (*at)(void*) = [](void* h) -> void* { return &(static_cast<C*>(h)->*M); };
    return Setting{id, kMainFile, section, key, TypeOf<T>(), def, HolderOf<C>(), at, flags};
}

}  // namespace rows

// clang-format off
inline constexpr std::array<Setting, size_t(Id::Count)> kSettings = {{
    // the document's settings, read and written by ReadDocSettings / WriteDocSettings
    rows::Member<&DocSettings::firstStart>(Id::FirstStart, "einstellungen", "erster_start", "1"),
    // depth 1 shows the root and its groups until the user chooses another
    rows::Member<&DocSettings::treeLevel>(Id::TreeLevel, "einstellungen", "anzeige_bis_ebene", "1"),
    rows::Member<&DocSettings::thousandsSeparator>(Id::ThousandsSeparator, "einstellungen", "tausender_trennzeichen", "0"),
    rows::Member<&DocSettings::undoLevels>(Id::UndoLevels, "einstellungen", "undo_ebenen", "0"),
    rows::Member<&DocSettings::maxDragDrop>(Id::MaxDragDrop, "einstellungen", "max_dragdrop", "1000"),
    rows::Member<&DocSettings::autosave>(Id::Autosave, "einstellungen", "autosave", "1"),
    rows::Member<&DocSettings::autosaveInterval>(Id::AutosaveInterval, "einstellungen", "autosave_intervall", "15"),
    rows::Member<&DocSettings::autosaveMax>(Id::AutosaveMax, "einstellungen", "autosave_max", "100"),
    // the backups and their record belong to the instance that runs first
    rows::Member<&DocSettings::autosaveCount>(Id::AutosaveCount, "einstellungen", "autosave_cnt", "0", FIRST_INSTANCE),
    // an unattended run leaves the mark alone: a backup left by a run that did
    // not end normally is still offered at the next start with a user
    rows::Member<&DocSettings::normalExit>(Id::NormalExit, "einstellungen", "normal_beendet", "1",
                                           FIRST_INSTANCE | ATTENDED | WRITE_DEFAULT),
    rows::Member<&DocSettings::service>(Id::Service, "einstellungen", "service", "0", READ_ONLY),
    rows::Member<&WindowPlacement::length>(Id::WindowLength, "window", "len", "0"),
    rows::Member<&WindowPlacement::flags>(Id::WindowFlags, "window", "flags", "0"),
    rows::Member<&WindowPlacement::showCmd>(Id::WindowShowCmd, "window", "showCmd", "0"),
    rows::Member<&WindowPlacement::minPosX>(Id::WindowMinPosX, "window", "MinPosX", "0"),
    rows::Member<&WindowPlacement::minPosY>(Id::WindowMinPosY, "window", "MinPosY", "0"),
    rows::Member<&WindowPlacement::maxPosX>(Id::WindowMaxPosX, "window", "MaxPosX", "0"),
    rows::Member<&WindowPlacement::maxPosY>(Id::WindowMaxPosY, "window", "MaxPosY", "0"),
    rows::Member<&WindowPlacement::normLeft>(Id::WindowNormLeft, "window", "NormPosLeft", "0"),
    rows::Member<&WindowPlacement::normTop>(Id::WindowNormTop, "window", "NormPosTop", "0"),
    rows::Member<&WindowPlacement::normRight>(Id::WindowNormRight, "window", "NormPosRight", "0"),
    rows::Member<&WindowPlacement::normBottom>(Id::WindowNormBottom, "window", "NormPosBottom", "0"),
    rows::Member<&DocSettings::autoUpdate>(Id::AutoUpdate, "update", "aktiviert", "1"),
    rows::Member<&DocSettings::lastUpdateSearch>(Id::LastUpdateSearch, "update", "letzte suche", ""),
    rows::Member<&DocSettings::updateInterval>(Id::UpdateInterval, "update", "interval", "14"),

    // Pelmora.ini, read and written where they are used
    {Id::ReportAddress, kMainFile, "einstellungen", "fehlerreport_adresse", Type::Text, "fehlerreport@brenwick.de"},
    {Id::SchemaZipPassword, kMainFile, "einstellungen", "schema_zip_passwort", Type::Text, ""},
    {Id::UpdateServer, kMainFile, "update", "server", Type::Text, ""},
    {Id::SplitterPos, kMainFile, "window", "SplitterPos", Type::Int, "200"},
    {Id::ProgressX, kMainFile, "Settings", "X", Type::Int, "-1"},
    {Id::ProgressY, kMainFile, "Settings", "Y", Type::Int, "-1"},
    {Id::FolderLoadBmecat, kMainFile, "dateipfad", "bmecat_laden", Type::Text, ""},
    {Id::FolderExcelExport, kMainFile, "dateipfad", "excel_speichern", Type::Text, ""},
    {Id::FolderDatabase, kMainFile, "dateipfad", "db_speichern", Type::Text, ""},
    {Id::FolderGdz, kMainFile, "dateipfad", "gdz", Type::Text, ""},
    {Id::FolderImportCsv, kMainFile, "dateipfad", "import_excel", Type::Text, ""},

    {Id::FoldersAllSame, kFolderFile, "einstellungen", "dateipfad_alle_gleich", Type::Int, "0"},
    {Id::FolderWorkFile, kFolderFile, "dateipfad", "arbeitsdatei", Type::Text, ""},
    {Id::FolderProfile, kFolderFile, "dateipfad", "profil", Type::Text, ""},
    {Id::FolderProtocol, kFolderFile, "dateipfad", "fehlerprotokolldatei", Type::Text, ""},

    // the histories most recent first, numbered from 0; the search fields by their number
    {Id::SearchText, kSearchFile, "preset", "search_", Type::Text, "", Holder::None, nullptr, FAMILY},
    {Id::ReplaceText, kSearchFile, "preset", "replace_", Type::Text, "", Holder::None, nullptr, FAMILY},
    {Id::SearchField, kSearchFile, "preset", "select_", Type::Bool, "0", Holder::None, nullptr, FAMILY},
    {Id::SearchMatchCase, kSearchFile, "preset", "check_case", Type::Int, "0"},
    {Id::SearchWholeWord, kSearchFile, "preset", "check_words", Type::Int, "0"},
    {Id::SearchAction, kSearchFile, "preset", "sel_found", Type::Int, "0"},
    {Id::SearchScope, kSearchFile, "preset", "sel_only", Type::Int, "0"},

    // newest first, numbered from 1
    {Id::RecentFile, kRecentFile, "Recent File List", "File", Type::Text, "", Holder::None, nullptr, FAMILY},

    {Id::ErrorWinX, kErrorWindowFile, "Anzeige", "x", Type::Int, "0"},
    {Id::ErrorWinY, kErrorWindowFile, "Anzeige", "y", Type::Int, "0"},
    {Id::ErrorWinWidth, kErrorWindowFile, "Anzeige", "cx", Type::Int, "0"},
    {Id::ErrorWinHeight, kErrorWindowFile, "Anzeige", "cy", Type::Int, "0"},

    // the file options of a CSV export or import (defaults of csv.ini; a profile
    // file gives 0 for every missing key)
    {Id::CsvSeparator, kColumnFiles, nullptr, "Trennzeichen", Type::Int, "0"},
    {Id::CsvQuote, kColumnFiles, nullptr, "Hochkomma", Type::Int, "1"},
    {Id::CsvNoWrap, kColumnFiles, nullptr, "OpenOffice", Type::Int, "0"},
    {Id::CsvSoftReturn, kColumnFiles, nullptr, "SoftReturn", Type::Int, "10"},
    {Id::CsvOem, kColumnFiles, nullptr, "Zeichensatz", Type::Int, "0"},
    {Id::CsvDecimalPoint, kColumnFiles, nullptr, "Nachkommazeichen", Type::Int, "0"},
    {Id::CsvNoHeader, kColumnFiles, nullptr, "Keine Überschriftszeile"_ansi, Type::Int, "0"},
    // per column group and per column, completed by its name
    {Id::GroupSelected, kColumnFiles, nullptr, "Typ: ", Type::Int, "1", Holder::None, nullptr, FAMILY},
    {Id::ColumnPosition, kColumnFiles, nullptr, "Pos.: ", Type::Int, "-1", Holder::None, nullptr, FAMILY},
    {Id::ColumnSelected, kColumnFiles, nullptr, "Sel.: ", Type::Int, "0", Holder::None, nullptr, FAMILY},
    {Id::ColumnTitle, kColumnFiles, nullptr, "Name: ", Type::Text, "", Holder::None, nullptr, FAMILY},
    {Id::ColumnFixedValue, kColumnFiles, nullptr, "Wert: ", Type::Text, "", Holder::None, nullptr, FAMILY},
    // a column's type is written under "Typ: " beside the groups but read from
    // "Typ : ", which only a file edited by hand holds: a type stays what the
    // program gives the column unless the user sets it there
    {Id::ColumnTypeWritten, kColumnFiles, nullptr, "Typ: ", Type::Text, "", Holder::None, nullptr, FAMILY},
    {Id::ColumnTypeRead, kColumnFiles, nullptr, "Typ : ", Type::Text, "", Holder::None, nullptr, FAMILY},
    {Id::ColumnTable, kColumnFiles, nullptr, "Tab.: ", Type::Text, "", Holder::None, nullptr, FAMILY},
    // the database export ("mdb.ini" and its profiles)
    {Id::DbType, kColumnFiles, nullptr, "Datenbanktyp", Type::Int, "0"},
    {Id::DbInit, kColumnFiles, nullptr, "Initialisierung", Type::Text, ""},
    {Id::DbTable, kColumnFiles, nullptr, "Tabellenname", Type::Text, ""},
    {Id::DbDropTable, kColumnFiles, nullptr, "Tabelle löschen"_ansi, Type::Int, "0"},
    {Id::DbUpdateTable, kColumnFiles, nullptr, "Tabelle aktualisieren", Type::Int, "0"},
    {Id::DbAutoIncrement, kColumnFiles, nullptr, "AUTOINCREMENT Ersatz", Type::Text, ""},
    {Id::DbLongChar, kColumnFiles, nullptr, "LONGCHAR Ersatz", Type::Text, ""},
    {Id::DbNoBrackets, kColumnFiles, nullptr, "Keine eckigen Klammern", Type::Int, "0"},
    {Id::DbDecimalPoint, kColumnFiles, nullptr, "Dezimaltrennzeichen Punkt", Type::Int, "0"},
    {Id::DbNoQuotesFloat, kColumnFiles, nullptr, "Keine Hochkomma bei FLOAT", Type::Int, "0"},
}};
// clang-format on

constexpr bool Equal(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Each row stands at its id; no two rows of one file and section share a key
// unless both are families (a group and a column may share "Typ: ").
constexpr bool TableIsWellFormed() {
    for (size_t i = 0; i < kSettings.size(); ++i) {
        if (size_t(kSettings[i].id) != i) return false;
        if ((kSettings[i].holder == Holder::None) != (kSettings[i].at == nullptr)) return false;
        for (size_t j = 0; j < i; ++j) {
            const Setting& a = kSettings[i];
            const Setting& b = kSettings[j];
            if (Equal(a.file, b.file) && Equal(a.section, b.section) && Equal(a.key, b.key) &&
                !(a.Has(FAMILY) && b.Has(FAMILY)))
                return false;
        }
    }
    return true;
}
static_assert(TableIsWellFormed(), "each row at its id, each key of a section once");

constexpr const Setting& Row(Id id) { return kSettings[size_t(id)]; }

// Where a row is used: the name or number that completes a family's key, and
// the section for a row that has none of its own.
struct Use {
    CString name;
    CString section;
    Use() = default;
    Use(const CString& n) : name(n) {}  // NOLINT: a family's name reads best bare
    Use(const char* n) : name(n) {}     // NOLINT
    Use(int number);                    // NOLINT
    Use& In(const CString& s) {
        section = s;
        return *this;
    }
};

// A row used in section, completed by name.
inline Use In(const CString& section, const CString& name = CString()) {
    Use use(name);
    use.section = section;
    return use;
}

// The section and key a row is stored under.
CString SectionOf(Id id, const Use& use = {});
CString KeyOf(Id id, const Use& use = {});

// As CIniEx's getters: the value is assigned in every case (empty, 0 when the
// key is missing) and true comes back when the stored text is not empty.
BOOL GetText(const CIniEx& ini, Id id, CString& value, const Use& use = {});
BOOL GetInt(const CIniEx& ini, Id id, int& value, const Use& use = {});
BOOL GetUInt(const CIniEx& ini, Id id, unsigned& value, const Use& use = {});
BOOL GetBool(const CIniEx& ini, Id id, bool& value, const Use& use = {});
// The value, or the row's default when the key is missing or empty.
CString TextOr(const CIniEx& ini, Id id, const Use& use = {});
int IntOr(const CIniEx& ini, Id id, const Use& use = {});
// Whether the file holds the key at all (an empty value counts).
bool Has(const CIniEx& ini, Id id, const Use& use = {});
int DefaultInt(Id id);

void SetText(CIniEx& ini, Id id, const CString& value, const Use& use = {});
void SetInt(CIniEx& ini, Id id, int value, const Use& use = {});
void SetUInt(CIniEx& ini, Id id, unsigned value, const Use& use = {});
void SetBool(CIniEx& ini, Id id, bool value, const Use& use = {});
// The stored text as it is (line breaks as single CRs), and stored as it is.
CString GetRaw(const CIniEx& ini, Id id, const Use& use = {});
void SetRaw(CIniEx& ini, Id id, const CString& value, const Use& use = {});

// The rows of the document's settings (Holder::Doc and Holder::Window), read
// into their members: a missing or empty key gives the row's default.
void ReadDocSettings(const CIniEx& ini, DocSettings& doc, WindowPlacement& window);
// Written back in the table's order, as the rows' flags say.
struct WriteScope {
    bool firstInstance = true;  // no other instance ran when this one started
    bool attended = true;       // a user works with this run (not "/auto")
};
void WriteDocSettings(CIniEx& ini, const DocSettings& doc, const WindowPlacement& window, WriteScope scope);

}  // namespace settings
