#pragma once
// The command table: one row for every command of the program, with everything
// the program knows about it: its id, where it stands in the menus and its menu
// text, its status-bar prompt and tooltip, its toolbar picture, its keys, its
// help page, who answers it, the rule that enables or checks it and the
// function that runs it. Everything else is built from these rows:
//   - the menu bar, the tree's context menu, the toolbar and the accelerators
//     (document/MenuTables.h), which the main window turns into wx objects,
//   - the help page of a command (document/HelpMap.h),
// (both read the rows; the table itself needs neither)
//   - the route of a command and of its state: Run and StateOf below, which
//     the main window calls for every menu, toolbar, key and dialog command.
// A new command is its id (base/CommandIds.h), one row here and the function it
// runs; one the active view or the main window answers is its id, its row, its
// action value (document/CommandContext.h) and the case of the view or window
// for it (tests/testfield builds the core with one of each to show it).
//
// The compile-time check at the end proves every row complete: a row states
// each field, "none" included (kNone, kNoTool, kNoKeys, kNoMenu), so that a
// row that leaves one out does not compile.

#include <span>
#include <string_view>

#include "base/CommandIds.h"
#include "document/CommandContext.h"
#include "platform/DocView.h"

namespace commands {

// The menu a command stands in. The popups' own texts and their order are the
// menu tables' (document/MenuTables.cpp); the commands of one popup stand in
// the order of their rows.
enum class Menu : unsigned char {
    Unstated,  // a row that leaves the field out
    None,      // in no menu: reached by its keys, by a dialog or not at all
    // the menu bar and its popups
    Bar,
    File,
    Edit,
    View,
    Export,
    ExportCsv,
    Extras,
    Help,
    Service,  // kept only with the service access code
    // the tree view's context menu and its popup "Aufklappen bis"
    TreeContext,
    TreeExpand,
};

enum PlaceFlag : unsigned char {
    LINE_ABOVE = 1,  // a separator stands above the item
    CHECK_MARK = 2,  // the item shows a check mark
};

struct Place {
    Menu menu;
    unsigned char flags;
};
constexpr Place In(Menu menu, unsigned char flags = 0) { return {menu, flags}; }
inline constexpr Place kNoMenu{Menu::None, 0};

// A toolbar button: its picture (res/icons/<picture>.png) and its place.
// Buttons stand in the order of their places; a gap in the numbers is a separator.
struct Tool {
    const char* picture;
    int place;
};
constexpr Tool Button(const char* picture, int place) { return {picture, place}; }
inline constexpr Tool kNoTool{"", 0};

// The keys of the accelerator table: letters and digits as their ASCII code,
// the others from this list.
enum KeyCode : int {
    KEY_F1 = 0x1001,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_PAGE_DOWN = 0x1100,
    KEY_PAGE_UP,
    KEY_INSERT,
    KEY_DELETE,
    KEY_BACK,
};
enum Modifier : int { MOD_NONE = 0, MOD_CTRL = 1, MOD_ALT = 2, MOD_SHIFT = 4 };

// A key of the accelerator table (a KeyCode or a letter or digit, with Modifiers).
struct Key {
    int modifiers;
    int key;
};
constexpr Key Plain(int key) { return {MOD_NONE, key}; }
constexpr Key Ctrl(int key) { return {MOD_CTRL, key}; }
constexpr Key Shift(int key) { return {MOD_SHIFT, key}; }
constexpr Key Alt(int key) { return {MOD_ALT, key}; }
constexpr Key CtrlAlt(int key) { return {MOD_CTRL | MOD_ALT, key}; }

// The keys of a command besides the one its menu text names after a tab.
struct Keys {
    Key first, second;  // key 0: none
    bool stated;
};
constexpr Keys KeysOf(Key first, Key second = {0, 0}) { return {first, second, true}; }
inline constexpr Keys kNoKeys{{0, 0}, {0, 0}, true};

// The help book's contents: the page of a command without a topic of its own.
inline constexpr const char* kContentsPage = "index.html";

// "No text": a command without a menu text or without a prompt.
inline constexpr const char* kNone = "";

// Fills the state of a command's menu item or button; it starts enabled, unchecked, with its own text.
using StateRule = void (*)(CommandContext& ctx, CCmdUI& ui);
// Runs a command; id tells a row for several ids which one.
using Action = void (*)(CommandContext& ctx, int id);

struct Command {
    int id;
    Place menu;
    // Windows-1252, with its mnemonic; a key the user can press stands after a
    // tab as the user reads it ("\tStrg+N").
    const char* text;
    // The status-bar text, "\n", the tooltip; without "\n" (or kNone) the
    // tooltip is the menu text without its marks.
    const char* prompt;
    Tool tool;
    Keys keys;
    const char* help;  // the help page (res/help)
    By by;
    StateRule state;
    Action run;
    int lastId = 0;  // a row for a run of ids (the recent files): the last of them
};

// The rules and functions that several rows share.
void Enabled(CommandContext&, CCmdUI&);
// The row of a status pane: it has a state (its text) and runs nothing.
void ShowsOnly(CommandContext&, int);

// Every row, in menu order within each menu.
std::span<const Command> Table();
// The row of a command id (null when no row has it).
const Command* Find(int id);
// Runs command id as its menu entry, button or key does: false when no row has
// it, its answerer is not there or its row only shows a state.
bool Run(CommandContext& ctx, int id);
// The state of command id's menu item or button; disabled when no row has it
// or its answerer is not there.
CCmdUI StateOf(CommandContext& ctx, int id);

// ---- the compile-time check -------------------------------------------------------------------

// The accelerator written in a menu text after the tab ("Strg+N" -> Ctrl, 'N');
// false when there is none the key names know.
constexpr bool ParseAccelerator(std::string_view text, int& modifiers, int& key) {
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view accel = text.substr(tab + 1);
    modifiers = MOD_NONE;
    for (;;) {
        if (accel.starts_with("Strg+")) {
            modifiers |= MOD_CTRL;
            accel.remove_prefix(5);
        } else if (accel.starts_with("Shift+")) {
            modifiers |= MOD_SHIFT;
            accel.remove_prefix(6);
        } else if (accel.starts_with("Alt+")) {
            modifiers |= MOD_ALT;
            accel.remove_prefix(4);
        } else break;
    }
    constexpr struct {
        std::string_view name;
        int key;
    } names[] = {{"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}};
    for (const auto& n : names)
        if (accel == n.name) {
            key = n.key;
            return true;
        }
    if (accel.size() == 1 && ((accel[0] >= 'A' && accel[0] <= 'Z') || (accel[0] >= '0' && accel[0] <= '9'))) {
        key = accel[0];
        return true;
    }
    return false;
}

// Every key of a row (at most three): the one its menu text names, then its others.
constexpr int KeysOfRow(const Command& c, Key (&out)[3]) {
    int n = 0;
    int mods = 0, key = 0;
    if (c.text && ParseAccelerator(c.text, mods, key)) out[n++] = {mods, key};
    for (Key k : {c.keys.first, c.keys.second})
        if (k.key) out[n++] = k;
    return n;
}

namespace check {

constexpr bool Stated(const char* s) { return s != nullptr; }
constexpr bool Empty(const char* s) { return !s || !*s; }
constexpr int LastId(const Command& c) { return c.lastId ? c.lastId : c.id; }

// Each returns the id of the first row that breaks its rule, 0 when none does.
template <std::size_t N>
constexpr int FirstRowWithout(const Command (&rows)[N], bool (*has)(const Command&)) {
    for (const Command& c : rows)
        if (!has(c)) return c.id ? c.id : -1;
    return 0;
}

template <std::size_t N>
constexpr int FirstDoubleId(const Command (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (rows[i].id <= LastId(rows[j]) && rows[j].id <= LastId(rows[i])) return rows[i].id;
    return 0;
}

template <std::size_t N>
constexpr int FirstDoubleKey(const Command (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        Key mine[3] = {};
        const int n = KeysOfRow(rows[i], mine);
        for (std::size_t j = 0; j <= i; ++j) {
            Key theirs[3] = {};
            const int m = KeysOfRow(rows[j], theirs);
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < (j == i ? a : m); ++b)
                    if (mine[a].modifiers == theirs[b].modifiers && mine[a].key == theirs[b].key) return rows[i].id;
        }
    }
    return 0;
}

template <std::size_t N>
constexpr int FirstDoubleButton(const Command (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (rows[i].tool.place && rows[i].tool.place == rows[j].tool.place) return rows[i].id;
    return 0;
}

}  // namespace check

// Instantiated with a table, it compiles only when every row states every
// field, no two rows share an id, a key or a toolbar place, and every row in a
// menu has a text. Where it fails, the compiler's note gives the id of the
// first row at fault ("the comparison reduces to '(33127 == 0)'").
template <const auto& rows>
struct TableCheck {
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.id > 0; }) == 0,
                  "every command row has its id");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.menu.menu != Menu::Unstated; }) == 0,
                  "every command row states its menu (kNoMenu: none)");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return check::Stated(c.text); }) == 0,
                  "every command row states its menu text (kNone: none)");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return check::Stated(c.prompt); }) == 0,
                  "every command row states its prompt and tooltip (kNone: none)");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return check::Stated(c.tool.picture); }) == 0,
                  "every command row states its toolbar button (kNoTool: none)");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.keys.stated; }) == 0,
                  "every command row states its keys (kNoKeys: none besides the one in its menu text)");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return !check::Empty(c.help); }) == 0,
                  "every command row names its help page");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.by != By::Unstated; }) == 0,
                  "every command row states who answers it");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.state != nullptr; }) == 0,
                  "every command row has the rule that enables or checks it");
    static_assert(check::FirstRowWithout(rows, [](const Command& c) { return c.run != nullptr; }) == 0,
                  "every command row has the function that runs it");
    static_assert(check::FirstRowWithout(rows,
                                         [](const Command& c) {
                                             return c.menu.menu == Menu::None || !check::Empty(c.text);
                                         }) == 0,
                  "a command in a menu has a menu text");
    static_assert(check::FirstRowWithout(rows,
                                         [](const Command& c) {
                                             int mods = 0, key = 0;
                                             return !c.text ||
                                                    std::string_view(c.text).find('\t') == std::string_view::npos ||
                                                    ParseAccelerator(c.text, mods, key);
                                         }) == 0,
                  "the key after the tab of a menu text is one the accelerator table knows");
    static_assert(check::FirstDoubleId(rows) == 0, "no two command rows share an id");
    static_assert(check::FirstDoubleKey(rows) == 0, "no two commands share a key");
    static_assert(check::FirstDoubleButton(rows) == 0, "no two toolbar buttons share a place");
    static constexpr bool ok = true;
};

}  // namespace commands
