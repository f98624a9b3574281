#include "platform/wx/WxServices.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "platform/UiServices.h"
#include "platform/wx/ModalTooltips.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace pelmora::wx {

namespace {

// wx's own messages (a lock file it cannot create, a file it cannot open)
// come in wx's message dialog, as before, while a user is there; while the
// unattended services answer (a run with "/auto"), they go where those
// services write, the error log or standard error, and no dialog waits for
// a user who is not there.
class ProgramLog : public wxLogGui {
public:
    void Flush() override {
        if (!Unattended()) {
            wxLogGui::Flush();
            return;
        }
        wxLog::Flush();
        // messages that came before the run knew that it is unattended
        for (size_t i = 0; i < m_aMessages.size(); ++i) Forward(m_aSeverity[i], m_aMessages[i]);
        Clear();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level <= wxLOG_Message && Unattended()) Forward(level, msg);
        else wxLogGui::DoLogRecord(level, msg, info);
    }

private:
    static bool Unattended() { return dynamic_cast<BatchUi*>(&Ui()) != nullptr; }
    static void Forward(int level, const wxString& msg) {
        Ui().AfxMessageBox(FromWx(msg), MB_OK | (level <= wxLOG_Error ? MB_ICONERROR : MB_ICONWARNING));
    }
};

}  // namespace

std::unique_ptr<UiInstallation> InstallWxServices(std::unique_ptr<UiServices> ui) {
    auto installation = std::make_unique<UiInstallation>(ui ? std::move(ui) : std::make_unique<WxUiServices>());
    HideTooltipsBehindModalWindows();
    delete wxLog::SetActiveTarget(new ProgramLog);
    return installation;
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
