#include "document/MenuTables.h"

#include <algorithm>

#include "base/CommandIds.h"
#include "platform/Ansi.h"

namespace menus {

namespace {

using M = MenuItemDef;

M Item(int id, const char* text, const char* prompt = nullptr) { return M{id, text, prompt, false, {}}; }
M Check(int id, const char* text, const char* prompt = nullptr) { return M{id, text, prompt, true, {}}; }
M Separator() { return M{}; }
M Popup(const char* text, std::vector<M> sub) { return M{0, text, nullptr, false, std::move(sub)}; }

std::vector<M> BuildMainMenu() {
    return {
        Popup("&Datei",
              {
                  Item(ID_FILE_NEW, "&Neue Arbeitsdatei\tStrg+N", "Erstellt eine neue, leere Arbeitsdatei\nNeu"),
                  Item(ID_FILE_OPEN, "Arbeitsdatei ö&ffnen...\tStrg+O"_ansi,
                       "Öffnet eine bestehende Arbeitsdatei oder BMEcat-Datei\nÖffnen"_ansi),
                  Item(ID_FILE_SAVE, "Arbeitsdatei s&peichern\tStrg+S", "Speichert die Arbeitsdatei\nSpeichern"),
                  Item(ID_FILE_SAVE_AS, "Arbeitsdatei speichern &unter...",
                       "Speichert die Arbeitsdatei unter einem neuen Namen\nSpeichern unter"),
                  Separator(),
                  Item(ID_LOAD_BMECAT, "BMEcat Datei &laden",
                       "Lädt eine BMEcat-Datei in den Katalog\nBMEcat Datei laden"_ansi),
                  Separator(),
                  Item(kRecentFilesPlaceholder, "Zuletzt geöffnete Datei"_ansi),
                  Separator(),
                  Item(ID_APP_EXIT, "&Beenden",
                       "Beendet das Programm; fragt, ob Änderungen gespeichert werden sollen\nBeenden"_ansi),
              }),
        Popup(
            "&Bearbeiten",
            {
                Item(ID_UNDO, "&Rückgängig\tStrg+Z"_ansi, "Macht die letzte Aktion rückgängig\nRückgängig"_ansi),
                Item(ID_REDO, "&Wiederholen\tStrg+Y",
                     "Stellt die zuletzt rückgängig gemachte Aktion wieder her\nWiederherstellen"),
                Separator(),
                Item(ID_EDIT_CUT, "&Ausschneiden\tStrg+X",
                     "Entfernt die Markierung und legt sie in die Zwischenablage\nAusschneiden"),
                Item(ID_EDIT_COPY, "&Kopieren\tStrg+C", "Kopiert die Markierung in die Zwischenablage\nKopieren"),
                Item(ID_EDIT_PASTE, "E&infügen\tStrg+V"_ansi, "Fügt den Inhalt der Zwischenablage ein\nEinfügen"_ansi),
                Item(ID_EDIT_CLEAR_FOCUS, "&Löschen"_ansi, "Löscht die Markierung\nLöschen"_ansi),
                Separator(),
                Item(ID_SEARCH_REPLACE, "&Suchen und Ersetzen\tF3",
                     "Sucht und ersetzt Texte in den Artikeln\nSuchen und Ersetzen"),
                Separator(),
                Item(ID_SELECT_ALL, "A&lle Artikel auswählen"_ansi),
                Item(ID_SELECT_NONE, "Alle Artikel &nicht auswählen"_ansi),
                Item(ID_INVERT_SELECTION, "Auswahl in&vertieren"),
                Separator(),
                Item(ID_DELETE_SELECTED, "Ausge&wählte Artikel löschen"_ansi),
            }),
        Popup("&Ansicht",
              {
                  Check(ID_VIEW_TOOLBAR, "&Symbolleiste", "Blendet die Symbolleiste ein oder aus\nSymbolleiste"),
                  Check(ID_VIEW_STATUS_BAR, "S&tatusleiste", "Blendet die Statusleiste ein oder aus\nStatusleiste"),
                  Separator(),
                  Check(ID_TABLE_VIEW, "&Tabellenansicht\tF2"),
              }),
        Popup("&Export",
              {
                  Popup("&Excel/CSV-Datei",
                        {
                            Item(ID_EXPORT_ARTICLES, "&Artikel",
                                 "Export der Artikel in eine CSV-Tabelle (Komma getrennt).\nArtikel nach Excel/CSV "
                                 "speichern"),
                            Item(ID_EXPORT_FEATURES, "&Merkmale",
                                 "Export der Produktmerkmale in eine CSV-Tabelle (Komma getrennt).\nProduktmerkmale "
                                 "nach Excel/CSV speichern"),
                            Item(ID_EXPORT_REFERENCES, "&Verweise",
                                 "Export der Produktverweise in eine CSV-Tabelle (Komma getrennt).\nProduktverweise "
                                 "nach Excel/CSV speichern"),
                        }),
              }),
        Popup("&Extras",
              {
                  Check(ID_AUTOSAVE, "Automatische &Sicherung"),
                  Item(ID_SHOW_BACKUPS, "Sicherungen anzeigen"),
              }),
        Popup("&?",
              {
                  Item(ID_HELP_FINDER, "&Hilfethemen", "Zeigt die Hilfethemen\nHilfethemen"),
                  Item(ID_HELP_STEP_BY_STEP, "&Schritt für Schritt Anleitung"_ansi),
                  Separator(),
                  Item(ID_CHECK_UPDATES, "Updates jetzt suchen"),
                  Check(ID_AUTO_UPDATE, "Automatische Updatesuche"),
                  Separator(),
                  Item(ID_APP_ABOUT, "Inf&o über Pelmora..."_ansi,
                       "Zeigt Programminformationen und Versionsnummer an\nInfo"),
              }),
        Popup(" ",
              {
                  Item(ID_DUMP_NODE_CHAIN, "Verkettung", "Verkettung speichern"),
                  Item(ID_TEST_SUM, "Summe berechnen"),
                  Item(ID_TEST_EXCEPTION, "Exception"),
                  Item(ID_ETIM_BUILDER, "ETIM Datemodell"),
              }),
    };
}

const M* FindIn(const std::vector<M>& items, int id) {
    for (const M& m : items) {
        if (m.id == id && id != 0) return &m;
        if (const M* found = FindIn(m.sub, id)) return found;
    }
    return nullptr;
}

bool Removed(int id, bool keepService) {
    if (id == 0) return false;
    if (std::find(std::begin(kPrintCommandIds), std::end(kPrintCommandIds), id) != std::end(kPrintCommandIds))
        return true;
    return !keepService &&
           std::find(std::begin(kServiceCommandIds), std::end(kServiceCommandIds), id) != std::end(kServiceCommandIds);
}

std::vector<M> Trim(const std::vector<M>& items, bool keepService) {
    std::vector<M> out;
    for (const M& m : items) {
        if (Removed(m.id, keepService)) continue;
        M copy = m;
        copy.sub = Trim(m.sub, keepService);
        out.push_back(std::move(copy));
    }
    return out;
}

struct KeyName {
    const char* name;
    int key;
};
const KeyName kKeyNames[] = {{"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}};

}  // namespace

const std::vector<MenuItemDef>& MainMenu() {
    static const std::vector<M> menu = BuildMainMenu();
    return menu;
}

const std::vector<MenuItemDef>& TreeContextMenu() {
    static const std::vector<M> menu = {
        Popup("Aufklappen bis",
              {
                  Check(ID_TREE_EXPAND_1, "Ebene 1"),
                  Check(ID_TREE_EXPAND_1 + 1, "Ebene 2"),
                  Check(ID_TREE_EXPAND_1 + 2, "Ebene 3"),
                  Check(ID_TREE_EXPAND_1 + 3, "Ebene 4"),
                  Check(ID_TREE_EXPAND_5, "Ebene 5"),
                  Check(ID_TREE_EXPAND_ALL, "alle Ebenen"),
              }),
    };
    return menu;
}

std::vector<MenuItemDef> TrimmedMainMenu(bool keepServiceCommands) { return Trim(MainMenu(), keepServiceCommands); }

const MenuItemDef* FindMenuItem(int id) { return FindIn(MainMenu(), id); }

const std::vector<ToolDef>& MainToolBar() {
    static const std::vector<ToolDef> tools = {
        {ID_FILE_NEW, "new"},           {ID_FILE_OPEN, "open"}, {ID_FILE_SAVE, "save"},      {0, nullptr},
        {ID_EDIT_CUT, "cut"},           {ID_EDIT_COPY, "copy"}, {ID_EDIT_PASTE, "paste"},    {0, nullptr},
        {ID_LOAD_BMECAT, "bmecat"},     {0, nullptr},           {ID_SEARCH_REPLACE, "find"}, {0, nullptr},
        {ID_EXPORT_ARTICLES, "export"}, {0, nullptr},           {ID_HELP_FINDER, "help"},
    };
    return tools;
}

int ToolImageIndex(int id) {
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
        std::vector<AccelDef> t = {
            {MOD_CTRL, 'N', ID_FILE_NEW},
            {MOD_CTRL, 'O', ID_FILE_OPEN},
            {MOD_CTRL, 'S', ID_FILE_SAVE},
            {MOD_CTRL, 'C', ID_EDIT_COPY},
            {MOD_CTRL, KEY_INSERT, ID_EDIT_COPY},
            {MOD_CTRL, 'X', ID_EDIT_CUT},
            {MOD_SHIFT, KEY_DELETE, ID_EDIT_CUT},
            {MOD_CTRL, 'V', ID_EDIT_PASTE},
            {MOD_SHIFT, KEY_INSERT, ID_EDIT_PASTE},
            {MOD_CTRL, 'Z', ID_UNDO},
            {MOD_ALT, KEY_BACK, ID_UNDO},
            {MOD_CTRL, 'Y', ID_REDO},
            {MOD_NONE, KEY_F4, ID_F4},
            {MOD_NONE, KEY_PAGE_DOWN, ID_NEXT_ITEM},
            {MOD_NONE, KEY_PAGE_UP, ID_PREVIOUS_ITEM},
            {MOD_NONE, KEY_F3, ID_SEARCH_REPLACE},
            {MOD_NONE, KEY_F2, ID_TABLE_VIEW},
            {MOD_SHIFT, KEY_F3, ID_SEARCH_NEXT},
            {MOD_CTRL, KEY_F3, ID_REPLACE_NEXT},
            {MOD_NONE, KEY_F1, ID_HELP},
            {MOD_SHIFT, KEY_F1, ID_CONTEXT_HELP},
        };
        for (int n = 1; n <= 9; ++n) t.push_back({MOD_CTRL | MOD_ALT, '0' + n, ID_EXPAND_LEVEL_1 + n - 1});
        return t;
    }();
    return table;
}

int ToToolkitId(int commandId) { return commandId >= 0x8000 ? commandId - 0x8000 : commandId; }

int FromToolkitId(int toolkitId) {
    if ((toolkitId > 0 && toolkitId < 1000) || (toolkitId >= 24000 && toolkitId < 0x8000)) return toolkitId + 0x8000;
    return toolkitId;
}

bool ParseMenuAccelerator(const CString& text, int& modifiers, int& key) {
    int tab = text.Find('\t');
    if (tab < 0) return false;
    CString accel = text.Mid(tab + 1);
    modifiers = MOD_NONE;
    for (;;) {
        if (accel.Left(5) == "Strg+") {
            modifiers |= MOD_CTRL;
            accel = accel.Mid(5);
        } else if (accel.Left(6) == "Shift+") {
            modifiers |= MOD_SHIFT;
            accel = accel.Mid(6);
        } else if (accel.Left(4) == "Alt+") {
            modifiers |= MOD_ALT;
            accel = accel.Mid(4);
        } else break;
    }
    for (const KeyName& k : kKeyNames)
        if (accel == k.name) {
            key = k.key;
            return true;
        }
    if (accel.GetLength() == 1 && ((accel[0] >= 'A' && accel[0] <= 'Z') || (accel[0] >= '0' && accel[0] <= '9'))) {
        key = accel[0];
        return true;
    }
    return false;
}

CString ToolkitMenuText(const CString& text) {
    int tab = text.Find('\t');
    if (tab < 0) return text;
    CString accel = text.Mid(tab + 1);
    accel.Replace("Strg+", "Ctrl+");
    return text.Left(tab + 1) + accel;
}

CString PlainMenuText(const CString& text) {
    int tab = text.Find('\t');
    CString plain = tab >= 0 ? text.Left(tab) : text;
    plain.Remove('&');
    if (plain.GetLength() > 3 && plain.Right(3) == "...") plain = plain.Left(plain.GetLength() - 3);
    return plain;
}

CString ToolTipText(int id) {
    const MenuItemDef* item = FindMenuItem(id);
    if (!item) return CString();
    if (item->prompt) {
        CString prompt(item->prompt);
        int nl = prompt.Find('\n');
        if (nl >= 0) return prompt.Mid(nl + 1);
    }
    return PlainMenuText(item->text);
}

}  // namespace menus
