#pragma once
// A command context without windows: the document, a document manager when the
// test gives one, an active view and a main window as the test says, and a
// record of what the commands asked of the views and the window.

#include <string>
#include <vector>

#include "document/CommandContext.h"

class FakeCommandContext : public commands::CommandContext {
public:
    enum class ActiveView { None, Tree, Detail };

    explicit FakeCommandContext(CQuirvelDoc& doc, CDocManagerEx* manager = nullptr) : m_doc(doc), m_manager(manager) {}

    bool Answers(commands::By who) const override {
        switch (who) {
        case commands::By::View: return active != ActiveView::None;
        case commands::By::Tree: return active == ActiveView::Tree;
        case commands::By::Document: return true;
        case commands::By::Files: return m_manager != nullptr;
        case commands::By::Window: return window;
        case commands::By::Unstated: break;
        }
        return false;
    }
    CQuirvelDoc& Document() override { return m_doc; }
    CDocManagerEx& DocManager() override { return *m_manager; }

    void SendEditAction(commands::EditAction action) override {
        const char* names[] = {"copy", "cut", "paste", "undo", "clear"};
        Ask(names[int(action)]);
    }
    void StepItem(bool forward) override { Ask(forward ? "next" : "previous"); }
    void ToggleTableView() override { Ask("table view"); }
    void OpenSearch() override { Ask("search"); }
    void SearchNext() override { Ask("search next"); }
    void ReplaceNext() override { Ask("replace next"); }
    void ShowHelp(unsigned data, unsigned command) override {
        Ask("help " + std::to_string(data) + " " + std::to_string(command));
    }
    void ShowCommandHelp() override { Ask("command help"); }
    void StartContextHelp() override { Ask("context help"); }
    void ShowAbout() override { Ask("about"); }
    void CheckForUpdates() override { Ask("update check"); }
    void CloseWindow() override { Ask("close"); }
    bool IsBarShown(commands::Bar bar) const override { return bar == commands::Bar::Tool ? toolBar : statusBar; }
    void ToggleBar(commands::Bar bar) override { (bar == commands::Bar::Tool ? toolBar : statusBar) ^= true; }
    int RecentFileCount() const override { return recentFiles; }

    ActiveView active = ActiveView::None;
    bool window = false;
    bool toolBar = true, statusBar = true;
    int recentFiles = 0;
    std::vector<std::string> asked;

private:
    void Ask(const std::string& what) { asked.push_back(what); }

    CQuirvelDoc& m_doc;
    CDocManagerEx* m_manager;
};
