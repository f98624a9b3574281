#pragma once
// Help calls and the pages of the help book (res/help). A help call carries a
// data value and a command, as the program's help requests always have: the
// contents or a guide (HELP_FINDER) or one topic (HELP_CONTEXT) named by a
// number: a command's id + 0x10000, a form's template id + 0x20000, or the
// number of a window.

#include "platform/CString.h"

namespace help {

inline constexpr unsigned HELP_CONTEXT = 1;
inline constexpr unsigned HELP_FINDER = 11;

inline constexpr unsigned kCommandBase = 0x10000;     // + command id
inline constexpr unsigned kFormBase = 0x20000;        // + the template id of a view's form
inline constexpr unsigned kStepByStepData = 0x18014;  // the step-by-step guide
inline constexpr unsigned kMainFrameData = 0x20080;   // the main window without an active view
inline constexpr unsigned kTreeViewData = 0x220001;   // the catalogue tree

inline constexpr const char* kBookFile = "pelmora.hhp";

// The page a help call shows; "" means the book's contents (the view of its
// tree), commands::kContentsPage the contents page.
CString TopicFor(unsigned data, unsigned command);

// The page of a command's topic: its row's in the command table, the contents without one.
CString CommandTopic(int commandId);

// F1 while the menu item trackingId is highlighted: the data of its topic, or
// 0 when the request goes on to the active view (ids up to 0xE001, that is
// every id but the framework's standard commands).
unsigned TrackedCommandHelpData(int trackingId);

}  // namespace help
