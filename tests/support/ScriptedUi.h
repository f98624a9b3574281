#pragma once
// The user of the tests: ScriptedUi answers message boxes and file and folder
// dialogs from queues and records every call; ScopedUi installs services for
// the length of a scope (the program's own installation, platform/UiServices.h)
// and gives the test a hold of them.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/UiServices.h"

// Installs services for the length of a scope and restores the previous ones.
template <class T>
class ScopedUi {
public:
    template <class... Args>
    explicit ScopedUi(Args&&... args) {
        auto ui = std::make_unique<T>(std::forward<Args>(args)...);
        m_ui = ui.get();
        m_installation = std::make_unique<UiInstallation>(std::move(ui));
    }
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;
    T& operator*() const { return *m_ui; }
    T* operator->() const { return m_ui; }

private:
    T* m_ui;
    std::unique_ptr<UiInstallation> m_installation;
};

// Answers come from queues, every call is recorded. An empty answer queue
// gives the default answer a user's Return would give; an empty path queue
// cancels the dialog.
class ScriptedUi : public UiServices {
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, MessageList, Error };
    struct Call {
        Kind kind;
        CString text;               // message text; the dialog title for file and folder dialogs
        CString caption;            // caption; heading of the message list; start folder of a folder chooser
        UINT style = 0;             // MB_* style
        int code = 0;               // error code
        int answer = 0;             // the ID* answer given to a message box
        FileDialogRequest request;  // file dialogs
    };

    ScriptedUi& Answer(int id) {
        m_answers.push_back(id);
        return *this;
    }
    ScriptedUi& ChoosePath(const CString& path) {
        m_paths.push_back(path);
        return *this;
    }

    const std::vector<Call>& Calls() const { return m_calls; }
    // Only the calls of one kind.
    std::vector<Call> CallsOf(Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    size_t PendingPaths() const { return m_paths.size(); }
    void Clear() {
        m_calls.clear();
        m_answers.clear();
        m_paths.clear();
    }

    // Posted tasks wait until the test runs them (from any thread they came).
    void Post(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(m_postMutex);
        m_posts.push_back(std::move(task));
    }
    size_t PendingPosts() const {
        std::lock_guard<std::mutex> lock(m_postMutex);
        return m_posts.size();
    }
    void RunPosts() {
        std::vector<std::function<void()>> posts;
        {
            std::lock_guard<std::mutex> lock(m_postMutex);
            posts.swap(m_posts);
        }
        for (auto& task : posts)
            if (task) task();
    }

    int MessageBox(const CString& text, const CString& caption, UINT style) override {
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

    FileDialogResult FileDialog(const FileDialogRequest& request) override {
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


    void ShowMessageList(const CString& heading, const CString& text) override {
        m_calls.push_back(Call{Kind::MessageList, text, heading});
    }

    void ShowError(int code, const CString& text) override {
        Call c{Kind::Error, text, CString()};
        c.code = code;
        m_calls.push_back(std::move(c));
    }

private:
    std::vector<Call> m_calls;
    std::deque<int> m_answers;
    std::deque<CString> m_paths;
    mutable std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posts;
};
