#include "app/CQuirvelApp.h"

#include <exception>

#include <wx/image.h>

#include "app/CMainFrame.h"
#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "dialogs/DialogUiServices.h"
#include "document/Autosave.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/wx/WxFileDropTarget.h"
#include "platform/wx/WxServices.h"
#include "views/CViewBaum.h"
#include "views/WxProgressBackend.h"

namespace {

std::vector<std::string>& ShellArguments() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

BOOL CreateMainWindow(const std::vector<std::string>& args, MainWindowParts& parts) {
    SetCheckpoint(1001);
    parts.doc = std::make_unique<CQuirvelDoc>(args);
    parts.doc->Services() = parts.services;
    parts.docManager = std::make_unique<CDocManagerEx>(parts.doc.get());

    SetCheckpoint(1003);
    parts.frame = new CMainFrame(parts.doc.get(), parts.docManager.get());
    parts.frame->m_bRealTimers = parts.realTimers;
    if (!parts.frame->OnCreate() || !parts.frame->OnCreateClient()) {
        // gone at once: its views hold the document, which goes next
        delete parts.frame;
        parts.frame = nullptr;
        return FALSE;
    }

    // A file named on the command line is opened as the framework opens
    // files; a BMEcat file waits as the first job until the tree exists.
    CString shellFile = parts.doc->TakeShellFile();
    if (shellFile.IsEmpty()) {
        parts.doc->SetTitle("Unbenannt");
        parts.doc->OnNewDocument();
        parts.doc->InitialUpdateAllViews();
    } else if (!parts.docManager->OpenDocumentFile(shellFile)) {
        delete parts.frame;
        parts.frame = nullptr;
        return FALSE;
    }
    return TRUE;
}

bool CQuirvelApp::OnInit() {
    // wx's own command-line parser would refuse the program's job switches
    SetAppName("Pelmora");
    SetAppDisplayName("Pelmora");
    pelmora::wx::UseGermanTexts();
    wxInitAllImageHandlers();
    m_ui = pelmora::wx::InstallWxServices(std::make_unique<DialogUiServices>());
    m_parts.services = DialogDocumentServices();
    g_fnDpiScaleProvider = [] {
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        double scale = top ? top->GetContentScaleFactor() : 1.0;
        return scale < 1.0 ? 1.0 : scale;
    };
    CProgressWnd::Services progress;
    progress.backend = &pelmora::wx::CreateWxProgressBackend;
    progress.profileGet = [](settings::Id setting, int def) {
        int value = def;
        auto ini = CIniEx::SharedUserFile(docrules::kMainSettingsFile);
        if (ini->IsOpen() && !settings::GetInt(*ini, setting, value)) value = def;
        return value;
    };
    progress.profileSet = [](settings::Id setting, int value) {
        auto ini = CIniEx::SharedUserFile(docrules::kMainSettingsFile);
        if (ini->IsOpen()) settings::SetInt(*ini, setting, value);
    };
    m_progress = std::make_unique<CProgressWnd::Installation>(std::move(progress));
    return InitInstance() != FALSE;
}

BOOL CQuirvelApp::InitInstance() {
    SetCheckpoint(1000);
    SetCheckpoint(1002);
    std::vector<std::string> args;
    // GTK takes its own options out of wx's arguments; only when it took none
    // do the kept bytes line up with them
    if (ShellArguments().size() == size_t(argc > 0 ? argc - 1 : 0)) args = ShellArguments();
    else
        for (int i = 1; i < argc; ++i) args.push_back(PathFromWx(argv[i]).str());
    // what a save killed in the program's own folders left behind (backups
    // of the size of a catalogue) goes at once, not only at the next save there
    RemoveLeftoverTemps(paths::UserFolder());
    RemoveLeftoverTemps(autosave::BackupFolder());
    if (!CreateMainWindow(args, m_parts)) return FALSE;
    SetTopWindow(m_parts.frame);
    // A first start has no stored placement yet: the frame stands in the middle
    // of the screen rather than where a window manager finds room beside the
    // progress window of the first load (seen half off the screen).
    m_parts.frame->Centre();
    m_parts.frame->Show();
    return TRUE;
}

void CQuirvelApp::KeepShellArguments(int argc, char** argv) {
    ShellArguments().clear();
    for (int i = 1; i < argc; ++i) ShellArguments().emplace_back(argv[i]);
}

int CQuirvelApp::OnRun() {
    int code = wxApp::OnRun();
    // the document is still there: its command-line jobs give the exit status
    if (code == 0 && m_parts.doc) code = m_parts.doc->BatchExitCode();
    return code;
}

int CQuirvelApp::OnExit() {
    // the frame is gone; the document writes its settings last
    m_parts.docManager.reset();
    m_parts.doc.reset();
    return wxApp::OnExit();
}

bool CQuirvelApp::OnExceptionInMainLoop() { throw; }

void CQuirvelApp::OnUnhandledException() { std::terminate(); }
