#pragma once
// Every command, pane and view id of the program in one place. The numbers are
// the program's historic ids (the framework's standard commands from 57600 up,
// the program's own from 32771 up); settings, help topics and the command-line
// jobs refer to them, so they never change.

enum CommandId : int {
    // ---- file -----------------------------------------------------------------------
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,  // ten recent files: 57616 .. 57625
    ID_FILE_MRU_LAST = ID_FILE_MRU_FILE1 + 9,
    ID_LOAD_BMECAT = 33127,  // "BMEcat Datei &laden"

    // ---- edit -----------------------------------------------------------------------
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,         // the focus window's own undo
    ID_EDIT_CLEAR_FOCUS = 32832,  // "&Löschen": deletes the focus window's selection
    ID_UNDO = 33173,
    ID_REDO = 33174,
    ID_TREE_UNDO = 32792,
    ID_SELECT_ALL = 32862,
    ID_SELECT_NONE = 32863,
    ID_INVERT_SELECTION = 33147,
    ID_DELETE_SELECTED = 32918,
    ID_SEARCH_REPLACE = 32865,
    ID_SEARCH_NEXT = 1311,
    ID_REPLACE_NEXT = 1312,

    // ---- views and paging ------------------------------------------------------------
    ID_CHECKPOINT_ONLY = 32777,
    ID_F4 = 32771,
    ID_NEXT_ITEM = 32833,      // PageDown
    ID_PREVIOUS_ITEM = 32834,  // PageUp
    ID_TABLE_VIEW = 32915,     // F2
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_EXPAND_LEVEL_1 = 33117,  // Ctrl+Alt+1 .. Ctrl+Alt+9: 33117 .. 33125
    ID_EXPAND_LEVEL_9 = 33125,
    ID_TREE_EXPAND_1 = 33184,  // tree context menu "Ebene 1" .. "Ebene 5", "alle Ebenen"
    ID_TREE_EXPAND_5 = 33188,
    ID_TREE_EXPAND_ALL = 33189,
    ID_THOUSANDS_SEPARATOR = 32883,

    // ---- export -----------------------------------------------------------------------
    ID_EXPORT_ARTICLES = 32812,
    ID_EXPORT_FEATURES = 33181,
    ID_EXPORT_REFERENCES = 33182,
    ID_EXPORT_DATABASE_FILE = 32851,
    ID_EXPORT_DATABASE_SERVER = 33141,
    ID_GDZ_WRITE = 32889,
    ID_GDZ_READ = 32888,

    // ---- extras -------------------------------------------------------------------------
    ID_AUTOSAVE = 33177,
    ID_SHOW_BACKUPS = 33178,
    ID_AUTO_UPDATE = 33140,
    ID_CHECK_UPDATES = 32923,
#ifdef PELMORA_TEST_COMMAND
    ID_TEST_COMMAND = 33500,  // only in the build of the command-table test: a new command
#endif
#ifdef PELMORA_TEST_VIEW_COMMAND
    ID_TEST_VIEW_COMMAND = 33501,  // only in the build of the command-table test: a new view command
#endif

    // ---- help -----------------------------------------------------------------------------
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,  // Shift+F1
    ID_HELP = 57670,          // F1
    ID_DEFAULT_HELP = 57671,
    ID_HELP_STEP_BY_STEP = 32825,

    // ---- service menu (kept only with the service access code) ----------------------------
    ID_DUMP_NODE_CHAIN = 32786,  // "Verkettung"
    ID_TEST_SUM = 32794,         // "Summe berechnen"
    ID_TEST_EXCEPTION = 33175,   // "Exception"
    ID_ETIM_BUILDER = 33190,     // "ETIM Datemodell"

    // ---- status bar panes -------------------------------------------------------------------
    ID_INDICATOR_SELECTION = 61448,  // "%d von %d selektiert"
    ID_INDICATOR_SPARE = 61447,
    ID_INDICATOR_CAPS = 59137,  // "UF"
    ID_INDICATOR_NUM = 59138,   // "NUM"
    ID_INDICATOR_SCRL = 59139,  // "RF"
};

// The right pane's views.
enum RightViewId : int {
    VIEW_CATALOG = 2,  // catalogue header
    VIEW_GROUP = 3,
    VIEW_ARTICLE = 4,
    VIEW_TABLE = 5,  // no view carries this id: switching to it changes nothing
};

// The value of "service" in section "einstellungen" that keeps the service menu.
inline constexpr int kServiceAccessCode = 7391;
