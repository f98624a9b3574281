#include "document/HelpMap.h"

#include "document/CommandTable.h"

namespace help {

namespace {

// The forms of the detail views (catalogue header 138, group 136, article 137)
// are described with the view menu that switches them.
constexpr struct {
    unsigned form;
    const char* page;
} kFormPages[] = {{136, "ansicht.html"}, {137, "ansicht.html"}, {138, "ansicht.html"}};

}  // namespace

CString CommandTopic(int commandId) {
    const commands::Command* row = commands::Find(commandId);
    return row ? row->help : commands::kContentsPage;
}

CString TopicFor(unsigned data, unsigned command) {
    if (command == HELP_FINDER) return data == kStepByStepData ? CString("anleitung.html") : CString();
    if (data == kTreeViewData) return "baum.html";
    if (data == kStepByStepData) return "anleitung.html";
    if (data > kCommandBase && data < kCommandBase + 0x10000) return CommandTopic(int(data - kCommandBase));
    for (const auto& f : kFormPages)
        if (data == kFormBase + f.form) return f.page;
    return commands::kContentsPage;
}

unsigned TrackedCommandHelpData(int trackingId) {
    return trackingId > 0xE001 ? unsigned(trackingId) + kCommandBase : 0;
}

}  // namespace help
