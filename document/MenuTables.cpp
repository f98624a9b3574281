/*
 * Builds the main menu, the tree's context menu, the toolbar, the status panes and the
 * accelerators from the rows of the command table. Each table is built once, on its first request,
 * into a function-local static, and the later lookups read that cached copy. A menu's entries are
 * its command rows in table order, followed by the popups that kPopups places under it, built
 * recursively. Trimming returns a fresh copy and leaves the cached menu untouched. The remaining
 * helpers map ids between the program and the toolkit and reshape menu texts for the toolkit, for
 * plain display and for tooltips.
 */
#include "document/MenuTables.h"

#include <algorithm>
#include <string_view>

#include "base/CommandIds.h"
#include "document/CommandTable.h"

namespace menus {

namespace {

using M = MenuItemDef;
using commands::Menu;

// The popups and where they stand: in the menu bar, the tree's context menu or
// another popup, in this order, after the commands of the popup that holds them.
struct PopupDef {
    Menu menu;
    Menu parent;
    const char* text;
};
// Popups are appended to their parent in the order of this array. In the menu bar they therefore
// stand File, Edit, View, Export, Extras, Help, Service from left to right, and the CSV popup
// comes after the Export menu's own commands.
constexpr PopupDef kPopups[] = {
    {Menu::File, Menu::Bar, "&Datei"},
    {Menu::Edit, Menu::Bar, "&Bearbeiten"},
    {Menu::View, Menu::Bar, "&Ansicht"},
    {Menu::Export, Menu::Bar, "&Export"},
    {Menu::ExportCsv, Menu::Export, "&Excel/CSV-Datei"},
    {Menu::Extras, Menu::Bar, "&Extras"},
    {Menu::Help, Menu::Bar, "&?"},
    {Menu::Service, Menu::Bar, " "},
    {Menu::TreeExpand, Menu::TreeContext, "Aufklappen bis"},
};

// The entries of a menu: its commands in the order of their rows, then its popups.
std::vector<M> ItemsOf(Menu menu) {
    std::vector<M> items;
    for (const commands::Command& c : commands::Table()) {
        if (c.menu.menu != menu) continue;
        // A separator is added only when the menu already holds items, so a LINE_ABOVE flag on a
        // menu's first row adds no leading line.
        if ((c.menu.flags & commands::LINE_ABOVE) && !items.empty()) items.push_back(M{});
        // a row for a run of ids is a list the main window fills in where its entry stands
        const int id = c.lastId ? kRecentFilesPlaceholder : c.id;
        // An empty prompt is stored as null so that ToolTipText falls back to the menu text. Each
        // row's prompt is dereferenced here, so it must not be null.
        items.push_back(M{id, c.text, *c.prompt ? c.prompt : nullptr, (c.menu.flags & commands::CHECK_MARK) != 0, {}});
    }
    for (const PopupDef& p : kPopups)
        if (p.parent == menu) items.push_back(M{0, p.text, nullptr, false, ItemsOf(p.menu)});
    return items;
}

const M* FindIn(const std::vector<M>& items, int id) {
    for (const M& m : items) {
        // Id 0 never matches, so separators and popups are only searched through. The walk is
        // depth-first, so the first match in menu order wins.
        if (m.id == id && id != 0) return &m;
        if (const M* found = FindIn(m.sub, id)) return found;
    }
    return nullptr;
}

// The service commands are the rows placed in the service menu.
bool IsServiceCommand(int id) {
    // Separators, popups and the recent-files placeholder (-1) are never looked up.
    const commands::Command* row = id > 0 ? commands::Find(id) : nullptr;
    return row && row->menu.menu == Menu::Service;
}

std::vector<M> Trim(const std::vector<M>& items, bool keepService) {
    std::vector<M> out;
    for (const M& m : items) {
        if (!keepService && IsServiceCommand(m.id)) continue;
        M copy = m;
        // Nested popups are trimmed as well. A popup whose entries all go stays in the menu with
        // no entries.
        copy.sub = Trim(m.sub, keepService);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

const std::vector<MenuItemDef>& MainMenu() {
    // Any later change to the command table is not reflected after this first call.
    static const std::vector<M> menu = ItemsOf(Menu::Bar);
    return menu;
}

const std::vector<MenuItemDef>& TreeContextMenu() {
    static const std::vector<M> menu = ItemsOf(Menu::TreeContext);
    return menu;
}

std::vector<MenuItemDef> TrimmedMainMenu(bool keepServiceCommands) { return Trim(MainMenu(), keepServiceCommands); }

const MenuItemDef* FindMenuItem(int id) { return FindIn(MainMenu(), id); }

const std::vector<ToolDef>& MainToolBar() {
    static const std::vector<ToolDef> tools = [] {
        std::vector<const commands::Command*> buttons;
        for (const commands::Command& c : commands::Table())
            if (c.tool.place) buttons.push_back(&c);
        // The buttons follow the rows' places, not the table order.
        std::sort(buttons.begin(), buttons.end(), [](auto a, auto b) { return a->tool.place < b->tool.place; });
        std::vector<ToolDef> t;
        int last = 0;
        for (const commands::Command* c : buttons) {
            // a gap in the places is a separator
            if (last && c->tool.place > last + 1) t.push_back({0, nullptr});
            t.push_back({c->id, c->tool.picture});
            last = c->tool.place;
        }
        return t;
    }();
    return tools;
}

int ToolImageIndex(int id) {
    // Only the buttons count towards the image index: in [A, separator, B], B gets image 1.
    int image = 0;
    for (const ToolDef& t : MainToolBar()) {
        if (t.id == 0) continue;
        if (t.id == id) return image;
        ++image;
    }
    return -1;
}

const std::vector<PaneDef>& StatusPanes() {
    static const std::vector<PaneDef> panes = {
        {0, nullptr},
        {ID_INDICATOR_SELECTION, "                                    "},  // 36 blanks
        {ID_INDICATOR_SPARE, "                    "},                      // 20 blanks
        {ID_INDICATOR_CAPS, "UF"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "RF"},
    };
    return panes;
}

const std::vector<AccelDef>& Accelerators() {
    static const std::vector<AccelDef> table = [] {
        std::vector<AccelDef> t;
        for (const commands::Command& c : commands::Table()) {
            commands::Key keys[3] = {};
            const int n = commands::KeysOfRow(c, keys);
            for (int k = 0; k < n; ++k) t.push_back({keys[k].modifiers, keys[k].key, c.id});
        }
        return t;
    }();
    return table;
}

// A command id of 0x8005 travels as 5, and FromToolkitId turns the 5 back into 0x8005.
int ToToolkitId(int commandId) { return commandId >= 0x8000 ? commandId - 0x8000 : commandId; }

int FromToolkitId(int toolkitId) {
    // Only the toolkit ids from 1 to 999 and from 24000 up to 0x7FFF are shifted back; 0 and the
    // ids from 1000 to 23999 pass unchanged. The round trip therefore holds for program ids from
    // 0x8001 to 0x83E7 and from 0x8000 + 24000 up to 0xFFFF.
    if ((toolkitId > 0 && toolkitId < 1000) || (toolkitId >= 24000 && toolkitId < 0x8000)) return toolkitId + 0x8000;
    return toolkitId;
}

bool ParseMenuAccelerator(const CString& text, int& modifiers, int& key) {
    return commands::ParseAccelerator(std::string_view(text.c_str(), size_t(text.GetLength())), modifiers, key);
}

CString ToolkitMenuText(const CString& text) {
    int tab = text.Find('\t');
    if (tab < 0) return text;
    CString accel = text.Mid(tab + 1);
    // Only the part after the tab is changed, so a "Strg+" inside the label itself stays as it is.
    accel.Replace("Strg+", "Ctrl+");
    return text.Left(tab + 1) + accel;
}

CString PlainMenuText(const CString& text) {
    int tab = text.Find('\t');
    CString plain = tab >= 0 ? text.Left(tab) : text;
    plain.Remove('&');
    // A text such as "&Suchen...\tStrg+F" becomes "Suchen". A text that is only "..." stays,
    // because the trailing dots are removed only when more than three characters are left.
    if (plain.GetLength() > 3 && plain.Right(3) == "...") plain = plain.Left(plain.GetLength() - 3);
    return plain;
}

CString ToolTipText(int id) {
    const MenuItemDef* item = FindMenuItem(id);
    if (!item) return CString();
    if (item->prompt) {
        CString prompt(item->prompt);
        // A prompt without "\n" gives no tooltip of its own, and the plain menu text is used
        // instead.
        int nl = prompt.Find('\n');
        if (nl >= 0) return prompt.Mid(nl + 1);
    }
    return PlainMenuText(item->text);
}

}  // namespace menus
