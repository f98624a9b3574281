/*
 * Sends key presses, pointer moves and button clicks through the X test extension on a display
 * connection of its own, and calls XSync after each so the server has them before the call
 * returns. Every sender does nothing while the connection is missing, so Ok() must be checked
 * first. KeysGoTo works out where keys would land: at the focus window or one of its ancestors,
 * or, when focus is the root or PointerRoot, along the chain of windows under the pointer. Click
 * asks WindowManagerOnDisplay::RunningOn whether a manager runs, and sets the focus itself when
 * none does.
 */
#include "support/XInput.h"

#include "support/WindowManager.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <wx/window.h>

namespace {
Display* Dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

// The connection is kept only when the server has the test extension; otherwise it is closed and
// m_display stays null.
XInput::XInput() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    m_display = d;
}

XInput::~XInput() {
    if (m_display) XCloseDisplay(Dpy(m_display));
}

void XInput::Sync() { XSync(Dpy(m_display), False); }

void XInput::Key(unsigned long keysym, int modifiers) {
    if (!m_display) return;
    Display* d = Dpy(m_display);
    // Up to three modifiers, pressed in the order Ctrl, Alt, Shift.
    KeySym held[3];
    int count = 0;
    if (modifiers & Ctrl) held[count++] = XK_Control_L;
    if (modifiers & Alt) held[count++] = XK_Alt_L;
    if (modifiers & Shift) held[count++] = XK_Shift_L;
    for (int i = 0; i < count; ++i) XTestFakeKeyEvent(d, XKeysymToKeycode(d, held[i]), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    // Modifiers are released in reverse order: for Ctrl|Alt with XK_1 that is Ctrl down, Alt down,
    // 1 down and up, Alt up, Ctrl up.
    for (int i = count - 1; i >= 0; --i) XTestFakeKeyEvent(d, XKeysymToKeycode(d, held[i]), False, CurrentTime);
    Sync();
}

void XInput::MoveTo(const wxPoint& screen) {
    if (!m_display) return;
    // Screen -1 moves the pointer on the current screen.
    XTestFakeMotionEvent(Dpy(m_display), -1, screen.x, screen.y, CurrentTime);
    Sync();
}

bool XInput::KeysGoTo(wxWindow* window) {
    // A window without a native handle or GdkWindow yet gives false.
    GdkWindow* gdk = window && window->GetHandle() ? gtk_widget_get_window(window->GetHandle()) : nullptr;
    if (!m_display || !gdk) return false;
    const Window top = gdk_x11_window_get_xid(gdk);
    Display* d = Dpy(m_display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Window root = DefaultRootWindow(d);
    if (focus == PointerRoot || focus == root) {
        // the keys go to the window under the pointer
        Window r = None, child = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        focus = None;
        // Each step asks w for its child under the pointer and descends into it until no child
        // remains, so focus ends at the deepest window there.
        for (Window w = root; XQueryPointer(d, w, &r, &child, &rx, &ry, &wx, &wy, &mask) && child != None; w = child) {
            focus = child;
            if (child == top) return true;
        }
    }
    // the focus window or one of its ancestors
    for (Window w = focus; w != None && w != root;) {
        if (w == top) return true;
        Window r = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &count)) break;
        if (children) XFree(children);
        w = parent;
    }
    return false;
}

void XInput::Click(const wxPoint& screen, int button) {
    if (!m_display) return;
    Display* d = Dpy(m_display);
    MoveTo(screen);
    if (!WindowManagerOnDisplay::RunningOn(d)) {
        // Without a window manager nobody moves the focus to the window
        // clicked: done here as a manager that focuses on a click does, the
        // focus going back to the pointer's window when that one goes.
        Window r = None, top = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // Without a manager the root's child under the pointer is the clicked top-level window
        // itself.
        if (XQueryPointer(d, DefaultRootWindow(d), &r, &top, &rx, &ry, &wx, &wy, &mask) && top != None)
            XSetInputFocus(d, top, RevertToPointerRoot, CurrentTime);
    }
    XTestFakeButtonEvent(d, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(d, unsigned(button), False, CurrentTime);
    Sync();
}
