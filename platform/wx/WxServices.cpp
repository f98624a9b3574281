#include "platform/wx/WxServices.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <wx/intl.h>
#include <wx/translation.h>

#include "platform/wx/ModalTooltips.h"
#include "platform/wx/WxUiServices.h"

namespace pelmora::wx {

void InstallWxServices() {
    SetUi(std::make_unique<WxUiServices>());
    HideTooltipsBehindModalWindows();
}

void PrepareGermanTexts() {
    const char* language = std::getenv("LANGUAGE");
    if (!language || std::strcmp(language, "de") != 0) setenv("LANGUAGE", "de", 1);
}

void UseGermanTexts() {
    PrepareGermanTexts();
    // gettext ignores LANGUAGE while the message locale is "C"; "C.UTF-8" is
    // always there and lets it through
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // GTK sets the numeric rules from the user's locale; numbers are read and
    // written with the C rules everywhere
    std::setlocale(LC_NUMERIC, "C");

    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLANGUAGE_GERMAN);
    translations->AddStdCatalog();
    wxTranslations::Set(translations);
}

}  // namespace pelmora::wx
