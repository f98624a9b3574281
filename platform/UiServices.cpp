#include "platform/UiServices.h"

#include <cstdio>

#include "Version.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

namespace {

std::unique_ptr<UiServices>& Installed() {
    static std::unique_ptr<UiServices> ui;
    return ui;
}

void WriteStderr(const CString& line) {
    std::string utf8 = cp::AnsiToUtf8(line.view());
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::vector<int> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

UINT UserFacingStyle(UINT style) {
    if (!(style & MB_RISKS_DATA)) return style;
    style &= ~MB_RISKS_DATA;
    UINT type = style & MB_TYPEMASK;
    if (type == MB_YESNO || type == MB_YESNOCANCEL) style = (style & ~MB_DEFMASK) | MB_DEFBUTTON2;
    return style;
}

int DefaultAnswer(UINT style) {
    style &= ~MB_RISKS_DATA;
    std::vector<int> buttons = ButtonsOf(style);
    size_t index = 0;
    switch (style & MB_DEFMASK) {
    case MB_DEFBUTTON2: index = 1; break;
    case MB_DEFBUTTON3: index = 2; break;
    default: break;
    }
    // a default button the box does not have falls back to the first, as Windows does
    return index < buttons.size() ? buttons[index] : buttons.front();
}

// -- UiServices ------------------------------------------------------------------

CString UiServices::GetOpenFileName(const CString& title, const CString& folder, const CString& filter,
                                    const CString& fileName) {
    FileDialogRequest r;
    r.title = title;
    r.folder = folder;
    r.filter = filter;
    r.fileName = fileName;
    FileDialogResult result = FileDialog(r);
    return result.ok ? result.path : CString();
}

CString UiServices::GetSaveFileName(const CString& title, const CString& folder, const CString& filter,
                                    const CString& fileName, const CString& defaultExt) {
    FileDialogRequest r;
    r.save = true;
    r.title = title;
    r.folder = folder;
    r.filter = filter;
    r.fileName = fileName;
    r.defaultExt = defaultExt;
    r.overwritePrompt = true;
    r.mustExist = false;
    FileDialogResult result = FileDialog(r);
    return result.ok ? result.path : CString();
}

bool UiServices::ConfirmReplace(const CString& path) {
    CString text;
    text.Format("%s ist bereits vorhanden.\nMöchten Sie sie ersetzen?"_ansi,
                desktop::PathForMessage(paths::FileName(path)).c_str());
    return MessageBox(text, "Speichern unter bestätigen"_ansi,
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_RISKS_DATA) == IDYES;
}

void UiServices::ShowMessageList(const CString& heading, const CString& text) {
    WriteStderr(heading);
    WriteStderr(text);
}

void UiServices::ShowError(int code, const CString& text) {
    CString line;
    line.Format("(%d) %s", code, text.c_str());
    WriteStderr(line);
}

CString UiServices::AppTitle() const { return PELMORA_PRODUCT_NAME; }

void UiServices::Post(std::function<void()> task) {
    if (task) task();
}

UiServices& Ui() {
    std::unique_ptr<UiServices>& ui = Installed();
    if (!ui) ui = std::make_unique<BatchUi>();
    return *ui;
}

std::unique_ptr<UiServices> SetUi(std::unique_ptr<UiServices> ui) {
    std::unique_ptr<UiServices> previous = std::move(Installed());
    Installed() = std::move(ui);
    return previous;
}

// -- BatchUi ---------------------------------------------------------------------

BatchUi::BatchUi(Sink sink) : m_sink(std::move(sink)) {}

void BatchUi::Log(const CString& line) {
    if (m_sink) m_sink(line);
    else WriteStderr(line);
}

int BatchUi::MessageBox(const CString& text, const CString& caption, UINT style) {
    Log(caption.IsEmpty() ? text : caption + ": " + text);
    return DefaultAnswer(style);
}

FileDialogResult BatchUi::FileDialog(const FileDialogRequest& request) {
    FileDialogResult result;
    result.folder = request.folder;
    return result;
}

CString BatchUi::ChooseFolder(const CString&, const CString&) { return CString(); }

void BatchUi::ShowMessageList(const CString& heading, const CString& text) {
    Log(heading);
    Log(text);
}

void BatchUi::ShowError(int code, const CString& text) {
    CString line;
    line.Format("(%d) %s", code, text.c_str());
    Log(line);
}

// -- ScriptedUi ------------------------------------------------------------------

std::vector<ScriptedUi::Call> ScriptedUi::CallsOf(Kind kind) const {
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

int ScriptedUi::MessageBox(const CString& text, const CString& caption, UINT style) {
    // the default a user's Return would give
    int answer = DefaultAnswer(UserFacingStyle(style));
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    Call c{Kind::MessageBox, text, caption, style};
    c.answer = answer;
    m_calls.push_back(std::move(c));
    return answer;
}

FileDialogResult ScriptedUi::FileDialog(const FileDialogRequest& request) {
    Call c{request.save ? Kind::SaveFile : Kind::OpenFile, request.title, CString()};
    c.request = request;
    m_calls.push_back(std::move(c));

    FileDialogResult result;
    result.folder = request.folder;
    if (!m_paths.empty()) {
        CString path = m_paths.front();
        m_paths.pop_front();
        if (!path.IsEmpty()) {
            result.ok = true;
            result.path = path;
            result.folder = paths::DirName(path);
        }
    }
    return result;
}

CString ScriptedUi::ChooseFolder(const CString& title, const CString& startFolder) {
    Call c{Kind::Folder, title, startFolder};
    m_calls.push_back(std::move(c));
    if (m_paths.empty()) return CString();
    CString path = m_paths.front();
    m_paths.pop_front();
    return path;
}

void ScriptedUi::ShowMessageList(const CString& heading, const CString& text) {
    m_calls.push_back(Call{Kind::MessageList, text, heading});
}

void ScriptedUi::ShowError(int code, const CString& text) {
    Call c{Kind::Error, text, CString()};
    c.code = code;
    m_calls.push_back(std::move(c));
}

void ScriptedUi::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_posts.push_back(std::move(task));
}

size_t ScriptedUi::PendingPosts() const {
    std::lock_guard<std::mutex> lock(m_postMutex);
    return m_posts.size();
}

void ScriptedUi::RunPosts() {
    std::vector<std::function<void()>> posts;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        posts.swap(m_posts);
    }
    for (auto& task : posts)
        if (task) task();
}
