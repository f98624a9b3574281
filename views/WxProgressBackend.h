#pragma once
// The wx window behind CProgressWnd: a small captioned top-level window (no
// taskbar entry, floating over the main window) with the message text, a gauge
// and the cancel button.
//
// While it is visible it is the only window of the program that takes input
// (every other top-level window is disabled), apart from one window a long
// operation may keep usable (ProgressKeepsWindowUsable). Pump processes pending events at
// most every 50 ms however often the caller asks, and never inside another
// pump; Escape pressed in the window, or in a window it disabled (where the
// user's click may have taken the focus), cancels at the next pump when the
// caller asked for that. When the program itself is
// active, the window takes the focus as it appears (so that Escape reaches it);
// otherwise it appears without taking the focus from the other program. When
// it goes, the control that had the focus before gets it back.
//
// The window is drawn before the caller's work begins: Show returns once it is
// on the screen with its contents painted. While the work runs, a changed text
// or bar position is painted at most every 50 ms also when the caller never
// pumps (a work file being read): only the windows' drawing is processed
// then, never the user's input or timers.

#include <memory>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include "base/CProgressWnd.h"

class wxFrame;
class wxStaticText;
class wxGauge;
class wxButton;
class wxWindowDisabler;
class wxAppProgressIndicator;

namespace pelmora::wx {

class ProgressFrame;

// While it lives, progress windows leave the given window enabled and take
// no focus from it: the modeless search dialog, whose "Suche abbrechen" must
// work while its run fills the views, and each fill shows a progress window.
// One window at a time; the previous one is back when this ends.
class ProgressKeepsWindowUsable {
public:
    explicit ProgressKeepsWindowUsable(wxWindow* window);
    ~ProgressKeepsWindowUsable();
    ProgressKeepsWindowUsable(const ProgressKeepsWindowUsable&) = delete;
    ProgressKeepsWindowUsable& operator=(const ProgressKeepsWindowUsable&) = delete;

private:
    wxWeakRef<wxWindow> m_previous;
};

// A progress window is on the screen (and so inside a long operation that
// must not be disturbed by other commands).
bool ProgressWindowShown();

class WxProgressBackend : public IProgressBackend, private wxEventFilter {
public:
    WxProgressBackend();
    ~WxProgressBackend() override;

    bool Create(const CString& caption, const CString& buttonText, std::function<void()> onCancel) override;
    void Destroy() override;
    void SetCaption(const CString& caption) override;
    void SetText(const CString& text) override;
    void SetRange(int lower, int upper) override;
    void SetPos(int pos) override;
    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    ProgressMetrics Metrics() override;
    ProgressSize MeasureText(const CString& text) override;
    int CaptionWidth(const CString& caption) override;
    void ApplyLayout(const ProgressLayout& layout) override;
    ProgressPoint GetPosition() override;
    void Move(int x, int y) override;
    void Centre() override;
    bool Pump(bool cancelOnEscape) override;
    void SetTaskbarProgress(int percent) override;
    void EndTaskbarProgress() override;
    void ActivateMainWindow() override;

    // The window, for tests (nullptr once destroyed).
    wxFrame* GetFrame() const;
    // How often the window's contents were painted, for tests.
    int PaintCount() const { return m_paints; }
    // An Escape the window takes, wherever it landed: true (and it cancels at
    // the next pump) when the caller's pumps cancel on Escape.
    bool TakeEscape();

    // The shortest interval between two real pumps, in milliseconds.
    static constexpr long kPumpIntervalMs = 50;

private:
    friend class ProgressFrame;
    int FilterEvent(wxEvent& event) override;
    void OnEscape() { m_escapePressed = true; }
    void OnCancelButton();
    int GaugeRange() const;
    // Lets the toolkit draw what waits to be drawn (the progress window's new
    // text and bar, windows uncovered meanwhile), at most every 50 ms and
    // never inside a pump.
    void RepaintSoon();
    // The other windows take input again; the focus goes back where it was.
    void EnableOthers();

    wxWeakRef<ProgressFrame> m_frame;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    wxWeakRef<wxWindow> m_focusBefore;  // had the keyboard focus when the window appeared
    std::unique_ptr<wxAppProgressIndicator> m_taskbar;
    std::function<void()> m_onCancel;
    CString m_text;
    int m_lower = 0, m_upper = 100;
    long m_lastPumpMs = 0;
    long m_lastRepaintMs = 0;
    int m_paints = 0;
    bool m_pumped = false;
    bool m_escapePressed = false;
    bool m_cancelOnEscape = false;
};

// A backend for a CProgressWnd::Installation.
std::unique_ptr<IProgressBackend> CreateWxProgressBackend();

}  // namespace pelmora::wx
