// The wx progress window, the wx message boxes and file dialogs, run on a real
// (virtual) display.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "base/CProgressWnd.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"
#include "views/WxProgressBackend.h"

using pelmora::wx::WxProgressBackend;

namespace {

// Returns the wx frame behind a progress window, or null when the window's backend is not a
// WxProgressBackend, which is why each test asserts on the result before using it.
wxFrame* FrameOf(const CProgressWnd& wnd) {
    auto* backend = dynamic_cast<WxProgressBackend*>(wnd.GetBackend());
    return backend ? backend->GetFrame() : nullptr;
}

// Pumps until cond holds (the window pumps at most every 50 ms); false when it
// still does not after half a minute.
template <class Cond>
bool PumpUntil(CProgressWnd& wnd, Cond cond) {
    // The condition is tested before every pump, so one that already holds returns at once. The
    // final cond() reports the state after the last pump, not whether the deadline ran out. The 5
    // ms sleep lets time pass, so a throttled pump eventually does real work.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond() && std::chrono::steady_clock::now() < end) {
        // TRUE is the argument under which a queued Escape cancels the window;
        // EscapeIgnoredWhenNotAsked pumps with FALSE and the window stays open.
        wnd.PumpMessages(TRUE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

// Builds an Escape char-hook event and queues a clone on the target's handler. QueueEvent takes
// ownership of the pointer it is given. The event is only queued, so it takes effect when some
// pump dispatches it.
void QueueEscape(wxWindow* target) {
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(target);
    target->GetEventHandler()->QueueEvent(escape.Clone());
}

}  // namespace

// Position 50 in the range 0..100 appears in the caption as a percentage. Escape, once pumped,
// both sets the cancel flag and hides the frame.
TEST(WxProgressWnd, CaptionAndEscape) {
    CProgressWnd wnd(nullptr, "T");
    wnd.SetProgressRange(0, 100, 1);
    wnd.SetWindowSize(1, 300);
    wxFrame* frame = FrameOf(wnd);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());

    wnd.SetProgressPos(50);
    EXPECT_EQ(frame->GetTitle(), "T [50%]");
    // The message text is formatted printf-style from the format and its arguments; here 10 fills
    // the %d.
    EXPECT_TRUE(wnd.SetMessageText("%d Elemente verarbeitet", 10));

    QueueEscape(frame);
    EXPECT_TRUE(PumpUntil(wnd, [&] { return wnd.m_bCancelled != FALSE; }));
    EXPECT_FALSE(frame->IsShown());
}

// The gauge and the static text are looked up inside the frame by their ids 12 and 11. Each lookup
// is cast to the type the test expects.
TEST(WxProgressWnd, BarAndTextFollowTheCalls) {
    CProgressWnd wnd(nullptr, "T");
    wxFrame* frame = FrameOf(wnd);
    ASSERT_NE(frame, nullptr);
    auto* gauge = dynamic_cast<wxGauge*>(wxWindow::FindWindowById(12, frame));
    auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(11, frame));
    ASSERT_TRUE(gauge && text);

    // range is upper minus lower, and value is pos minus lower, clamped into the range. For -5..5
    // at 0 that gives a range of 10 and a value of 5. An empty range 10..10 gives the gauge a
    // range of 1 and a value of 0.
    struct Case {
        int lower, upper, pos, range, value;
    } cases[] = {
        {0, 100, 50, 100, 50},
        {0, 1000, 1500, 1000, 1000},  // clamped into the range
        {-5, 5, 0, 10, 5},
        {10, 10, 10, 1, 0},  // empty range
    };
    // The same window serves every case, so each case sets its range before its position.
    for (const Case& c : cases) {
        wnd.SetProgressRange(c.lower, c.upper, 1);
        wnd.SetProgressPos(c.pos);
        EXPECT_EQ(gauge->GetRange(), c.range) << c.lower << ".." << c.upper;
        EXPECT_EQ(gauge->GetValue(), c.value) << c.lower << ".." << c.upper;
    }

    // '&' is shown, CR LF becomes a line break
    wnd.SetMessageText("%s", "Größe & Farbe\r\nZeile 2"_ansi);
    EXPECT_EQ(text->GetLabelText(), wxString::FromUTF8("Größe & Farbe\nZeile 2"));
}

// The window is drawn before the work begins, and while the work runs its
// new position is drawn also when the caller never pumps (a file being read).
TEST(WxProgressWnd, DrawnBeforeTheWorkAndWhileItRunsWithoutPumps) {
    CProgressWnd wnd(nullptr, "Daten werden aus Datei gelesen ");
    wnd.SetProgressRange(0, 100, 1);
    wnd.SetWindowSize(1, 300);
    auto* backend = dynamic_cast<WxProgressBackend*>(wnd.GetBackend());
    ASSERT_NE(backend, nullptr);
    // A paint count above zero right after setup shows the frame was drawn before any work starts.
    EXPECT_GT(backend->PaintCount(), 0);
    int before = backend->PaintCount();
    // Each step sleeps 60 ms, longer than the pump interval, and never pumps. Only SetProgressPos
    // itself can cause the repaints counted afterwards.
    for (int i = 1; i <= 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the work
        wnd.SetProgressPos(i * 10);
    }
    EXPECT_GT(backend->PaintCount(), before);
    // The last step sets position 100 in the range 0..100, so the gauge ends full.
    EXPECT_EQ(dynamic_cast<wxGauge*>(FrameOf(wnd)->FindWindow(12))->GetValue(), 100);
}

TEST(WxProgressWnd, EscapeIgnoredWhenNotAsked) {
    CProgressWnd wnd(nullptr, "T");
    wxFrame* frame = FrameOf(wnd);
    ASSERT_NE(frame, nullptr);
    QueueEscape(frame);
    // The 60 ms wait means the throttle cannot skip the next pump, so the Escape really is
    // dispatched, with FALSE.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    wnd.PumpMessages(FALSE);
    EXPECT_FALSE(wnd.m_bCancelled);
    EXPECT_TRUE(frame->IsShown());
}

TEST(WxProgressWnd, CancelButton) {
    CProgressWnd wnd(nullptr, "T");
    wxFrame* frame = FrameOf(wnd);
    ASSERT_NE(frame, nullptr);
    // The cancel button is found by id 10. Its click is queued like the Escape, so it only acts
    // during a pump.
    auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowById(10, frame));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), " Abbruch ");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->QueueEvent(click.Clone());
    EXPECT_TRUE(PumpUntil(wnd, [&] { return wnd.m_bCancelled != FALSE; }));
    EXPECT_FALSE(frame->IsShown());
}

// While shown, the progress window disables the other top-level frame. Hide and Show switch it
// back and forth, and destroying the window at the end of the block enables it again.
TEST(WxProgressWnd, OnlyTheVisibleWindowTakesInput) {
    auto* other = new wxFrame(nullptr, wxID_ANY, "main");
    other->Show();
    {
        CProgressWnd wnd(nullptr, "T");
        wxFrame* frame = FrameOf(wnd);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(other->IsEnabled());
        EXPECT_TRUE(frame->IsEnabled());
        wnd.Hide();
        EXPECT_TRUE(other->IsEnabled());
        wnd.Show();
        EXPECT_FALSE(other->IsEnabled());
    }
    EXPECT_TRUE(other->IsEnabled());
    // wx top-level windows are released with Destroy rather than delete.
    other->Destroy();
}

TEST(WxProgressWnd, PumpingIsCheapAndThrottled) {
    CProgressWnd wnd(nullptr, "T");
    ASSERT_NE(FrameOf(wnd), nullptr);
    // A pending event waits for the next real pump: one that follows within
    // 50 ms only looks at the clock. An event is kept pending all the time,
    // so each real pump among a million calls handles one: a handful while
    // the calls take a fraction of a second; one that ran every time would
    // handle a million.
    wnd.PumpMessages(TRUE);
    int handled = 0, realPumps = 0;
    // Each callback is queued again as soon as it is seen handled. An event is therefore always
    // pending, and realPumps counts the pumps that dispatched.
    wxTheApp->CallAfter([&] { ++handled; });
    for (int i = 0; i < 1'000'000; ++i) {
        wnd.PumpMessages(TRUE);
        if (handled) {
            ++realPumps;
            handled = 0;
            wxTheApp->CallAfter([&] { ++handled; });
        }
    }
    // A thousand real pumps at one per 50 ms would need 50 s.
    EXPECT_LT(realPumps, 1000) << "the calls would have had to take 50 s";
    // The last queued callback is still dispatched by later pumps.
    EXPECT_TRUE(PumpUntil(wnd, [&] { return handled == 1; }));
}

TEST(WxProgressWnd, NoNestedPump) {
    CProgressWnd outer(nullptr, "outer");
    ASSERT_NE(FrameOf(outer), nullptr);
    int innerRan = 0, nestedHandled = 0;
    // a handler that runs inside the outer pump opens its own progress window
    wxTheApp->CallAfter([&] {
        CProgressWnd inner(nullptr, "inner");
        wxTheApp->CallAfter([&] { ++nestedHandled; });
        inner.PumpMessages(TRUE);  // must not dispatch underneath the outer pump
        ++innerRan;
        EXPECT_EQ(nestedHandled, 0);
    });
    EXPECT_TRUE(PumpUntil(outer, [&] { return innerRan == 1; }));
    EXPECT_TRUE(PumpUntil(outer, [&] { return nestedHandled == 1; }));
}

TEST(WxProgressWnd, PositionRestoredWhenOnScreenAndSaved) {
    int savedX = 40, savedY = 50;
    // The getter returns savedX for ProgressX and savedY for any other id, and the setter writes
    // back the same way. The window opens at the saved point, and its position when destroyed is
    // stored.
    CProgressWnd::Installation profile(
        [&](settings::Id id, int) { return id == settings::Id::ProgressX ? savedX : savedY; },
        [&](settings::Id id, int value) { (id == settings::Id::ProgressX ? savedX : savedY) = value; });
    {
        CProgressWnd wnd(nullptr, "T");
        ASSERT_NE(FrameOf(wnd), nullptr);
        EXPECT_EQ(FrameOf(wnd)->GetPosition(), wxPoint(40, 50));
        FrameOf(wnd)->Move(70, 80);
    }
    EXPECT_EQ(savedX, 70);
    EXPECT_EQ(savedY, 80);
    // With x far off every display, the window is placed back inside the screen instead.
    savedX = 100000;  // off every screen: centred
    {
        CProgressWnd wnd(nullptr, "T");
        ASSERT_NE(FrameOf(wnd), nullptr);
        wxPoint p = FrameOf(wnd)->GetPosition();
        wxSize screen = wxGetDisplaySize();
        EXPECT_GT(p.x, 0);
        EXPECT_LT(p.x, screen.x);
    }
}

TEST(WxProgressWnd, LayoutFitsTheControls) {
    CProgressWnd wnd(nullptr, "T");
    wnd.SetWindowSize(1, 300);
    wxFrame* frame = FrameOf(wnd);
    ASSERT_NE(frame, nullptr);
    wxWindow* text = wxWindow::FindWindowById(11, frame);
    wxWindow* bar = wxWindow::FindWindowById(12, frame);
    wxWindow* button = wxWindow::FindWindowById(10, frame);
    ASSERT_TRUE(text && bar && button);
    // GetRight is inclusive, hence the +1: the bar ends 10 px before the button. The client area
    // has 10 px margins on the left and right of the text and below the button.
    EXPECT_EQ(text->GetRect().GetRight(), button->GetRect().GetRight());
    EXPECT_EQ(bar->GetRect().GetRight() + 1, button->GetRect().GetLeft() - 10);
    EXPECT_GE(button->GetSize().y, button->GetBestSize().y);
    EXPECT_EQ(frame->GetClientSize().x, text->GetSize().x + 20);
    EXPECT_EQ(frame->GetClientSize().y, button->GetRect().GetBottom() + 1 + 10);
}

// -- text conversion -------------------------------------------------------------------

TEST(WxText, Conversions) {
    EXPECT_EQ(ToWx(CString("Größe € 5"_ansi)), wxString::FromUTF8("Größe € 5"));
    EXPECT_EQ(FromWx(wxString::FromUTF8("Größe € 5")), "Größe € 5"_ansi);
    // A character the ANSI set cannot hold comes back as "?".
    EXPECT_EQ(FromWx(wxString::FromUTF8("Ж")), "?");
    // CR LF, a lone CR and a lone LF all become LF. On the way back, LF and an existing CR LF both
    // become CR LF, without doubling.
    EXPECT_EQ(ToWxLines("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(FromWxLines("a\nb\r\nc"), "a\r\nb\r\nc");
    // Only the trailing "||" of the filter is dropped for wx.
    EXPECT_EQ(pelmora::wx::ToWxWildcard("BMEcat-Dateien (*.xml)(*.xml)|*.xml|Alle Dateien (*.*)|*.*||"),
              "BMEcat-Dateien (*.xml)(*.xml)|*.xml|Alle Dateien (*.*)|*.*");
}

// -- message boxes and file dialogs --------------------------------------------------

TEST(WxUiServices, MessageBoxAnswers) {
    pelmora::wx::WxUiServices ui;
    // Each case pairs a message-box style and the wx button pressed with the answer expected. With
    // MB_ABORTRETRYIGNORE, wxID_YES maps to IDRETRY and wxID_CANCEL to IDABORT. With
    // MB_RETRYCANCEL, wxID_OK maps to IDRETRY.
    struct Case {
        UINT style;
        int pressed, answer;
    } cases[] = {
        {MB_OK, wxID_OK, IDOK},
        {MB_OKCANCEL, wxID_CANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, wxID_YES, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, wxID_NO, IDNO},
        {MB_YESNOCANCEL, wxID_CANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, wxID_YES, IDRETRY},
        {MB_ABORTRETRYIGNORE, wxID_CANCEL, IDABORT},  // closing the box aborts
        {MB_RETRYCANCEL, wxID_OK, IDRETRY},
    };
    for (const Case& c : cases) {
        int answer = 0;
        // wxTEST_DIALOG runs the call and answers the modal box it opens with c.pressed. std::hex
        // prints the failing style in hex.
        wxTEST_DIALOG(answer = ui.MessageBox("Frage?", "Titel", c.style), wxExpectModal<wxMessageDialog>(c.pressed));
        EXPECT_EQ(answer, c.answer) << std::hex << c.style;
    }
}

namespace {

// Looks at the dialog as it was set up, then "chooses" a path (or cancels).
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    // The two pointers receive what the dialog showed, so they must outlive the dialog call.
    ExpectFileDialog(wxString path, wxString* wildcard, wxString* name)
        : m_path(std::move(path)), m_wildcard(wildcard), m_name(name) {}

protected:
    // The wildcard and file name are recorded before anything is changed. An empty path cancels;
    // any other path is chosen with OK.
    int OnInvoked(wxFileDialog* dlg) const override {
        *m_wildcard = dlg->GetWildcard();
        *m_name = dlg->GetFilename();
        if (m_path.empty()) return wxID_CANCEL;
        dlg->SetPath(m_path);
        return wxID_OK;
    }

private:
    wxString m_path;
    wxString* m_wildcard;
    wxString* m_name;
};

}  // namespace

TEST(WxUiServices, FileDialogSetUp) {
    pelmora::wx::WxUiServices ui;
    wxString wildcard, name;
    FileDialogRequest r;
    r.save = true;
    r.folder = "/tmp";
    r.fileName = "*.csv";
    r.defaultExt = "csv";
    r.filter = "Excel/Text-Dateien (*.csv)|*.csv|Alle Dateien (*.*)|*.*||";
    FileDialogResult result;

    // A save dialog whose name is a pattern proposes no name. Cancelling yields ok false and an
    // empty path.
    wxTEST_DIALOG(result = ui.FileDialog(r), ExpectFileDialog("", &wildcard, &name));
    EXPECT_EQ(wildcard, "Excel/Text-Dateien (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    EXPECT_EQ(name, "");  // a pattern proposes no name
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, "");

    r.fileName = "Katalog.csv";
    wxTEST_DIALOG(result = ui.FileDialog(r), ExpectFileDialog("", &wildcard, &name));
    EXPECT_EQ(name, "Katalog.csv");
}

TEST(WxUiServices, ChosenPathIsTheFileSystemsBytes) {
    using pelmora::wx::TakeChosenPath;
    // The default extension is added only when the last path component has none. A dot in a folder
    // name, as in a.b, does not count. An empty extension, or an empty path, leaves the path
    // unchanged.
    EXPECT_EQ(TakeChosenPath("/tmp/export", "csv"), "/tmp/export.csv");
    EXPECT_EQ(TakeChosenPath("/tmp/a.b/export.txt", "csv"), "/tmp/a.b/export.txt");
    EXPECT_EQ(TakeChosenPath("/tmp/a.b/export", ""), "/tmp/a.b/export");
    EXPECT_EQ(TakeChosenPath("", "csv"), "");
    // not Windows-1252: CFile opens these bytes as they stand
    EXPECT_EQ(TakeChosenPath(wxString::FromUTF8("/tmp/Größe Ж.csv"), ""), "/tmp/Größe Ж.csv");
    EXPECT_EQ(PathToWx("/tmp/Größe Ж"), wxString::FromUTF8("/tmp/Größe Ж"));
}
