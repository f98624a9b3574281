#include "document/HelpMap.h"

#include "base/CommandIds.h"

namespace help {

namespace {

struct Range {
    int first, last;
    const char* page;
};

// Command groups and their pages; the first range that holds an id wins.
const Range kCommandPages[] = {
    {ID_FILE_NEW, ID_FILE_SAVE_AS, "datei.html"},
    {ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, "datei.html"},
    {ID_LOAD_BMECAT, ID_LOAD_BMECAT, "datei.html"},
    {ID_APP_EXIT, ID_APP_EXIT, "datei.html"},
    {ID_EDIT_COPY, ID_EDIT_UNDO, "bearbeiten.html"},
    {ID_EDIT_CLEAR_FOCUS, ID_EDIT_CLEAR_FOCUS, "bearbeiten.html"},
    {ID_UNDO, ID_REDO, "bearbeiten.html"},
    {ID_SELECT_ALL, ID_SELECT_NONE, "bearbeiten.html"},
    {ID_INVERT_SELECTION, ID_INVERT_SELECTION, "bearbeiten.html"},
    {ID_DELETE_SELECTED, ID_DELETE_SELECTED, "bearbeiten.html"},
    {ID_SEARCH_REPLACE, ID_SEARCH_REPLACE, "suchen.html"},
    {ID_SEARCH_NEXT, ID_REPLACE_NEXT, "suchen.html"},
    {ID_NEXT_ITEM, ID_PREVIOUS_ITEM, "ansicht.html"},
    {ID_TABLE_VIEW, ID_TABLE_VIEW, "ansicht.html"},
    {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, "ansicht.html"},
    {ID_EXPAND_LEVEL_1, ID_EXPAND_LEVEL_9, "baum.html"},
    {ID_TREE_EXPAND_1, ID_TREE_EXPAND_ALL, "baum.html"},
    {ID_EXPORT_ARTICLES, ID_EXPORT_ARTICLES, "export.html"},
    {ID_EXPORT_FEATURES, ID_EXPORT_REFERENCES, "export.html"},
    {ID_AUTOSAVE, ID_SHOW_BACKUPS, "extras.html"},
    {ID_AUTO_UPDATE, ID_AUTO_UPDATE, "extras.html"},
    {ID_CHECK_UPDATES, ID_CHECK_UPDATES, "extras.html"},
    {ID_APP_ABOUT, ID_APP_ABOUT, "hilfe.html"},
    {ID_HELP_FINDER, ID_DEFAULT_HELP, "hilfe.html"},
    {ID_HELP_STEP_BY_STEP, ID_HELP_STEP_BY_STEP, "anleitung.html"},
};

}  // namespace

CString CommandTopic(int commandId) {
    for (const Range& r : kCommandPages)
        if (commandId >= r.first && commandId <= r.last) return r.page;
    return kContentsPage;
}

CString TopicFor(unsigned data, unsigned command) {
    if (command == HELP_FINDER) return data == kStepByStepData ? CString("anleitung.html") : CString();
    if (data == kTreeViewData) return "baum.html";
    if (data == kStepByStepData) return "anleitung.html";
    if (data > kCommandBase && data < kCommandBase + 0x10000) return CommandTopic(int(data - kCommandBase));
    return kContentsPage;
}

unsigned TrackedCommandHelpData(int trackingId) {
    return trackingId > 0xE001 ? unsigned(trackingId) + kCommandBase : 0;
}

}  // namespace help
