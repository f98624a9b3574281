#pragma once
// Connects the core to wx at program start: the UI services (WxUiServices
// unless the caller gives its own), wx's own messages routed as the program's,
// and no tooltip behind a modal window (platform/wx/ModalTooltips.h). Call
// once after wx is initialised (in OnInit, or after wxEntryStart in tests),
// before the first message box; the services stay installed while the
// returned installation lives. The progress window's wx backend comes with
// the views (views/WxProgressBackend.h).

#include <memory>

#include "platform/UiServices.h"

namespace pelmora::wx {

[[nodiscard]] std::unique_ptr<UiInstallation> InstallWxServices(std::unique_ptr<UiServices> ui = nullptr);

// The texts wx and GTK bring along (file dialog buttons, the help window,
// stock labels) in German, as every text of the program is. Works without a
// German system locale: GTK's catalogue is chosen through LANGUAGE, wx's own
// through wxTranslations. Numbers keep the C rules (LC_NUMERIC "C").
// PrepareGermanTexts sets the environment and belongs at the very start of
// main, before any thread runs; UseGermanTexts calls it again and sets the
// rest, once wx is initialised.
void PrepareGermanTexts();
void UseGermanTexts();

}  // namespace pelmora::wx
