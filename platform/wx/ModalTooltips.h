#pragma once
// No tooltip of a window behind a modal window: when a modal dialog or message
// box opens, a tooltip on the screen goes (it would stay above the box, over
// its buttons, and take the click meant for them), and the windows behind show
// none until it closes (GTK shows tooltips of disabled windows too).

namespace pelmora::wx {

// Registers the hook that does it for every modal dialog of the program; once,
// after wx is initialised (InstallWxServices calls it).
void HideTooltipsBehindModalWindows();

}  // namespace pelmora::wx
