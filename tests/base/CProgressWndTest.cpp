/*
 * Tests CProgressWnd against a recording backend, which ScopedRecordingProgress installs for the
 * scope of a test so the test can read back titles, captions, bar positions, layouts, moves,
 * shows, hides and pumps. The free functions ProgressPercentage and ComputeProgressLayout are also
 * checked directly, the latter with a fake text measure. FakeProfile supplies the read and write
 * hooks for the window position, so tests can check that a saved position is restored on creation
 * and stored on destruction. Each test builds its own backend scope and window, and a missing or
 * failing backend is checked to turn every call into a no-op.
 */
#include "base/CProgressWnd.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/RecordingProgressBackend.h"

namespace {

// The application profile behind the position hooks.
struct FakeProfile {
    // Keyed by "section/key" strings such as "Settings/X", built by Name from settings::SectionOf
    // and settings::KeyOf.
    std::map<std::string, int> values;
    static std::string Name(settings::Id id) {
        return std::string(settings::SectionOf(id).c_str()) + "/" + settings::KeyOf(id).c_str();
    }
    // The first hook reads a value and falls back to def when the key is absent; the second stores
    // it. Both lambdas capture this, so a copied FakeProfile would still read and write the
    // original's map.
    CProgressWnd::Installation installation{
        [this](settings::Id id, int def) {
            auto it = values.find(Name(id));
            return it == values.end() ? def : it->second;
        },
        [this](settings::Id id, int value) { values[Name(id)] = value; }};
};

// The way every caller sets the window up.
void Prepare(CProgressWnd& wnd) {
    // With range 0..100 and step 1, a position equals its percentage, which keeps the expected
    // captions easy to read.
    wnd.SetProgressRange(0, 100, 1);
    // One line of text, 300 wide; at 96 dpi the layout test shows this gives a text box of 300 and
    // a client area of 320.
    wnd.SetWindowSize(1, 300);
}

}  // namespace

TEST(CProgressWnd, CaptionShowsPercentageAndChangesOnlyWithIt) {
    ScopedRecordingProgress rec;
    CProgressWnd wnd(nullptr, "T");
    Prepare(wnd);
    ASSERT_TRUE(wnd.HasWindow());
    EXPECT_EQ(rec->titles, std::vector<CString>{"T"});
    EXPECT_TRUE(rec->visible);

    // Each call returns the previous position. The second 50 leaves the percentage unchanged, so
    // it adds no caption; three calls give only two captions.
    EXPECT_EQ(wnd.SetProgressPos(50), 0);
    EXPECT_EQ(wnd.SetProgressPos(50), 50);
    EXPECT_EQ(wnd.SetProgressPos(0), 50);
    EXPECT_EQ(rec->captions, (std::vector<CString>{"T [50%]", "T [0%]"}));
    // the bar is moved every time, also when the caption stays
    EXPECT_EQ(rec->positions, (std::vector<int>{50, 50, 0}));
}

TEST(CProgressWnd, Percentage) {
    struct Case {
        int pos, lower, upper, percent;
    } cases[] = {
        {50, 0, 100, 50},
        {1, 0, 3, 33},
        {150, 0, 100, 150},
        {5, 10, 10, 0},  // upper not above lower
        {5, 10, 5, 0},
        {30'000'000, 0, 100'000'000, 30},  // pos * 100 does not fit an int
        {5, -2'000'000'000, 2'000'000'000, 0},
    };
    // 1 of 0..3 truncates 33.3 to 33, and 150 is not clamped. An empty or inverted range gives 0.
    // 30,000,000 * 100 = 3,000,000,000 exceeds INT_MAX (2,147,483,647), and the span of the last
    // range, 4,000,000,000, does not fit an int either; the last case still expects 0.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercentage(c.pos, c.lower, c.upper), c.percent)
            << c.pos << " in " << c.lower << ".." << c.upper;
}

TEST(CProgressWnd, PreviousPositionIsTheBarsClampedPosition) {
    ScopedRecordingProgress rec;
    CProgressWnd wnd(nullptr, "T");
    Prepare(wnd);
    // The bar clamps 150 to its upper bound, so the next call reports 100, not 150. Likewise -5
    // becomes 0, so the call for 20 reports 0.
    EXPECT_EQ(wnd.SetProgressPos(150), 0);
    EXPECT_EQ(wnd.SetProgressPos(10), 100);
    EXPECT_EQ(wnd.SetProgressPos(-5), 10);
    EXPECT_EQ(wnd.SetProgressPos(20), 0);
    EXPECT_EQ(rec->captions.back(), "T [20%]");
}

TEST(CProgressWnd, RangeReturnsPreviousStep) {
    ScopedRecordingProgress rec;
    CProgressWnd wnd(nullptr, "T");
    // Before any range is set the step is 1. Each call returns the step it replaces, while the
    // backend keeps only lower and upper.
    EXPECT_EQ(wnd.SetProgressRange(0, 1000, 5), 1);
    EXPECT_EQ(wnd.SetProgressRange(0, 100, 1), 5);
    EXPECT_EQ(rec->ranges.back(), std::make_pair(0, 100));
}

TEST(CProgressWnd, MessageTextIsFormattedAndCutAt511Bytes) {
    ScopedRecordingProgress rec;
    CProgressWnd wnd(nullptr, "T");
    // The text is formatted printf-style. Each call returns true because a window exists. The
    // 600-character argument arrives as 511 bytes.
    EXPECT_TRUE(wnd.SetMessageText("%d Elemente verarbeitet", 1230));
    EXPECT_TRUE(wnd.SetMessageText("%s", std::string(600, 'x').c_str()));
    EXPECT_TRUE(wnd.SetMessageText("%.1f", 2.5));
    ASSERT_EQ(rec->texts.size(), 3u);
    EXPECT_EQ(rec->texts[0], "1230 Elemente verarbeitet");
    EXPECT_EQ(rec->texts[1], CString(std::string(511, 'x')));
    EXPECT_EQ(rec->texts[2], "2.5");
}

TEST(CProgressWnd, WithoutWindowEverythingIsANoOp) {
    auto check = [](CProgressWnd& wnd) {
        EXPECT_FALSE(wnd.HasWindow());
        // No window exists here, so 40 is not stored and the next call still reports 0.
        EXPECT_EQ(wnd.SetProgressPos(40), 0);  // the stored position, which stays
        EXPECT_EQ(wnd.SetProgressPos(80), 0);
        EXPECT_FALSE(wnd.SetMessageText("x"));
        wnd.PumpMessages(TRUE);
        wnd.Show();
        EXPECT_FALSE(wnd.m_bCancelled);
        EXPECT_FALSE(wnd.DestroyWindow());
    };
    {
        CProgressWnd wnd(nullptr, "no backend installed");
        check(wnd);
    }
    {
        ScopedRecordingProgress rec;
        // The backend refuses to create the window. Afterwards nothing may reach it: no positions
        // and no destroy.
        rec->failCreate = true;
        CProgressWnd wnd(nullptr, "creation fails");
        check(wnd);
        EXPECT_TRUE(rec->positions.empty());
        EXPECT_EQ(rec->destroyed, 0);
    }
}

TEST(CProgressWnd, LayoutRules) {
    // measure charges 8 pixels per character and 16 per line, so widths and heights below follow
    // directly from character and line counts.
    ProgressMetrics m;  // edges 2 x 2
    auto measure = [](const CString& text) {
        int lines = 1, longest = 0, current = 0;
        for (char c : text.view()) {
            if (c == '\n') ++lines, current = 0;
            else longest = std::max(longest, ++current);
        }
        return ProgressSize{8 * longest, 16 * lines};
    };
    CString button(" Abbruch ");  // 9 characters, 11 with the two blanks: 88 x 16

    ProgressLayout one = ComputeProgressLayout(1, 300, button, m, measure);
    // Margins are 10. The text box starts at (10,10) and spans 300 by one 16-pixel line.
    EXPECT_EQ(one.text, (ProgressRect{10, 10, 300, 16}));
    // The button's right edge, 310, lines up with the text's right edge, 10 + 300. Its top, 36, is
    // 10 + 16 + 10.
    EXPECT_EQ(one.button, (ProgressRect{310 - 96, 36, 96, 22}));  // 88 + 4 edges, 16 + 3 edges
    // The bar runs from the left margin to 10 before the button at 214, giving 194. Its top is 2
    // below the button's, and it is 4 shorter.
    EXPECT_EQ(one.bar, (ProgressRect{10, 38, 214 - 10 - 10, 18}));
    // Width is 10 + 300 + 10. Height stacks margin, text, margin, button and margin.
    EXPECT_EQ(one.client, (ProgressSize{320, 10 + 16 + 10 + 22 + 10}));

    // four lines of text, as at creation
    ProgressLayout four = ComputeProgressLayout(4, 390, button, m, measure);
    // Four lines at 16 pixels each give 64, and the width 390 comes through unscaled at 96 dpi.
    EXPECT_EQ(four.text.cy, 64);
    EXPECT_EQ(four.client, (ProgressSize{410, 10 + 64 + 10 + 22 + 10}));

    struct DpiCase {
        int dpi, width;
    } dpis[] = {{72, 300}, {96, 300}, {120, 375}, {144, 450}, {192, 600}};
    // Widths scale by dpi / 96, for example 300 * 144 / 96 = 450. At 72 dpi the width stays 300
    // instead of 225. The button and bar stay tied to the right edge at every dpi.
    for (const DpiCase& c : dpis) {
        m.dpi = c.dpi;
        ProgressLayout l = ComputeProgressLayout(1, 300, button, m, measure);
        EXPECT_EQ(l.text.cx, c.width) << c.dpi;
        EXPECT_EQ(l.client.cx, c.width + 20) << c.dpi;
        EXPECT_EQ(l.button.Right(), l.text.Right()) << c.dpi;
        EXPECT_EQ(l.bar.Right(), l.button.x - 10) << c.dpi;
    }

    // a platform whose buttons need more room gets at least that
    m.dpi = 96;
    // The minimum beats the measured 96 x 22. The bar ends 10 before 190, so 170 wide, and it is
    // again 4 shorter than the button: 30.
    m.minButton = {120, 34};
    ProgressLayout big = ComputeProgressLayout(1, 300, button, m, measure);
    EXPECT_EQ(big.button, (ProgressRect{310 - 120, 36, 120, 34}));
    EXPECT_EQ(big.bar, (ProgressRect{10, 38, 190 - 20, 30}));

    // a caption wider than the window widens the window, the button stays at the right edge
    m.minButton = {};
    // The last argument is the caption width. At 500 it sets the client width, leaving 500 - 20 =
    // 480 for the text.
    ProgressLayout wide = ComputeProgressLayout(1, 300, button, m, measure, 500);
    EXPECT_EQ(wide.client.cx, 500);
    EXPECT_EQ(wide.text.cx, 480);
    EXPECT_EQ(wide.button.Right(), wide.text.Right());
    EXPECT_EQ(wide.bar.Right(), wide.button.x - 10);
    EXPECT_EQ(ComputeProgressLayout(1, 300, button, m, measure, 200), one);  // a short caption changes nothing
}

TEST(CProgressWnd, CaptionWithTheWidestPercentageFitsTheTitleBar) {
    ScopedRecordingProgress rec;
    // Every caption character counts 10 pixels, so the client width below is the caption length
    // times 10.
    rec->captionCharWidth = 10;
    CProgressWnd wnd(nullptr, "BMEcat Daten werden eingelesen ");
    wnd.SetWindowSize(1, 300);
    // "BMEcat Daten werden eingelesen  [100%]": 38 characters
    ASSERT_FALSE(rec->layouts.empty());
    // The window is sized for the widest percentage, not the current one: 38 * 10 = 380, which is
    // above the 320 that width 300 would give.
    EXPECT_EQ(rec->layouts.back().client.cx, 380);
}

TEST(CProgressWnd, WindowIsLaidOutAtCreationAndBySetWindowSize) {
    ScopedRecordingProgress rec;
    rec->metrics.dpi = 144;
    CProgressWnd wnd(nullptr, "T");
    Prepare(wnd);
    ASSERT_EQ(rec->layouts.size(), 2u);
    // At creation the layout uses width 390 scaled to 144 dpi, 585, plus the 20 of margins.
    // SetWindowSize(1, 300) then gives 450 + 20.
    EXPECT_EQ(rec->layouts[0].client.cx, 390 * 144 / 96 + 20);
    EXPECT_EQ(rec->layouts[1].client.cx, 450 + 20);
    EXPECT_EQ(rec->layouts[1].text.cy, rec->lineHeight);
}

TEST(CProgressWnd, SavedPositionIsRestoredOnlyWhenOnScreen) {
    struct Case {
        int x, y;
        bool moved;
    } cases[] = {
        {100, 200, true}, {0, 0, true},      {1023, 767, true}, {-1, -1, false},     {-1, 200, false},
        {100, -5, false}, {1024, 10, false}, {10, 768, false},  {2500, 1400, false},  // the monitor it stood on is gone
    };
    for (const Case& c : cases) {
        // The profile is built before the backend scope in every iteration, so the window reads X
        // and Y at creation.
        FakeProfile profile;
        profile.values["Settings/X"] = c.x;
        profile.values["Settings/Y"] = c.y;
        ScopedRecordingProgress rec;  // screen 1024 x 768
        CProgressWnd wnd(nullptr, "T");
        // The backend's screen is 1024 x 768. A saved point is used only when 0 <= x < 1024 and 0
        // <= y < 768; otherwise the window is centred and not moved.
        if (c.moved) {
            EXPECT_EQ(rec->moves, (std::vector<ProgressPoint>{{c.x, c.y}})) << c.x << "," << c.y;
            EXPECT_EQ(rec->centred, 0);
        } else {
            EXPECT_TRUE(rec->moves.empty()) << c.x << "," << c.y;
            EXPECT_EQ(rec->centred, 1);
        }
    }
}

TEST(CProgressWnd, PositionIsSavedWhenDestroyed) {
    FakeProfile profile;
    {
        ScopedRecordingProgress rec;
        CProgressWnd wnd(nullptr, "T");
        // The backend now reports this point as the window's position, and DestroyWindow writes it
        // through the profile's hook.
        rec->position = {321, 123};  // the user moved it
        EXPECT_TRUE(wnd.DestroyWindow());
        EXPECT_EQ(rec->destroyed, 1);
        EXPECT_FALSE(wnd.HasWindow());
        // After destruction the window behaves as if it had never been created.
        EXPECT_FALSE(wnd.SetMessageText("after"));
        EXPECT_EQ(wnd.SetProgressPos(70), 0);
    }  // the destructor does not destroy twice
    // The profile outlives both the backend scope and the window, so the values saved on
    // destruction can still be read.
    EXPECT_EQ(profile.values["Settings/X"], 321);
    EXPECT_EQ(profile.values["Settings/Y"], 123);

    // the next window opens there
    ScopedRecordingProgress rec;
    { CProgressWnd wnd(nullptr, "T"); }
    EXPECT_EQ(rec->moves, (std::vector<ProgressPoint>{{321, 123}}));
    // The destructor destroys a window that is still open exactly once.
    EXPECT_EQ(rec->destroyed, 1);
}

TEST(CProgressWnd, CancelButtonDuringPump) {
    ScopedRecordingProgress rec;
    // The backend presses the cancel button on its second pump.
    rec->cancelAtPump = 2;
    CProgressWnd wnd(nullptr, "T");
    Prepare(wnd);
    wnd.PumpMessages(TRUE);
    EXPECT_FALSE(wnd.m_bCancelled);
    EXPECT_TRUE(rec->visible);
    wnd.SetProgressPos(10);
    EXPECT_EQ(rec->taskbarPercent, 10);
    wnd.PumpMessages(FALSE);  // the button cancels whatever the caller asked for Escape
    EXPECT_TRUE(wnd.m_bCancelled);
    EXPECT_FALSE(rec->visible);
    // Cancelling hides the window and resets the taskbar progress to -1.
    EXPECT_EQ(rec->taskbarPercent, -1);
    // a cancelled window pumps no more
    wnd.PumpMessages(TRUE);
    // The count stays at 2, so the third pump never reached the backend.
    EXPECT_EQ(rec->pumps, 2);
}

TEST(CProgressWnd, EscapeCancelsOnlyWhenAsked) {
    for (BOOL cancelOnEscape : {FALSE, TRUE}) {
        ScopedRecordingProgress rec;
        // The backend delivers Escape on the first pump. Only with TRUE does it cancel and hide
        // the window.
        rec->escapeAtPump = 1;
        CProgressWnd wnd(nullptr, "T");
        wnd.PumpMessages(cancelOnEscape);
        EXPECT_EQ(wnd.m_bCancelled, cancelOnEscape);
        EXPECT_EQ(rec->visible, !cancelOnEscape);
    }
}

TEST(CProgressWnd, HiddenWindowReappearsWithTheNextPosition) {
    ScopedRecordingProgress rec;
    CProgressWnd wnd(nullptr, "T");
    wnd.Hide();
    // A second Hide on a hidden window does not reach the backend.
    wnd.Hide();
    EXPECT_EQ(rec->hides, 1);
    EXPECT_FALSE(rec->visible);
    wnd.SetProgressPos(30);
    EXPECT_TRUE(rec->visible);
    // The window is already visible, so Show adds no third show.
    wnd.Show();
    EXPECT_EQ(rec->shows, 2);  // creation and SetProgressPos
}
