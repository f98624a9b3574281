#include "document/HelpMap.h"

#include "document/CommandTable.h"

namespace help {

CString CommandTopic(int commandId) {
    const commands::Command* row = commands::Find(commandId);
    return row ? row->help : kContentsPage;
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
