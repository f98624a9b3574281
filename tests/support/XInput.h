#pragma once
// Keys and clicks as a user gives them: sent through the X server's test
// extension on a display connection of their own, so that the server hands
// them to whichever window it would hand a user's: the focused one, or the one
// under the pointer. Nothing of the toolkit runs on the way, so they can be
// sent from inside any loop the program runs (a modal dialog's, a progress
// window's pump) without disturbing it.
//
//   XInput input;
//   ASSERT_TRUE(input.Ok()) << "no X test extension";
//   input.Key(XK_Escape);                          // <X11/keysym.h>
//   input.Key(XK_1, XInput::Ctrl | XInput::Alt);
//   input.Click(window->GetScreenRect().GetPosition() + wxPoint(5, 5));

#include <wx/gdicmn.h>

class wxWindow;

class XInput {
public:
    enum Modifier { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // The display is open and has the test extension.
    bool Ok() const { return m_display != nullptr; }

    // Presses and releases the key of an X key symbol, with the modifiers held.
    void Key(unsigned long keysym, int modifiers = None);
    // Moves the pointer to a point of the screen.
    void MoveTo(const wxPoint& screen);
    // Moves the pointer there and clicks a button (1 left, 3 right). Without
    // a window manager on the display the window clicked gets the focus, as
    // one would give it.
    void Click(const wxPoint& screen, int button = 1);

    // The server gives keys to the top-level window `top` now: it has the
    // input focus, or the focus follows the pointer and the pointer is over it.
    bool KeysGoTo(wxWindow* top);

private:
    void Sync();
    void* m_display = nullptr;  // the X display (Xlib stays out of the tests' headers)
};
