#pragma once
// The one road from the core to the user's windows: message boxes and
// questions, file and folder dialogs, the message-list dialog and the error
// dialog. The application installs its implementation for as long as it runs
// (UiInstallation); unattended runs install a BatchUi that writes to a log and
// takes every question's default answer; tests install doubles of their own.
//
// All texts are Windows-1252 CStrings; paths (folders, file names, chosen
// files) are the file system's own bytes, as CFile and paths:: take them. Style
// flags and answers are the MB_* and ID* values of platform/Types.h.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

// The answer a message box gives when nobody presses a button: the default
// button (the first one, the second with MB_DEFBUTTON2, the third with
// MB_DEFBUTTON3 when the box has three).
int DefaultAnswer(UINT style);

// The style a box shown to a user gets: a question marked MB_RISKS_DATA has
// "Nein" as its default button.
UINT UserFacingStyle(UINT style);

// The buttons a style shows, in order (IDOK; IDOK IDCANCEL; IDYES IDNO IDCANCEL ...).
std::vector<int> ButtonsOf(UINT style);

struct FileDialogRequest {
    bool save = false;             // save dialog, else open dialog
    CString title;                 // empty: the platform's title
    CString folder;                // start folder (a path); empty: the platform's choice
    CString fileName;              // proposed name (a path); a pattern such as "*.xml" proposes none
    CString defaultExt;            // without the dot; added on saving when the name has no extension
    CString filter;                // "Text (*.txt)|*.txt|Alle Dateien (*.*)|*.*||"
    bool overwritePrompt = false;  // save: ask before replacing an existing file
    bool mustExist = true;         // open: the file must exist
};

struct FileDialogResult {
    bool ok = false;      // confirmed
    CString path;         // the chosen file; empty when cancelled
    CString folder;       // the folder the dialog showed at closing, also when cancelled
    int filterIndex = 0;  // 0-based index of the filter entry in use
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // A message box with caption and MB_* style; returns the ID* of the button.
    virtual int MessageBox(const CString& text, const CString& caption, UINT style) = 0;

    // A message box captioned with the program's title.
    int AfxMessageBox(const CString& text, UINT style = MB_OK) { return MessageBox(text, AppTitle(), style); }

    virtual FileDialogResult FileDialog(const FileDialogRequest& request) = 0;


    // The question before an existing file is replaced, as a save dialog asks
    // it ("<name> ist bereits vorhanden. ..."), with No as the default: true
    // for Yes.
    bool ConfirmReplace(const CString& path);

    // The message-list dialog (collected reader and engine messages) and the
    // error dialog of the catch handlers. The dialogs install themselves over
    // these; by default both write to stderr.
    virtual void ShowMessageList(const CString& heading, const CString& text);
    virtual void ShowError(int code, const CString& text);

    // The caption of AfxMessageBox.
    virtual CString AppTitle() const;

    // Runs task later on the thread that shows the windows; may be called from
    // any thread (a helper thread that watched a program end). Without windows
    // the task runs at once, on the calling thread.
    virtual void Post(std::function<void()> task);
};

// The installed services. Before anything is installed, a BatchUi that writes
// to stderr answers (the core never blocks on a window that does not exist).
UiServices& Ui();

// Who installs the services owns them for a time: the application while it
// runs, a command-line session while it answers unattended, a test while it
// scripts the answers. They stay one set per process, not a parameter, because
// the core asks the user from deep inside reading, saving and exporting (a
// file that cannot be written, a question before a replace), where no context
// of the command that started the work reaches, and a process has one screen.
// An installation puts its services in place and, when it ends, the ones
// before it back; when it ends while a later one still stands, its services
// go at once and the later one puts back, at its end, what was there before
// both.
class UiInstallation {
public:
    explicit UiInstallation(std::unique_ptr<UiServices> ui);
    ~UiInstallation();
    UiInstallation(const UiInstallation&) = delete;
    UiInstallation& operator=(const UiInstallation&) = delete;

private:
    UiServices* m_ui;
    std::unique_ptr<UiServices> m_previous;
};

// Unattended runs: nothing waits for a user. Every message goes to the log
// sink (default: stderr, as UTF-8), questions take their default answer, file
// and folder dialogs are cancelled.
class BatchUi : public UiServices {
public:
    using Sink = std::function<void(const CString& line)>;
    explicit BatchUi(Sink sink = Sink());

    int MessageBox(const CString& text, const CString& caption, UINT style) override;
    FileDialogResult FileDialog(const FileDialogRequest& request) override;
    void ShowMessageList(const CString& heading, const CString& text) override;
    void ShowError(int code, const CString& text) override;

private:
    void Log(const CString& line);
    Sink m_sink;
};
