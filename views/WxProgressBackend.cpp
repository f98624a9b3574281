#include "views/WxProgressBackend.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <vector>

#include <wx/app.h>
#include <wx/appprogress.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace pelmora::wx {

namespace {

// Milliseconds of a monotonic clock, as cheap as possible: PumpMessages may be
// called for every article of a catalogue, and most calls only look at the time.
long NowMs() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#else
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

// One pump at a time in the whole program: a handler that runs inside a pump
// and starts its own progress window must not pump again underneath.
bool g_pumping = false;

wxWeakRef<wxWindow>& KeptUsable() {
    static wxWeakRef<wxWindow> window;
    return window;
}

// The progress windows on the screen, the last shown last.
std::vector<WxProgressBackend*>& ShownWindows() {
    static std::vector<WxProgressBackend*> shown;
    return shown;
}

#ifdef __WXGTK__
// Escape for the progress window, wherever the key lands. The window comes up
// without the focus when the user works elsewhere, and a click into the main
// window takes the focus back there; but the main window is disabled, and GTK
// drops every key of a disabled window before the program sees it. So the
// keys are looked at before GTK hands them on: an Escape for the progress
// window, or for a window it disabled, is the progress window's. (A dialog
// that a handler opened inside the pump is not disabled and keeps its own.)
guint g_escapeSnooper = 0;

gint SnoopEscape(GtkWidget* target, GdkEventKey* event, gpointer) {
    if (event->type != GDK_KEY_PRESS || event->keyval != GDK_KEY_Escape || ShownWindows().empty()) return FALSE;
    WxProgressBackend* progress = ShownWindows().back();
    wxFrame* frame = progress->GetFrame();
    GtkWidget* top = target ? gtk_widget_get_toplevel(target) : nullptr;
    if (!top || !frame || (top != frame->GetHandle() && gtk_widget_is_sensitive(top))) return FALSE;
    return progress->TakeEscape() ? TRUE : FALSE;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the one way to see the keys of a disabled window
void WatchEscape(bool on) {
    if (on && !g_escapeSnooper) g_escapeSnooper = gtk_key_snooper_install(SnoopEscape, nullptr);
    if (!on && g_escapeSnooper) {
        gtk_key_snooper_remove(g_escapeSnooper);
        g_escapeSnooper = 0;
    }
}
G_GNUC_END_IGNORE_DEPRECATIONS
#else
void WatchEscape(bool) {}
#endif

void AddShown(WxProgressBackend* backend) {
    auto& shown = ShownWindows();
    shown.erase(std::remove(shown.begin(), shown.end(), backend), shown.end());
    shown.push_back(backend);
    WatchEscape(true);
}

void RemoveShown(WxProgressBackend* backend) {
    auto& shown = ShownWindows();
    shown.erase(std::remove(shown.begin(), shown.end(), backend), shown.end());
    if (shown.empty()) WatchEscape(false);
}

}  // namespace

ProgressKeepsWindowUsable::ProgressKeepsWindowUsable(wxWindow* window) : m_previous(KeptUsable().get()) {
    KeptUsable() = window;
}

ProgressKeepsWindowUsable::~ProgressKeepsWindowUsable() { KeptUsable() = m_previous.get(); }

// The window itself. It only forwards the button, Escape and the close box to
// its backend; the backend may already be gone when a late event arrives.
class ProgressFrame : public wxFrame {
public:
    ProgressFrame(WxProgressBackend* owner, wxWindow* parent, const wxString& caption, const wxString& buttonText)
        : wxFrame(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(390, 130),
                  wxCAPTION | wxFRAME_NO_TASKBAR | wxCLIP_CHILDREN | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
          m_owner(owner) {
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        m_panel = new wxPanel(this, wxID_ANY);
        m_panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        m_text = new wxStaticText(m_panel, 11, wxString(), wxPoint(10, 10), wxDefaultSize, wxST_NO_AUTORESIZE);
        m_text->SetFont(font);
        m_gauge = new wxGauge(m_panel, 12, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
        m_gauge->SetForegroundColour(wxColour(0, 200, 0));  // honoured where the platform draws the bar itself
        m_button = new wxButton(m_panel, 10, buttonText);
        m_button->SetFont(font);
        SetFont(font);
        SetCursor(wxCursor(wxCURSOR_ARROWWAIT));

        m_panel->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            if (m_owner) ++m_owner->m_paints;
            event.Skip();
        });
        m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_owner) m_owner->OnCancelButton();
        });
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE && m_owner) m_owner->OnEscape();
            else event.Skip();
        });
        // The window manager's close acts as the cancel button; the window
        // itself is destroyed only by its owner.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (event.CanVeto()) event.Veto();
            if (m_owner) m_owner->OnCancelButton();
        });
    }

    void Detach() { m_owner = nullptr; }

    wxPanel* m_panel;
    wxStaticText* m_text;
    wxGauge* m_gauge;
    wxButton* m_button;

private:
    WxProgressBackend* m_owner;
};

namespace {

// The program's main window: the application's top window, unless that is
// a progress window itself or on its way out.
wxWindow* MainWindow() {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top || top->IsBeingDeleted() || dynamic_cast<ProgressFrame*>(top)) return nullptr;
    return top;
}

}  // namespace

WxProgressBackend::WxProgressBackend() = default;

WxProgressBackend::~WxProgressBackend() { Destroy(); }

wxFrame* WxProgressBackend::GetFrame() const { return m_frame.get(); }

bool WxProgressBackend::Create(const CString& caption, const CString& buttonText, std::function<void()> onCancel) {
    if (!wxTheApp) return false;
    ProgressFrame* frame = new ProgressFrame(this, MainWindow(), ToWx(caption), ToWx(buttonText));
    if (!frame->GetHandle()) {
        frame->Destroy();
        return false;
    }
    m_frame = frame;
    m_onCancel = std::move(onCancel);
    return true;
}

void WxProgressBackend::Destroy() {
    m_onCancel = nullptr;
    RemoveShown(this);
    EnableOthers();
    m_taskbar.reset();
    if (ProgressFrame* frame = m_frame.get()) {
        frame->Detach();
        frame->Hide();
        frame->Destroy();
    }
    m_frame = nullptr;
}

void WxProgressBackend::EnableOthers() {
    if (!m_disabler) return;
    m_disabler.reset();
    // GTK takes the keyboard focus from a control while its window is
    // disabled and gives it back to none: the next key would only move the
    // focus into the window again (the first Down or Tab after a click that
    // showed this window did nothing). The control that had the focus gets it
    // back, unless the focus went elsewhere meanwhile.
    wxWindow* before = m_focusBefore.get();
    m_focusBefore = nullptr;
    if (!before || before->IsBeingDeleted() || !before->IsShownOnScreen() || !before->IsEnabled()) return;
    wxWindow* now = wxWindow::FindFocus();
    wxWindow* frame = m_frame.get();
    if (now && now != before && (!frame || wxGetTopLevelParent(now) != frame)) return;
    before->SetFocus();
}

void WxProgressBackend::SetCaption(const CString& caption) {
    if (m_frame) m_frame->SetTitle(ToWx(caption));
}

void WxProgressBackend::SetText(const CString& text) {
    // as a label: '&' is shown, not taken as a mnemonic
    if (!m_frame || text == m_text) return;
    m_text = text;
    m_frame->m_text->SetLabelText(ToWxLines(text));
    RepaintSoon();
}

int WxProgressBackend::GaugeRange() const { return int(std::clamp<int64_t>(int64_t(m_upper) - m_lower, 1, INT_MAX)); }

void WxProgressBackend::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    if (m_frame) m_frame->m_gauge->SetRange(GaugeRange());
}

void WxProgressBackend::SetPos(int pos) {
    if (!m_frame) return;
    int value = int(std::clamp<int64_t>(int64_t(pos) - m_lower, 0, GaugeRange()));
    // callers set the position far more often than it changes
    if (value != m_frame->m_gauge->GetValue()) {
        m_frame->m_gauge->SetValue(value);
        RepaintSoon();
    }
}

void WxProgressBackend::RepaintSoon() {
    ProgressFrame* frame = m_frame.get();
    if (!frame || !frame->IsShown() || g_pumping) return;
    long now = NowMs();
    if (m_lastRepaintMs != 0 && now - m_lastRepaintMs < kPumpIntervalMs) return;
    ProcessDrawingOnly();
    m_lastRepaintMs = NowMs();
}

void WxProgressBackend::Show() {
    ProgressFrame* frame = m_frame.get();
    if (!frame || frame->IsShown()) return;
    // Take the focus only from our own program: its other windows are disabled
    // from now on and could not take Escape anyway. When the user works in
    // another program, that program keeps the focus.
    // The window kept usable keeps the focus it has.
    wxWindow* kept = KeptUsable().get();
    wxWindow* active = wxGetActiveWindow();
    bool ownProgramActive = active != nullptr && (!kept || wxGetTopLevelParent(active) != kept);
    m_focusBefore = wxWindow::FindFocus();
    if (ownProgramActive) frame->Show();
    else frame->ShowWithoutActivating();
    m_disabler = std::make_unique<wxWindowDisabler>(frame, kept);
    AddShown(this);
    frame->Refresh();
    // On the screen and drawn before the caller's work begins: the window
    // manager maps the window in its own time, and a window not drawn by then
    // would stay an empty frame until the first pump. (Also drawn meanwhile:
    // whatever a closed dialog uncovered.) Inside another pump the drawing
    // comes with that pump.
    if (g_pumping) return;
    for (int round = 0; round < 100 && m_paints == 0 && m_frame; ++round) {
        ProcessDrawingOnly();
        if (m_paints == 0) wxMilliSleep(10);
    }
    m_lastRepaintMs = NowMs();
}

void WxProgressBackend::Hide() {
    RemoveShown(this);
    EnableOthers();
    if (m_frame) m_frame->Hide();
}

bool WxProgressBackend::IsVisible() const { return m_frame && m_frame->IsShown(); }

bool ProgressWindowShown() {
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<ProgressFrame*>(w) && w->IsShown() && !w->IsBeingDeleted()) return true;
    return false;
}

ProgressMetrics WxProgressBackend::Metrics() {
    ProgressMetrics m;
    wxWindow* win = m_frame.get();
    int edgeX = wxSystemSettings::GetMetric(wxSYS_EDGE_X, win);
    int edgeY = wxSystemSettings::GetMetric(wxSYS_EDGE_Y, win);
    m.edgeX = edgeX > 0 ? edgeX : 2;
    m.edgeY = edgeY > 0 ? edgeY : 2;
    // Window coordinates are logical pixels here: where the toolkit scales the
    // whole window (GDK_SCALE), the width must not be scaled a second time.
    double scale = win ? win->GetContentScaleFactor() : 1.0;
    m.dpi = int(wxScreenDC().GetPPI().y / (scale > 0 ? scale : 1.0) + 0.5);
    if (m_frame) {
        wxSize best = m_frame->m_button->GetBestSize();
        m.minButton = {best.x, best.y};
    }
    wxSize screen = wxGetDisplaySize();
    m.screen = {screen.x, screen.y};
    return m;
}

ProgressSize WxProgressBackend::MeasureText(const CString& text) {
    ProgressSize size;
    if (!m_frame) return size;
    wxFont font = m_frame->m_text->GetFont();
    wxString all = ToWxLines(text);
    size_t start = 0;
    while (true) {
        size_t end = all.find('\n', start);
        wxString line = all.substr(start, end == wxString::npos ? wxString::npos : end - start);
        int w = 0, h = 0;
        m_frame->GetTextExtent(line.empty() ? wxString("M") : line, &w, &h, nullptr, nullptr, &font);
        if (line.empty()) w = 0;
        size.cx = std::max(size.cx, w);
        size.cy += h;
        if (end == wxString::npos) break;
        start = end + 1;
    }
    return size;
}

int WxProgressBackend::CaptionWidth(const CString& caption) {
    if (!m_frame) return 0;
    // The window manager draws the title with a font of its own: the bold GUI
    // font a tenth larger stands for it, and the icon and the buttons beside
    // the title take about six line heights.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    int w = 0, h = 0;
    m_frame->GetTextExtent(ToWx(caption), &w, &h, nullptr, nullptr, &font);
    return w * 11 / 10 + 6 * h;
}

void WxProgressBackend::ApplyLayout(const ProgressLayout& l) {
    ProgressFrame* frame = m_frame.get();
    if (!frame) return;
    frame->SetClientSize(l.client.cx, l.client.cy);
    frame->m_panel->SetSize(0, 0, l.client.cx, l.client.cy);
    frame->m_text->SetSize(l.text.x, l.text.y, l.text.cx, l.text.cy);
    frame->m_button->SetSize(l.button.x, l.button.y, l.button.cx, l.button.cy);
    frame->m_gauge->SetSize(l.bar.x, l.bar.y, l.bar.cx, l.bar.cy);
}

ProgressPoint WxProgressBackend::GetPosition() {
    if (!m_frame) return {};
    wxPoint p = m_frame->GetPosition();
    return {p.x, p.y};
}

void WxProgressBackend::Move(int x, int y) {
    if (m_frame) m_frame->Move(x, y);
}

void WxProgressBackend::Centre() {
    if (m_frame) m_frame->Centre();
}

bool WxProgressBackend::Pump(bool cancelOnEscape) {
    if (!m_frame || !wxTheApp) return false;
    if (!g_pumping) {
        if (!m_pumped || NowMs() - m_lastPumpMs >= kPumpIntervalMs) {
            m_cancelOnEscape = cancelOnEscape;
            {
                // undone also when a handler inside the pump throws
                struct PumpScope {
                    wxEventFilter* filter;
                    explicit PumpScope(wxEventFilter* f) : filter(f) {
                        g_pumping = true;
                        wxEvtHandler::AddFilter(filter);
                    }
                    ~PumpScope() {
                        wxEvtHandler::RemoveFilter(filter);
                        g_pumping = false;
                    }
                } scope(this);
                // onlyIfNeeded: returns at once when someone else is yielding already
                wxTheApp->Yield(true);
            }
            // the interval counts from the end of a pump, so that a slow pump
            // still leaves the caller its 50 ms of work
            m_pumped = true;
            m_lastPumpMs = NowMs();
        }
    }
    bool escape = m_escapePressed;
    m_escapePressed = false;
    return escape && cancelOnEscape;
}

int WxProgressBackend::FilterEvent(wxEvent& event) {
    wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_CHAR) return Event_Skip;
    if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_ESCAPE) return Event_Skip;
    // Escape for this window or for one it disabled; a dialog opened by a
    // handler inside the pump keeps its own Escape
    wxWindow* target = wxDynamicCast(event.GetEventObject(), wxWindow);
    wxWindow* top = target ? wxGetTopLevelParent(target) : nullptr;
    if (top && top != m_frame.get() && top->IsEnabled()) return Event_Skip;
    return TakeEscape() ? Event_Processed : Event_Skip;
}

bool WxProgressBackend::TakeEscape() {
    if (!m_cancelOnEscape) return false;
    m_escapePressed = true;
    return true;
}

void WxProgressBackend::OnCancelButton() {
    if (m_onCancel) {
        // a copy: the callback may destroy this backend
        std::function<void()> cancel = m_onCancel;
        cancel();
    }
}

void WxProgressBackend::SetTaskbarProgress(int percent) {
    wxWindow* main = MainWindow();
    if (!main) return;
    if (!m_taskbar) m_taskbar = std::make_unique<wxAppProgressIndicator>(main, 100);
    if (m_taskbar->IsAvailable()) m_taskbar->SetValue(std::clamp(percent, 0, 100));
}

void WxProgressBackend::EndTaskbarProgress() {
    if (m_taskbar && m_taskbar->IsAvailable()) m_taskbar->Reset();
    m_taskbar.reset();
}

void WxProgressBackend::ActivateMainWindow() {
    if (wxWindow* main = MainWindow()) main->Raise();
}

std::unique_ptr<IProgressBackend> CreateWxProgressBackend() { return std::make_unique<WxProgressBackend>(); }

}  // namespace pelmora::wx
