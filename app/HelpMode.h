#pragma once
// Help mode of the main window (Shift+F1): the pointer becomes a question
// mark, and what the user does next shows help instead of acting. A command
// chosen from a menu or the toolbar, or by its key, shows its command's page
// (the main window asks IsOn before it runs a command); a click into a window
// of the main window shows that window's page. Escape, or a click into
// another window, ends the mode without help.

#include <functional>

#include <wx/eventfilter.h>

class wxWindow;

class HelpMode : private wxEventFilter {
public:
    // frame: the main window; clicked shows the help of a window of it that
    // the user clicked.
    HelpMode(wxWindow* frame, std::function<void(wxWindow* clicked)> clicked);
    ~HelpMode() override;
    HelpMode(const HelpMode&) = delete;
    HelpMode& operator=(const HelpMode&) = delete;

    void Start();
    void End();
    bool IsOn() const { return m_on; }

private:
    int FilterEvent(wxEvent& event) override;

    wxWindow* m_frame;
    std::function<void(wxWindow*)> m_clicked;
    bool m_on = false;
};
