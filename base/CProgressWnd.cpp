/*
 * Lays out and drives the progress window. Pure functions compute the layout, the caption
 * percentage and whether a saved position is usable, and CProgressWnd feeds them through a backend
 * made by the process-wide installed Services. The constructor creates, sizes, places and shows
 * the window, SetProgressPos updates the caption, taskbar and bar, and DestroyWindow (also run by
 * the destructor) saves the position and destroys the backend. Installations restore their
 * predecessors correctly only when they end in reverse order of creation.
 */
#include "base/CProgressWnd.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

namespace {

// A function-local static is built on first use, so an installation made at any point finds it
// constructed.
CProgressWnd::Services& Installed() {
    static CProgressWnd::Services services;
    return services;
}

constexpr int kMaxMessageLength = 511;  // the format buffer holds 512 bytes with the terminator

// std::clamp needs its lower bound first, so a reversed range such as (100, 0) is ordered to
// 0..100 before clamping.
int ClampToRange(int pos, int lower, int upper) {
    return std::clamp(pos, std::min(lower, upper), std::max(lower, upper));
}

}  // namespace

// -- pure rules ------------------------------------------------------------------------

ProgressLayout ComputeProgressLayout(int lines, int width, const CString& buttonText, const ProgressMetrics& metrics,
                                     const std::function<ProgressSize(const CString&)>& measure, int captionWidth) {
    // At 144 dpi a width of 390 becomes 585. The 64-bit product keeps large widths from
    // overflowing. The width is then kept at least captionWidth - 20, because the client adds 20
    // pixels of margin.
    if (metrics.dpi > 96) width = int(int64_t(width) * metrics.dpi / 96);
    width = std::max(width, captionWidth - 20);

    // the text area is as high as `lines` lines of "M" in the window font
    int textHeight = 0;
    // For 3 lines the probe is "M\nM\nM". With 0 or fewer lines the text area has no height and
    // nothing is measured.
    if (lines > 0) {
        CString probe("M");
        for (int i = 1; i < lines; ++i) probe += "\nM";
        textHeight = measure(probe).cy;
    }

    ProgressLayout layout;
    layout.text = {10, 10, width, textHeight};

    ProgressSize label = measure(buttonText + "  ");
    int buttonWidth = std::max(label.cx + 4 * metrics.edgeX, metrics.minButton.cx);
    int buttonHeight = std::max(label.cy + 3 * metrics.edgeY, metrics.minButton.cy);
    // The button's right edge lines up with the text area's right edge.
    layout.button = {layout.text.Right() - buttonWidth, layout.text.Bottom() + 10, buttonWidth, buttonHeight};

    layout.bar.x = layout.text.x;
    layout.bar.y = layout.button.y + metrics.edgeY;
    // Clamped to 0 so that a button wider than the text area leaves an empty bar rather than a
    // negative width.
    layout.bar.cx = std::max(0, layout.button.x - 10 - layout.bar.x);
    layout.bar.cy = std::max(0, buttonHeight - 2 * metrics.edgeY);

    // For width 390, text height 64 and button height 23, the client is 410 x 117 (10 + 64 + 10 +
    // 23 + 10).
    layout.client = {width + 20, 10 + textHeight + 10 + buttonHeight + 10};
    return layout;
}

bool IsSavedPositionUsable(int x, int y, const ProgressSize& screen) {
    return x >= 0 && y >= 0 && x < screen.cx && y < screen.cy;
}

int ProgressPercentage(int pos, int lower, int upper) {
    // Returning 0 here also avoids a division by zero for an empty range.
    if (upper <= lower) return 0;
    // 64-bit: a position in the tens of millions times 100 overflows int
    int64_t percent = int64_t(pos) * 100 / (int64_t(upper) - lower);
    // A position far outside the range can give a quotient beyond int, so it is clamped.
    return int(std::clamp<int64_t>(percent, INT_MIN, INT_MAX));
}

// -- CProgressWnd ----------------------------------------------------------------------

CProgressWnd::Installation::Installation(Services services) : m_previous(std::move(Installed())) {
    Installed() = std::move(services);
}

// The members not replaced are copied from the current set before the delegated constructor moves
// that set into m_previous.
CProgressWnd::Installation::Installation(BackendFactory backend)
    : Installation(Services{std::move(backend), Installed().profileGet, Installed().profileSet}) {}

CProgressWnd::Installation::Installation(ProfileGetInt get, ProfileSetInt set)
    : Installation(Services{Installed().backend, std::move(get), std::move(set)}) {}

CProgressWnd::Installation::~Installation() { Installed() = std::move(m_previous); }

CProgressWnd::CProgressWnd(void* /*pParent*/, const char* pszTitle, BOOL /*bSmooth*/)
    : m_bCancelled(FALSE),
      m_bKeepPosition(TRUE),
      m_nPos(0),
      m_nBarPos(0),
      m_nPercent(0),
      m_nStep(1),
      m_nUpper(100),
      m_nLower(0),
      m_nNumTextLines(4),
      m_strTitle("Progress"),
      m_strCancelLabel(" Abbruch "_ansi) {
    SetCheckpoint(9400);
    SetCheckpoint(9401);
    if (pszTitle) m_strTitle = pszTitle;

    SetCheckpoint(9402);
    // The factory may return null, which leaves the object without a window, like having no
    // factory.
    if (Installed().backend) m_pBackend = Installed().backend();
    if (!m_pBackend) return;

    SetCheckpoint(9403);
    if (!m_pBackend->Create(m_strTitle, m_strCancelLabel, [this] { CancelProgress(); })) {
        // no window: the caller's work runs without progress display
        m_pBackend.reset();
        return;
    }

    SetCheckpoint(9404);
    // The window starts at 4 lines and 390 pixels; callers usually resize it after construction.
    SetWindowSize(m_nNumTextLines, 390);
    if (m_bKeepPosition) RestorePosition();
    else m_pBackend->Centre();
    m_pBackend->Show();
}

CProgressWnd::~CProgressWnd() { DestroyWindow(); }

void CProgressWnd::RestorePosition() {
    // The -1 defaults fail IsSavedPositionUsable, so without a profile the window is centred.
    int x = -1, y = -1;
    if (const ProfileGetInt& get = Installed().profileGet) {
        x = get(settings::Id::ProgressX, settings::DefaultInt(settings::Id::ProgressX));
        y = get(settings::Id::ProgressY, settings::DefaultInt(settings::Id::ProgressY));
    }
    // after a change of monitors the saved place may lie off the screen
    if (IsSavedPositionUsable(x, y, m_pBackend->Metrics().screen)) m_pBackend->Move(x, y);
    else m_pBackend->Centre();
}

BOOL CProgressWnd::DestroyWindow() {
    if (!m_pBackend) return FALSE;
    m_pBackend->EndTaskbarProgress();
    if (const ProfileSetInt& set = Installed().profileSet; m_bKeepPosition && set) {
        ProgressPoint p = m_pBackend->GetPosition();
        set(settings::Id::ProgressX, p.x);
        set(settings::Id::ProgressY, p.y);
    }
    // m_pBackend is emptied before Destroy, so a later call, such as the destructor's after an
    // explicit DestroyWindow, returns FALSE and does nothing.
    std::unique_ptr<IProgressBackend> backend = std::move(m_pBackend);
    backend->Destroy();
    return TRUE;
}

int CProgressWnd::SetProgressRange(int nLower, int nUpper, int nStep) {
    int previousStep = m_nStep;
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_nStep = nStep;
    // The range changes but m_nPos is kept; only the bar position is re-clamped.
    m_nBarPos = ClampToRange(m_nBarPos, m_nLower, m_nUpper);
    if (m_pBackend) m_pBackend->SetRange(nLower, nUpper);
    return previousStep;
}

void CProgressWnd::SetWindowSize(int nNumTextLines, int nWindowWidth) {
    m_nNumTextLines = nNumTextLines;
    if (!m_pBackend) return;
    IProgressBackend* backend = m_pBackend.get();
    // room for the caption with the widest percentage
    int captionWidth = backend->CaptionWidth(m_strTitle + " [100%]");
    ProgressLayout layout = ComputeProgressLayout(
        nNumTextLines, nWindowWidth, m_strCancelLabel, backend->Metrics(),
        [backend](const CString& text) { return backend->MeasureText(text); }, captionWidth);
    backend->ApplyLayout(layout);
}

BOOL CProgressWnd::SetMessageText(const char* pszFormat, ...) {
    if (!m_pBackend) return FALSE;
    CString text;
    if (pszFormat) {
        va_list args;
        va_start(args, pszFormat);
        text.FormatV(pszFormat, args);
        va_end(args);
    }
    // Text beyond kMaxMessageLength bytes is cut to 511.
    if (text.GetLength() > kMaxMessageLength) text.Truncate(kMaxMessageLength);
    m_pBackend->SetText(text);
    return TRUE;
}

int CProgressWnd::SetProgressPos(int nPos) {
    // Without a window nPos is not stored, and the old m_nPos is returned.
    if (!m_pBackend) return m_nPos;
    // A window hidden by Hide or CancelProgress reappears on the next position update.
    if (!m_pBackend->IsVisible()) Show();
    m_nPos = nPos;

    int percent = ProgressPercentage(nPos, m_nLower, m_nUpper);
    // The caption is only rewritten when the percentage changes. In a range of 0..1000, positions
    // 0 to 9 all show 0%.
    if (percent != m_nPercent) {
        m_nPercent = percent;
        CString caption;
        caption.Format("%s [%d%%]", m_strTitle.c_str(), percent);
        m_pBackend->SetCaption(caption);
    }
    m_pBackend->SetTaskbarProgress(percent);

    int previous = m_nBarPos;
    m_nBarPos = ClampToRange(nPos, m_nLower, m_nUpper);
    // The backend receives the unclamped nPos. The returned value is the previous clamped bar
    // position.
    m_pBackend->SetPos(nPos);
    return previous;
}

void CProgressWnd::PumpMessages(BOOL bCancelOnEscape) {
    if (!m_pBackend || m_bCancelled) return;
    // the cancel button runs CancelProgress from inside the pump
    if (m_pBackend->Pump(bCancelOnEscape != FALSE) && !m_bCancelled) CancelProgress();
}

// The window is only hidden, not destroyed, so DestroyWindow can still save its position later.
void CProgressWnd::CancelProgress() {
    if (!m_pBackend) return;
    m_pBackend->EndTaskbarProgress();
    m_bCancelled = TRUE;
    Hide();
    m_pBackend->ActivateMainWindow();
}

void CProgressWnd::Show() {
    if (m_pBackend && !m_pBackend->IsVisible()) m_pBackend->Show();
}

void CProgressWnd::Hide() {
    if (m_pBackend && m_pBackend->IsVisible()) m_pBackend->Hide();
}
