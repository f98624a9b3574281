#pragma once
// The small pop-up window that long operations show while they run on the UI
// thread: caption with the percentage, one line of message text, a progress bar
// and a cancel button " Abbruch ". It keeps the user interface alive by pumping
// pending events when the caller asks, and remembers where the user put it.
//
// Usage: construct with a title (the window is shown), SetProgressRange(0, 100, 1),
// SetWindowSize(1, 300); in the loop SetMessageText, SetProgressPos, PumpMessages(TRUE)
// and a test of m_bCancelled; destroy the object at the end.
//
// The logic lives here; drawing goes through an IProgressBackend that the GUI
// installs at start (CProgressWnd::Installation). Without a backend the window "does not
// exist": the operations do nothing, SetProgressPos returns the stored position
// and SetMessageText returns FALSE, and the caller's work runs without display.

#include <functional>
#include <memory>

#include "base/Settings.h"
#include "platform/CString.h"
#include "platform/Types.h"

struct ProgressPoint {
    int x = 0, y = 0;
    bool operator==(const ProgressPoint&) const = default;
};

struct ProgressSize {
    int cx = 0, cy = 0;
    bool operator==(const ProgressSize&) const = default;
};

struct ProgressRect {
    int x = 0, y = 0, cx = 0, cy = 0;
    int Right() const { return x + cx; }
    int Bottom() const { return y + cy; }
    bool operator==(const ProgressRect&) const = default;
};

// Where the window's parts go, in client coordinates.
struct ProgressLayout {
    ProgressSize client;
    ProgressRect text, button, bar;
    bool operator==(const ProgressLayout&) const = default;
};

// What the platform reports for the layout and the position rules.
struct ProgressMetrics {
    int dpi = 96;              // logical dots per inch of the screen
    int edgeX = 2, edgeY = 2;  // width and height of a 3-D edge
    ProgressSize minButton;    // the smallest button the platform draws correctly
    ProgressSize screen{1024, 768};
};

// Lays the window out for `lines` text lines and `width` pixels: the width
// grows with the dpi above 96; the text area starts at (10, 10) and is as high
// as `lines` lines of "M"; the button sits 10 pixels below the text at its right
// edge, sized from its text plus two blanks plus edges; the bar runs from the
// left edge to 10 pixels before the button, one edge inside the button's height.
// `measure` gives the extent of a (multi-line) text in the window font. A
// window whose title bar needs captionWidth pixels for its caption is made that
// wide, so that the caption is never cut.
ProgressLayout ComputeProgressLayout(int lines, int width, const CString& buttonText, const ProgressMetrics& metrics,
                                     const std::function<ProgressSize(const CString&)>& measure, int captionWidth = 0);

// A saved position is used only when it lies on the screen; otherwise the window is centred.
bool IsSavedPositionUsable(int x, int y, const ProgressSize& screen);

// The percentage the caption shows: pos * 100 / (upper - lower), 0 when upper is not above lower.
int ProgressPercentage(int pos, int lower, int upper);

// The drawing side of the window; the GUI provides one per window.
class IProgressBackend {
public:
    virtual ~IProgressBackend() = default;

    // Creates the hidden window, its bar at 0 in the range 0..100; false when
    // that fails. onCancel runs when the user presses the cancel button (from
    // inside Pump).
    virtual bool Create(const CString& caption, const CString& buttonText, std::function<void()> onCancel) = 0;
    virtual void Destroy() = 0;

    virtual void SetCaption(const CString& caption) = 0;
    virtual void SetText(const CString& text) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetPos(int pos) = 0;

    virtual void Show() = 0;  // without taking the focus from another program
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;

    virtual ProgressMetrics Metrics() = 0;
    virtual ProgressSize MeasureText(const CString& text) = 0;
    // The window width the title bar needs to show the caption whole (its
    // icon and buttons included); 0 when the platform cannot tell.
    virtual int CaptionWidth(const CString& caption) { return 0; }
    virtual void ApplyLayout(const ProgressLayout& layout) = 0;

    virtual ProgressPoint GetPosition() = 0;
    virtual void Move(int x, int y) = 0;
    virtual void Centre() = 0;

    // Processes pending events (the backend decides how often really); returns
    // true when Escape was pressed for the window and cancelOnEscape is set.
    virtual bool Pump(bool cancelOnEscape) = 0;

    // The program's taskbar button mirrors the percentage (where the platform has one).
    virtual void SetTaskbarProgress(int percent) = 0;
    virtual void EndTaskbarProgress() = 0;
    // Brings the program's main window to the front after a cancel.
    virtual void ActivateMainWindow() = 0;
};

class CProgressWnd {
public:
    using BackendFactory = std::function<std::unique_ptr<IProgressBackend>()>;
    using ProfileGetInt = std::function<int(settings::Id setting, int defaultValue)>;
    using ProfileSetInt = std::function<void(settings::Id setting, int value)>;

    // The parent is not used (callers pass nullptr); nor is the BOOL.
    CProgressWnd(void* pParent, const char* pszTitle, BOOL bSmooth = FALSE);
    virtual ~CProgressWnd();
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // Returns the previous step.
    int SetProgressRange(int nLower, int nUpper, int nStep);
    void SetWindowSize(int nNumTextLines, int nWindowWidth);
    // printf-style; texts longer than 511 bytes are cut. FALSE when the window does not exist.
    BOOL SetMessageText(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Returns the previous position of the bar (the stored position when the window does not exist).
    int SetProgressPos(int nPos);
    void PumpMessages(BOOL bCancelOnEscape);
    void Show();
    void Hide();
    virtual BOOL DestroyWindow();

    // The cancel button: sets m_bCancelled, hides the window, activates the main window.
    void CancelProgress();

    BOOL m_bCancelled;

    // -- installation -----------------------------------------------------------------
    // How the windows are drawn and where they keep their position. One set
    // per process, as the UI services are: progress windows are made deep
    // inside reading, saving and exporting, where no context of the command
    // reaches, and a process has one screen. Whoever installs them owns them
    // for a time (the application while it runs, a test for its scope); when
    // the installation ends the ones before it are back.
    struct Services {
        BackendFactory backend;  // none: the window "does not exist"
        // The application profile in which the window keeps its position
        // (section "Settings", keys "X" and "Y"). Without them the position
        // is neither read (the window is centred) nor written.
        ProfileGetInt profileGet;
        ProfileSetInt profileSet;
    };
    class Installation {
    public:
        explicit Installation(Services services);
        // Only the backend, or only the profile; the rest stays as installed.
        explicit Installation(BackendFactory backend);
        Installation(ProfileGetInt get, ProfileSetInt set);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        Services m_previous;
    };

    // -- state, for tests and the backend --------------------------------------------
    bool HasWindow() const { return m_pBackend != nullptr; }
    IProgressBackend* GetBackend() const { return m_pBackend.get(); }
    const CString& GetTitle() const { return m_strTitle; }

private:
    void RestorePosition();

    std::unique_ptr<IProgressBackend> m_pBackend;
    BOOL m_bKeepPosition;
    int m_nPos;
    int m_nBarPos;  // the bar's position: m_nPos clamped to the range
    int m_nPercent;
    int m_nStep;
    int m_nUpper;
    int m_nLower;
    int m_nNumTextLines;
    CString m_strTitle;
    CString m_strCancelLabel;
};
