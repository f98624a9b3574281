#pragma once
// Connects the core to wx at program start: the wx UiServices and the wx
// progress-window backend. Call once after wx is initialised (in OnInit, or
// after wxEntryStart in tests), before the first message box or progress window.

namespace pelmora::wx {

void InstallWxServices();

}  // namespace pelmora::wx
