#pragma once
// A command context without windows: the document, a document manager when the
// test gives one, an active view and a main window as the test says, and a
// record of what the commands asked of the views and the window.

#include <vector>

#include "document/CommandContext.h"
#include "platform/DocView.h"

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

    void DoViewAction(commands::ViewAction action) override { viewActions.push_back(action); }
    void DoWindowAction(commands::WindowAction action) override {
        windowActions.push_back(action);
        if (action == commands::WindowAction::ToolBar) toolBar ^= true;
        if (action == commands::WindowAction::StatusBar) statusBar ^= true;
    }
    void WindowActionState(commands::WindowAction action, CCmdUI& ui) override {
        if (action == commands::WindowAction::ToolBar) ui.SetCheck(toolBar ? 1 : 0);
        if (action == commands::WindowAction::StatusBar) ui.SetCheck(statusBar ? 1 : 0);
        if (action == commands::WindowAction::RecentFiles) ui.Enable(recentFiles > 0);
    }

    ActiveView active = ActiveView::None;
    bool window = false;
    bool toolBar = true, statusBar = true;
    int recentFiles = 0;
    // what the commands asked of the active view and the window, in order
    std::vector<commands::ViewAction> viewActions;
    std::vector<commands::WindowAction> windowActions;

private:
    CQuirvelDoc& m_doc;
    CDocManagerEx* m_manager;
};
