/*
 * Defines the program's command rows as one compile-time array, kTable, and routes each command id
 * and state query through it. Helper builders such as Unlisted, TreeLevel and ExpandLevel fill the
 * fields that groups of rows share, and small template functions turn a view or window action
 * value into a plain function a row can store. The static_assert on TableCheck<kTable> stops the
 * build when any row leaves a field out or two rows share an id, a key or a toolbar place. At run
 * time, Find maps an id to its row by scanning id ranges. Run and StateOf call the row's run or
 * state function only when Answered confirms that the context has the row's answerer.
 */
#include "document/CommandTable.h"

#include <algorithm>
#include <sstream>

#include "base/CUndo.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/DocCommands.h"
#include "document/ViewRules.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/DocView.h"

namespace commands {

// Does nothing, so the item keeps the state CCmdUI starts with.
void Enabled(CommandContext&, CCmdUI&) {}

// Never called: Run compares a row's run pointer with this function's address and returns false
// for it. This lets a status pane row have a state and a non-null run.
void ShowsOnly(CommandContext&, int) {}

namespace {

using C = CommandContext;

// ---- rules and functions that several rows share -----------------------------------------------

// A command the active view or the main window answers: its action value.
template <ViewAction action>
void View(C& c, int) {
    // The action is a template argument rather than a capture because Action is a plain function
    // pointer. View<ViewAction::Cut> and View<ViewAction::Paste> are separate functions that rows
    // can store.
    c.DoViewAction(action);
}

// The same scheme for the main window: one instantiation per WindowAction value.
template <WindowAction action>
void Window(C& c, int) {
    c.DoWindowAction(action);
}

// The matching state rule: the window fills in enabling and checking for the action, so a toggle
// such as the toolbar row shows its check from the window.
template <WindowAction action>
void WindowState(C& c, CCmdUI& ui) {
    c.WindowActionState(action, ui);
}

// The selection commands have nothing to work on in a catalogue of the root alone.
void WithCatalogue(C& c, CCmdUI& ui) { ui.Enable(doccommands::SelectionCommandsEnabled(c.Document().Catalogue())); }

// No operation records an undo step (the document keeps no undo levels), so
// both commands stay disabled with their plain texts.
void UndoState(C& c, CCmdUI& ui) {
    // Text and enabling both come from the document's undo state. The tree's undo row
    // (ID_TREE_UNDO) shares this rule and Undo, so both entries stay in step.
    UndoMenuState state = UndoMenuItem(c.Document());
    ui.SetText(state.text);
    ui.Enable(state.enabled);
}

// Same as UndoState, for the redo entry.
void RedoState(C& c, CCmdUI& ui) {
    UndoMenuState state = RedoMenuItem(c.Document());
    ui.SetText(state.text);
    ui.Enable(state.enabled);
}

// The lambda captures the document by reference and re-runs the initial update of every view. This
// callback is the only view work handed to RunUndoCommand here.
void Undo(C& c, int) {
    CQuirvelDoc& doc = c.Document();
    RunUndoCommand(doc, [&doc] { doc.InitialUpdateAllViews(); });
}

// Mirrors Undo with RunRedoCommand and the same view refresh.
void Redo(C& c, int) {
    CQuirvelDoc& doc = c.Document();
    RunRedoCommand(doc, [&doc] { doc.InitialUpdateAllViews(); });
}

// "Verkettung" (service menu): the node list's links into VERKETTUNG.TXT in the current folder.
void DumpNodeChain(C& c, int) {
    // The dump is built in memory first, so the file is opened only once the text is complete.
    SetCheckpoint(3116);
    std::ostringstream text;
    viewrules::WriteNodeChainDump(text, c.Document().Catalogue());
    // Copied out of the stream so the write loop can index a stable buffer.
    const std::string bytes = text.str();
    // through the program's output rule, as every file it writes
    try {
        // Every failure path ends quietly: a failed open returns, and a CFileException thrown by
        // the open, a write or the commit is caught below, skipping the rest.
        CSafeFile out;
        // When the file cannot be opened, the command does nothing and reports nothing.
        if (!out.OpenFor("VERKETTUNG.TXT")) return;
        // Write takes an unsigned length, so the text goes out in chunks of at most 1 << 30 bytes.
        // A 2.5 GiB dump becomes writes of 1 GiB, 1 GiB and 0.5 GiB. An empty dump makes no write
        // but is still committed.
        for (size_t done = 0; done < bytes.size(); done += 1u << 30)
            out.Write(bytes.data() + done, unsigned(std::min<size_t>(bytes.size() - done, 1u << 30)));
        // Reached only after every chunk was written without an exception.
        out.Commit();
    } catch (const CFileException&) {
        // a diagnostic dump: nothing to report it to
    }
}

// The tree's context menu "Aufklappen bis": the depth the tree shows.
void ExpandTree(C& c, int id) {
    // A negative level means the id is not one of the level commands, and nothing happens.
    const int level = viewrules::TreeLevelForCommand(id);
    // The level from the view rules is passed on one higher: level 0 becomes ExpandToLevel(1).
    if (level >= 0) c.Document().ExpandToLevel(level + 1);
}

void TreeLevelState(C& c, CCmdUI& ui) {
    // The rule reads the id from ui rather than from a captured value, so one function serves all
    // six rows of the popup. Each row is checked against the level stored in the document's
    // settings.
    ui.SetCheck(viewrules::IsTreeLevelChecked(ui.m_nID, c.Document().Settings().treeLevel) ? 1 : 0);
}

// Every row of the "Aufklappen bis" popup differs only in id and text. The help page, the Tree
// answerer, the check-mark place and both functions are fixed here. Being constexpr, it keeps
// kTable a compile-time array that TableCheck can inspect.
constexpr Command TreeLevel(int id, const char* text) {
    return {.id = id,
            .menu = In(Menu::TreeExpand, CHECK_MARK),
            .text = text,
            .prompt = kNone,
            .tool = kNoTool,
            .keys = kNoKeys,
            .help = "baum.html",
            .by = By::Tree,
            .state = TreeLevelState,
            .run = ExpandTree};
}

// A command with no menu entry and no button: reached by its keys, by a window
// of the program (a dialog, the help), or by nothing but its id.
constexpr Command Unlisted(int id, Keys keys, const char* help, By by, StateRule state, Action run) {
    // It states kNoMenu, kNone and kNoTool explicitly so the row passes TableCheck's rule that
    // every field is stated. kNoMenu also exempts it from the rule that a menu row has a text.
    return {.id = id,
            .menu = kNoMenu,
            .text = kNone,
            .prompt = kNone,
            .tool = kNoTool,
            .keys = keys,
            .help = help,
            .by = by,
            .state = state,
            .run = run};
}

// Ctrl+Alt+1 .. Ctrl+Alt+9: the tree shown to depth n - 1.
constexpr Command ExpandLevel(int n) {
    // Ids and keys are derived from n: n = 3 gives ID_EXPAND_LEVEL_1 + 2 and Ctrl+Alt+'3', since
    // '0' + 3 is '3'. The nine rows rely on those ids being consecutive. FirstDoubleId and
    // FirstDoubleKey in TableCheck reject any overlap with another row. The lambda recovers the
    // level from the id at run time.
    return Unlisted(ID_EXPAND_LEVEL_1 + n - 1, KeysOf(CtrlAlt('0' + n)), "baum.html", By::Document, Enabled,
                    [](C& c, int id) { c.Document().ExpandToLevel(doccommands::TreeLevelForExpandCommand(id) + 1); });
}

// A short name for rows whose help is the contents page, so those rows stay on one line in the
// table.
constexpr const char* kContents = kContentsPage;

// a table reads best with its rows lined up
// clang-format off
inline constexpr Command kTable[] = {
    // ---- "&Datei" ----------------------------------------------------------------------------------------------
    {.id = ID_FILE_NEW, .menu = In(Menu::File),
     .text = "&Neue Arbeitsdatei\tStrg+N", .prompt = "Erstellt eine neue, leere Arbeitsdatei\nNeu",
     .tool = Button("new", 1), .keys = kNoKeys, .help = "datei.html",
     .by = By::Files, .state = Enabled, .run = [](C& c, int) { c.DocManager().OnFileNew(); }},
    {.id = ID_FILE_OPEN, .menu = In(Menu::File),
     .text = "Arbeitsdatei ö&ffnen...\tStrg+O"_ansi,
     .prompt = "Öffnet eine bestehende Arbeitsdatei oder BMEcat-Datei\nÖffnen"_ansi,
     .tool = Button("open", 2), .keys = kNoKeys, .help = "datei.html",
     .by = By::Files, .state = Enabled, .run = [](C& c, int) { c.DocManager().OnFileOpen(); }},
    {.id = ID_FILE_SAVE, .menu = In(Menu::File),
     .text = "Arbeitsdatei s&peichern\tStrg+S", .prompt = "Speichert die Arbeitsdatei\nSpeichern",
     .tool = Button("save", 3), .keys = kNoKeys, .help = "datei.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().DoFileSave(); }},
    {.id = ID_FILE_SAVE_AS, .menu = In(Menu::File),
     .text = "Arbeitsdatei speichern &unter...",
     .prompt = "Speichert die Arbeitsdatei unter einem neuen Namen\nSpeichern unter",
     .tool = kNoTool, .keys = kNoKeys, .help = "datei.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().DoSave(nullptr); }},
    {.id = ID_LOAD_BMECAT, .menu = In(Menu::File, LINE_ABOVE),
     .text = "BMEcat Datei &laden", .prompt = "Lädt eine BMEcat-Datei in den Katalog\nBMEcat Datei laden"_ansi,
     .tool = Button("bmecat", 9), .keys = kNoKeys, .help = "datei.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnLoadBmecat(); }},
    // one row for the ten recent files; its menu entry stands for the list the main window fills in
    {.id = ID_FILE_MRU_FILE1, .menu = In(Menu::File, LINE_ABOVE),
     .text = "Zuletzt geöffnete Datei"_ansi, .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "datei.html",
     .by = By::Files, .state = [](C& c, CCmdUI& ui) { c.WindowActionState(WindowAction::RecentFiles, ui); },
     .run = [](C& c, int id) { c.DocManager().OpenRecentFile(id - ID_FILE_MRU_FILE1); }, .lastId = ID_FILE_MRU_LAST},
    {.id = ID_APP_EXIT, .menu = In(Menu::File, LINE_ABOVE),
     .text = "&Beenden",
     .prompt = "Beendet das Programm; fragt, ob Änderungen gespeichert werden sollen\nBeenden"_ansi,
     .tool = kNoTool, .keys = kNoKeys, .help = "datei.html",
     .by = By::Window, .state = Enabled, .run = Window<WindowAction::Close>},

    // ---- "&Bearbeiten" -----------------------------------------------------------------------------------------
    {.id = ID_UNDO, .menu = In(Menu::Edit),
     .text = "&Rückgängig\tStrg+Z"_ansi, .prompt = "Macht die letzte Aktion rückgängig\nRückgängig"_ansi,
     .tool = kNoTool, .keys = KeysOf(Alt(KEY_BACK)), .help = "bearbeiten.html",
     .by = By::View, .state = UndoState, .run = Undo},
    {.id = ID_REDO, .menu = In(Menu::Edit),
     .text = "&Wiederholen\tStrg+Y",
     .prompt = "Stellt die zuletzt rückgängig gemachte Aktion wieder her\nWiederherstellen",
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::View, .state = RedoState, .run = Redo},
    {.id = ID_EDIT_CUT, .menu = In(Menu::Edit, LINE_ABOVE),
     .text = "&Ausschneiden\tStrg+X",
     .prompt = "Entfernt die Markierung und legt sie in die Zwischenablage\nAusschneiden",
     .tool = Button("cut", 5), .keys = KeysOf(Shift(KEY_DELETE)), .help = "bearbeiten.html",
     .by = By::View, .state = Enabled,
     .run = [](C& c, int) { SetCheckpoint(3009); c.DoViewAction(ViewAction::Cut); }},
    {.id = ID_EDIT_COPY, .menu = In(Menu::Edit),
     .text = "&Kopieren\tStrg+C", .prompt = "Kopiert die Markierung in die Zwischenablage\nKopieren",
     .tool = Button("copy", 6), .keys = KeysOf(Ctrl(KEY_INSERT)), .help = "bearbeiten.html",
     .by = By::View, .state = Enabled,
     .run = [](C& c, int) { SetCheckpoint(3008); c.DoViewAction(ViewAction::Copy); }},
    {.id = ID_EDIT_PASTE, .menu = In(Menu::Edit),
     .text = "E&infügen\tStrg+V"_ansi, .prompt = "Fügt den Inhalt der Zwischenablage ein\nEinfügen"_ansi,
     .tool = Button("paste", 7), .keys = KeysOf(Shift(KEY_INSERT)), .help = "bearbeiten.html",
     .by = By::View, .state = Enabled,
     .run = [](C& c, int) { SetCheckpoint(3010); c.DoViewAction(ViewAction::Paste); }},
    {.id = ID_EDIT_CLEAR_FOCUS, .menu = In(Menu::Edit),
     .text = "&Löschen"_ansi, .prompt = "Löscht die Markierung\nLöschen"_ansi,
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::View, .state = Enabled,
     .run = [](C& c, int) { SetCheckpoint(3015); c.DoViewAction(ViewAction::Clear); }},
    {.id = ID_SEARCH_REPLACE, .menu = In(Menu::Edit, LINE_ABOVE),
     .text = "&Suchen und Ersetzen\tF3", .prompt = "Sucht und ersetzt Texte in den Artikeln\nSuchen und Ersetzen",
     .tool = Button("find", 11), .keys = kNoKeys, .help = "suchen.html",
     .by = By::View, .state = Enabled, .run = View<ViewAction::OpenSearch>},
    {.id = ID_SELECT_ALL, .menu = In(Menu::Edit, LINE_ABOVE),
     .text = "A&lle Artikel auswählen"_ansi, .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::Document, .state = WithCatalogue, .run = [](C& c, int) { c.Document().OnSelectAll(); }},
    {.id = ID_SELECT_NONE, .menu = In(Menu::Edit),
     .text = "Alle Artikel &nicht auswählen"_ansi, .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::Document, .state = WithCatalogue, .run = [](C& c, int) { c.Document().OnSelectNone(); }},
    {.id = ID_INVERT_SELECTION, .menu = In(Menu::Edit),
     .text = "Auswahl in&vertieren", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::Document, .state = WithCatalogue, .run = [](C& c, int) { c.Document().OnInvertSelection(); }},
    {.id = ID_DELETE_SELECTED, .menu = In(Menu::Edit, LINE_ABOVE),
     .text = "Ausge&wählte Artikel löschen"_ansi, .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "bearbeiten.html",
     .by = By::Document, .state = WithCatalogue, .run = [](C& c, int) { c.Document().OnDeleteSelected(); }},
    // the focus window's own undo; the tree's undo; Shift+F3 and Ctrl+F3 press the search dialog's buttons
    Unlisted(ID_EDIT_UNDO, kNoKeys, "bearbeiten.html", By::View, Enabled,
             [](C& c, int) { SetCheckpoint(3011); c.DoViewAction(ViewAction::Undo); }),
    Unlisted(ID_TREE_UNDO, kNoKeys, kContents, By::Tree, UndoState, Undo),
    Unlisted(ID_SEARCH_NEXT, KeysOf(Shift(KEY_F3)), "suchen.html", By::View, Enabled,
             View<ViewAction::SearchNext>),
    Unlisted(ID_REPLACE_NEXT, KeysOf(Ctrl(KEY_F3)), "suchen.html", By::View, Enabled,
             View<ViewAction::ReplaceNext>),

    // ---- "&Ansicht" --------------------------------------------------------------------------------------------
    {.id = ID_VIEW_TOOLBAR, .menu = In(Menu::View, CHECK_MARK),
     .text = "&Symbolleiste", .prompt = "Blendet die Symbolleiste ein oder aus\nSymbolleiste",
     .tool = kNoTool, .keys = kNoKeys, .help = "ansicht.html",
     .by = By::Window, .state = WindowState<WindowAction::ToolBar>, .run = Window<WindowAction::ToolBar>},
    {.id = ID_VIEW_STATUS_BAR, .menu = In(Menu::View, CHECK_MARK),
     .text = "S&tatusleiste", .prompt = "Blendet die Statusleiste ein oder aus\nStatusleiste",
     .tool = kNoTool, .keys = kNoKeys, .help = "ansicht.html",
     .by = By::Window, .state = WindowState<WindowAction::StatusBar>, .run = Window<WindowAction::StatusBar>},
    {.id = ID_TABLE_VIEW, .menu = In(Menu::View, LINE_ABOVE | CHECK_MARK),
     .text = "&Tabellenansicht\tF2", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "ansicht.html",
     .by = By::View, .state = [](C& c, CCmdUI& ui) { ui.SetCheck(c.Document().IsTableView() ? 1 : 0); },
     .run = View<ViewAction::TableView>},
    // PageDown and PageUp step through the catalogue; F4 and a command without a key mark the step number
    Unlisted(ID_NEXT_ITEM, KeysOf(Plain(KEY_PAGE_DOWN)), "ansicht.html", By::View, Enabled,
             View<ViewAction::NextItem>),
    Unlisted(ID_PREVIOUS_ITEM, KeysOf(Plain(KEY_PAGE_UP)), "ansicht.html", By::View, Enabled,
             View<ViewAction::PreviousItem>),
    Unlisted(ID_F4, KeysOf(Plain(KEY_F4)), kContents, By::View, Enabled, [](C&, int) { SetCheckpoint(3013); }),
    Unlisted(ID_CHECKPOINT_ONLY, kNoKeys, kContents, By::View, Enabled, [](C&, int) { SetCheckpoint(3012); }),
#ifdef PELMORA_TEST_VIEW_COMMAND
    // only in the build of the command-table test: a new command of the active view
    {.id = ID_TEST_VIEW_COMMAND, .menu = In(Menu::View),
     .text = "Test&ansicht", .prompt = kNone,
     .tool = kNoTool, .keys = KeysOf(Shift(KEY_F2)), .help = "ansicht.html",
     .by = By::View, .state = Enabled, .run = View<ViewAction::TestViewAction>},
#endif
    Unlisted(ID_THOUSANDS_SEPARATOR, kNoKeys, kContents, By::Document,
             [](C& c, CCmdUI& ui) { ui.SetCheck(c.Document().Settings().thousandsSeparator ? 1 : 0); },
             [](C& c, int) { c.Document().OnThousandsSeparator(); }),
    ExpandLevel(1), ExpandLevel(2), ExpandLevel(3), ExpandLevel(4), ExpandLevel(5),
    ExpandLevel(6), ExpandLevel(7), ExpandLevel(8), ExpandLevel(9),

    // ---- "&Export" / "&Excel/CSV-Datei" ------------------------------------------------------------------------
    {.id = ID_EXPORT_ARTICLES, .menu = In(Menu::ExportCsv),
     .text = "&Artikel",
     .prompt = "Export der Artikel in eine CSV-Tabelle (Komma getrennt).\nArtikel nach Excel/CSV speichern",
     .tool = Button("export", 13), .keys = kNoKeys, .help = "export.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnExportArticles(); }},
    {.id = ID_EXPORT_FEATURES, .menu = In(Menu::ExportCsv),
     .text = "&Merkmale",
     .prompt = "Export der Produktmerkmale in eine CSV-Tabelle (Komma getrennt).\n"
               "Produktmerkmale nach Excel/CSV speichern",
     .tool = kNoTool, .keys = kNoKeys, .help = "export.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnExportFeatures(); }},
    {.id = ID_EXPORT_REFERENCES, .menu = In(Menu::ExportCsv),
     .text = "&Verweise",
     .prompt = "Export der Produktverweise in eine CSV-Tabelle (Komma getrennt).\n"
               "Produktverweise nach Excel/CSV speichern",
     .tool = kNoTool, .keys = kNoKeys, .help = "export.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnExportReferences(); }},
    // the database export and the intermediate file: no menu entry or key issues them
    Unlisted(ID_EXPORT_DATABASE_FILE, kNoKeys, kContents, By::Document, Enabled,
             [](C& c, int) { c.Document().OnExportDatabase(); }),
    Unlisted(ID_EXPORT_DATABASE_SERVER, kNoKeys, kContents, By::Document, Enabled,
             [](C& c, int) { c.Document().OnExportSqlDatabase(); }),
    Unlisted(ID_GDZ_WRITE, kNoKeys, kContents, By::Document, Enabled, [](C& c, int) { c.Document().OnWriteGdz(); }),
    Unlisted(ID_GDZ_READ, kNoKeys, kContents, By::Document, Enabled, [](C& c, int) { c.Document().OnReadGdz(); }),

    // ---- "&Extras" ---------------------------------------------------------------------------------------------
    {.id = ID_AUTOSAVE, .menu = In(Menu::Extras, CHECK_MARK),
     .text = "Automatische &Sicherung", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "extras.html",
     .by = By::Document, .state = [](C& c, CCmdUI& ui) { c.Document().OnUpdateAutosave(ui); },
     .run = [](C& c, int) { c.Document().OnAutosave(); }},
    {.id = ID_SHOW_BACKUPS, .menu = In(Menu::Extras),
     .text = "Sicherungen anzeigen", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "extras.html",
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnShowBackups(); }},
#ifdef PELMORA_TEST_COMMAND
    // only in the build of the command-table test: a new command
    {.id = ID_TEST_COMMAND, .menu = In(Menu::Extras, LINE_ABOVE),
     .text = "&Testbefehl\tStrg+T", .prompt = "Markiert den Katalog als geändert\nTestbefehl"_ansi,
     .tool = Button("help", 17), .keys = KeysOf(Shift(KEY_F4)), .help = "extras.html",
     .by = By::Document, .state = WithCatalogue, .run = [](C& c, int) { c.Document().SetModifiedFlag(); }},
#endif

    // ---- "&?" --------------------------------------------------------------------------------------------------
    {.id = ID_HELP_FINDER, .menu = In(Menu::Help),
     .text = "&Hilfethemen", .prompt = "Zeigt die Hilfethemen\nHilfethemen",
     .tool = Button("help", 15), .keys = kNoKeys, .help = "hilfe.html",
     .by = By::Window, .state = Enabled, .run = Window<WindowAction::HelpContents>},
    {.id = ID_HELP_STEP_BY_STEP, .menu = In(Menu::Help),
     .text = "&Schritt für Schritt Anleitung"_ansi, .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "anleitung.html",
     .by = By::Window, .state = Enabled,
     .run = Window<WindowAction::StepByStepGuide>},
    {.id = ID_CHECK_UPDATES, .menu = In(Menu::Help, LINE_ABOVE),
     .text = "Updates jetzt suchen", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "extras.html",
     .by = By::Window, .state = Enabled, .run = Window<WindowAction::UpdateCheck>},
    {.id = ID_AUTO_UPDATE, .menu = In(Menu::Help, CHECK_MARK),
     .text = "Automatische Updatesuche", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = "extras.html",
     .by = By::Document, .state = [](C& c, CCmdUI& ui) { ui.SetCheck(c.Document().Settings().autoUpdate ? 1 : 0); },
     .run = [](C& c, int) { c.Document().OnAutoUpdate(); }},
    {.id = ID_APP_ABOUT, .menu = In(Menu::Help, LINE_ABOVE),
     .text = "Inf&o über Pelmora..."_ansi, .prompt = "Zeigt Programminformationen und Versionsnummer an\nInfo",
     .tool = kNoTool, .keys = kNoKeys, .help = "hilfe.html",
     .by = By::Window, .state = Enabled, .run = Window<WindowAction::About>},
    // F1, Shift+F1, and the contents where the active view has no topic of its own
    Unlisted(ID_HELP, KeysOf(Plain(KEY_F1)), "hilfe.html", By::Window, Enabled,
             Window<WindowAction::CommandHelp>),
    Unlisted(ID_CONTEXT_HELP, KeysOf(Shift(KEY_F1)), "hilfe.html", By::Window, Enabled,
             Window<WindowAction::ContextHelp>),
    Unlisted(ID_DEFAULT_HELP, kNoKeys, "hilfe.html", By::Window, Enabled,
             Window<WindowAction::HelpContents>),

    // ---- the service menu " " ----------------------------------------------------------------------------------
    {.id = ID_DUMP_NODE_CHAIN, .menu = In(Menu::Service),
     .text = "Verkettung", .prompt = "Verkettung speichern",
     .tool = kNoTool, .keys = kNoKeys, .help = kContents,
     .by = By::Tree, .state = Enabled, .run = DumpNodeChain},
    {.id = ID_TEST_SUM, .menu = In(Menu::Service),
     .text = "Summe berechnen", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = kContents,
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnTestSum(); }},
    {.id = ID_TEST_EXCEPTION, .menu = In(Menu::Service),
     .text = "Exception", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = kContents,
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnTestException(); }},
    {.id = ID_ETIM_BUILDER, .menu = In(Menu::Service),
     .text = "ETIM Datemodell", .prompt = kNone,
     .tool = kNoTool, .keys = kNoKeys, .help = kContents,
     .by = By::Document, .state = Enabled, .run = [](C& c, int) { c.Document().OnBuildEtimDictionary(); }},

    // ---- the tree's context menu "Aufklappen bis" ----------------------------------------------------------------
    TreeLevel(ID_TREE_EXPAND_1, "Ebene 1"),
    TreeLevel(ID_TREE_EXPAND_1 + 1, "Ebene 2"),
    TreeLevel(ID_TREE_EXPAND_1 + 2, "Ebene 3"),
    TreeLevel(ID_TREE_EXPAND_1 + 3, "Ebene 4"),
    TreeLevel(ID_TREE_EXPAND_5, "Ebene 5"),
    TreeLevel(ID_TREE_EXPAND_ALL, "alle Ebenen"),

    // ---- the status bar: the selection count, a state and nothing to run -----------------------------------------
    Unlisted(ID_INDICATOR_SELECTION, kNoKeys, kContents, By::Document,
             [](C& c, CCmdUI& ui) { c.Document().OnUpdateSelectionCount(ui); }, ShowsOnly),
};
// clang-format on

static_assert(TableCheck<kTable>::ok);

// A null row counts as unanswered, so Run and StateOf handle unknown ids through this single test
// without a separate null check. Answers decides whether the context currently has the row's
// answerer, such as a view, the tree or the document.
bool Answered(CommandContext& ctx, const Command* row) { return row && ctx.Answers(row->by); }

}  // namespace

// The whole array in row order, which is menu order within each menu. The builders of menus,
// toolbar and accelerators read it.
std::span<const Command> Table() { return kTable; }

// A linear scan that compares each row's id range: id through lastId, or just id when lastId is 0.
// TableCheck proves the ranges do not overlap, so at most one row can match. For example,
// ID_FILE_MRU_FILE1 + 2 falls inside the recent-files row's range and finds that row.
const Command* Find(int id) {
    // Inclusive at both ends; check::LastId turns a lastId of 0 into the row's own id.
    for (const Command& c : kTable)
        if (id >= c.id && id <= check::LastId(c)) return &c;
    // No row covers the id.
    return nullptr;
}

// The id passed on is the one asked for, not the row's id, so a range row can tell its entries
// apart. The recent-files row turns ID_FILE_MRU_FILE1 + 2 into OpenRecentFile(2).
bool Run(CommandContext& ctx, int id) {
    const Command* row = Find(id);
    // Three cases answer false: no row, an absent answerer, or a status-pane row whose run is
    // ShowsOnly. Checking Answered first also keeps row from being dereferenced when it is null.
    if (!Answered(ctx, row) || row->run == ShowsOnly) return false;
    // TableCheck guarantees that run is non-null for every row, so no check is needed here.
    row->run(ctx, id);
    return true;
}

// Returns the CCmdUI by value. Callers apply its enabling, check and text to the real menu item or
// button.
CCmdUI StateOf(CommandContext& ctx, int id) {
    // The starting state is enabled, unchecked and with its own text, so the rule Enabled can
    // leave it untouched.
    CCmdUI ui(id);
    const Command* row = Find(id);
    // An unknown id or an absent answerer yields a disabled item, and the row's state rule is
    // never called. Rules such as TreeLevelState, which read the document, therefore run only when
    // the answerer is present.
    if (!Answered(ctx, row)) {
        ui.Enable(false);
        return ui;
    }
    // TableCheck guarantees a non-null state rule for every row. The rule may change the text, the
    // enabling or the check.
    row->state(ctx, ui);
    return ui;
}

}  // namespace commands
