/*
 * Fills a crash-report setup with the report folder, a place text, the OS name and, when the
 * running executable can be found, its path and version texts, then installs the handler.
 * GuardedMain arms this guard before wxEntry, so wx start-up, the event loop and shutdown all run
 * covered.
 */
#include "app/ExceptionAttacher.h"

#include <unistd.h>

#include <wx/init.h>

#include "base/CTool.h"
#include "base/VersionInfo.h"
#include "platform/CodePage.h"
#include "platform/CrashHandler.h"

namespace {

std::string Utf8(const CString& ansi) { return cp::AnsiToUtf8(ansi.view()); }

}  // namespace

bool InstallCrashGuard() {
    crash::Setup setup;
    // the folder is not created here: without it there is no report
    setup.folder = CTool::GetAppDataFolder(false).str();
    setup.place = "ExceptionAttacher - AfxWinMain";
    setup.osName = Utf8(CVersionInfo::GetSystemName());

    // The program's own image gets its version texts in the module list.
    char exe[4096];
    // readlink writes no terminator, so one byte is kept free for it; on failure it returns -1,
    // and path and versions stay unset.
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len > 0) {
        exe[len] = '\0';
        setup.programPath = exe;
        FileVersionReader version(exe);
        char text[FileVersionReader::kTextMax + 1];
        if (version.GetCompanyName(text, sizeof text)) setup.company = Utf8(text);
        if (version.GetProductName(text, sizeof text)) setup.product = Utf8(text);
        if (version.GetFileDescription(text, sizeof text)) setup.fileDescription = Utf8(text);
        WORD v[4];
        version.GetFileVersion(v[0], v[1], v[2], v[3]);
        for (int i = 0; i < 4; ++i) setup.fileVersion[i] = v[i];
        version.GetProductVersion(v[0], v[1], v[2], v[3]);
        for (int i = 0; i < 4; ++i) setup.productVersion[i] = v[i];
    }
    return crash::Install(setup);
}

int GuardedMain(int argc, char** argv) {
    InstallCrashGuard();
    // Runs only after the guard is in place.
    return wxEntry(argc, argv);
}
