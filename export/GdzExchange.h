#pragma once
// The document's two commands for the GAEB/Datanorm intermediate file, and
// the insertion of article records dropped from another running instance.
// No menu, toolbar or accelerator issues the commands: 32889 writes a *.gdz
// file of every checked item of the catalogue tree, 32888 reads one into the
// catalogue, below its root.

#include <functional>
#include <vector>

#include "model/TreeBinding.h"
#include "platform/Ansi.h"
#include "platform/CString.h"

class CSetCtrl;
class CIniEx;

struct GdzCommandContext {
    CSetCtrl* catalog = nullptr;     // the document's catalogue
    ITreeCtrl* tree = nullptr;       // the catalogue tree (null: there is none yet)
    CIniEx* mainSettings = nullptr;  // "dateipfad" / "gdz": the last folder
    // The read command calls it when nodes were imported, before it tells
    // how many: the views show them then.
    std::function<void()> imported;
};

// The dialogs' filter.
inline constexpr const char* kGdzFilter = "Gaeb/Datanorm Zwischendatei (*.gdz)|*.gdz|alle Dateien (*.*)|*.*|";

// The root node that has a tree item: the first node of type 1 among the
// catalogue's nodes (null when there is none).
CSet* GdzRootNode(CSetCtrl& catalog);

// Command 32889: a save dialog, then the file with a message of the number of
// records written. Returns that number; 0 when the dialog was cancelled or
// the catalogue has no root with an item, -1 when nothing could be written
// (the user was told).
int WriteGdzCommand(const GdzCommandContext& context);

// Command 32888: an open dialog, then the file's group and article records go
// below the catalogue's root, in the file's order, and a message tells how
// many (0 too). A file that cannot be read, is damaged or has a version this
// program does not know imports nothing (the user is told). Returns the
// number of nodes imported. When it is above 0, context.imported runs before
// the message: the caller refreshes the views and marks the catalogue
// modified. Without a tree the new nodes have no items: the refresh builds them.
int ReadGdzCommand(const GdzCommandContext& context);

// A block of article records dropped on the tree item hTarget: its records are
// inserted there, with their items. Returns the number of nodes inserted; a
// damaged block inserts nothing (the user is told).
int ImportDroppedRecords(CSetCtrl& catalog, ITreeCtrl* tree, HTREEITEM hTarget,
                         const std::vector<unsigned char>& block);

// The messages.
inline constexpr const char* kGdzWrittenMessage =
    "Es wurden %d Einträge in die Datei geschrieben (inkl. LV-Gruppen)."_ansi;
// The read command's count, in the words of the write command's.
inline constexpr const char* kGdzReadMessage =
    "Es wurden %d Einträge aus der Datei eingelesen (inkl. LV-Gruppen)."_ansi;
inline constexpr const char* kGdzNotWritableMessage = "Die Datei konnte nicht zum Schreiben geöffnet werden."_ansi;
inline constexpr const char* kGdzDamagedMessage =
    "Die Datei ist beschädigt oder keine Gaeb/Datanorm Zwischendatei.\nEs wurde nichts eingelesen."_ansi;
inline constexpr const char* kDroppedRecordsDamagedMessage =
    "Die gezogenen Artikeldaten sind beschädigt.\nEs wurde nichts eingefügt."_ansi;
