#pragma once
// The main menu, the tree's context menu, the toolbar, the status bar panes and
// the accelerators as tables, built from the rows of the command table
// (document/CommandTable.h) and the popups' own texts. The main window turns
// them into wx objects; the tables themselves, and the rules that change them
// (trimming the service menu), need no window.
//
// Texts are Windows-1252; accelerators in menu texts are written as the user
// reads them ("\tStrg+N").

#include <vector>

#include "platform/CString.h"

namespace menus {

struct MenuItemDef {
    int id = 0;  // 0: a separator, or a popup when sub is not empty
    const char* text = nullptr;
    const char* prompt = nullptr;  // status-bar text, "\n", tooltip
    bool check = false;            // shows a check mark
    std::vector<MenuItemDef> sub;
};

// The recent files are listed in the file menu where this id stands.
inline constexpr int kRecentFilesPlaceholder = -1;

// Top-level entries of the menu bar, each a popup.
const std::vector<MenuItemDef>& MainMenu();
// The tree view's context menu: one popup "Aufklappen bis".
const std::vector<MenuItemDef>& TreeContextMenu();

// The main menu without the service commands (the rows placed in the service
// menu) unless the service access code is set. A popup that loses all its
// entries stays with no entries.
std::vector<MenuItemDef> TrimmedMainMenu(bool keepServiceCommands);

// An entry of the main menu by id (null when there is none).
const MenuItemDef* FindMenuItem(int id);

struct ToolDef {
    int id;            // 0: separator
    const char* icon;  // icon name (res/icons/<name>.png or an art id)
};
const std::vector<ToolDef>& MainToolBar();
// The index of a command's image among the toolbar's images; -1 when no button has it.
int ToolImageIndex(int id);

struct PaneDef {
    int id;            // 0: the stretching message pane
    const char* text;  // sets the width (and the text of key-state panes)
};
const std::vector<PaneDef>& StatusPanes();

struct AccelDef {
    int modifiers;  // commands::Modifier
    int key;        // commands::KeyCode, or a letter or digit
    int id;
};
const std::vector<AccelDef>& Accelerators();

// Command ids as the toolkit carries them: it takes ids below 0x8000 only, so
// the program's ids from 0x8000 up travel as id - 0x8000 (they land below
// 1000 and from 24000 up, clear of the toolkit's own ids and of the
// program's ids below 0x8000).
int ToToolkitId(int commandId);
int FromToolkitId(int toolkitId);

// The accelerator written in a menu text after the tab ("Strg+N" -> Ctrl, 'N');
// false when the text has none the table knows.
bool ParseMenuAccelerator(const CString& text, int& modifiers, int& key);

// The menu text as the toolkit takes it: "Strg+" becomes "Ctrl+" (the
// toolkit shows the modifier in the user's language).
CString ToolkitMenuText(const CString& text);
// The text without mnemonic marks and accelerator ("Arbeitsdatei öffnen").
CString PlainMenuText(const CString& text);
// The tooltip of a command: the part of its prompt after "\n", else the plain menu text.
CString ToolTipText(int id);

}  // namespace menus
