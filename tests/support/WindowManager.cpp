#include "support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {
Display* Dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

WindowManagerOnDisplay::WindowManagerOnDisplay() {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_why = "no display";
        return;
    }
    if (ManagerRunning()) {
        m_running = true;
        return;
    }
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    if (posix_spawnp(&m_pid, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        m_pid = -1;
        m_why = "openbox cannot be started";
        return;
    }
    for (int i = 0; i < 600 && !m_running; ++i) {  // half a minute at most
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_running = ManagerRunning();
    }
    if (!m_running) m_why = "openbox did not take the display";
}

bool WindowManagerOnDisplay::Pause() {
    if (m_pid <= 0 || !m_running) return false;
    if (!m_paused) m_paused = kill(m_pid, SIGSTOP) == 0;
    // the signal takes effect on its way: wait until the process stands
    for (int i = 0; m_paused && i < 600; ++i) {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        if (state == "T" || state == "t") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_paused;
}

void WindowManagerOnDisplay::Resume() {
    if (m_paused && kill(m_pid, SIGCONT) == 0) m_paused = false;
}

WindowManagerOnDisplay::~WindowManagerOnDisplay() {
    Resume();  // a stopped process would not end
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_display) XCloseDisplay(Dpy(m_display));
}

// An EWMH window manager names its check window on the root window.
bool WindowManagerOnDisplay::ManagerRunning() { return RunningOn(m_display); }

bool WindowManagerOnDisplay::RunningOn(void* display) {
    Display* d = Dpy(display);
    const Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &rest, &data) ==
            Success &&
        type == XA_WINDOW && count == 1)
        named = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    if (named == None) return false;
    // the named window among the root's children (asked of it directly, a
    // window that is gone would be an X error)
    Window r = None, parent = None, *children = nullptr;
    unsigned n = 0;
    bool there = false;
    if (XQueryTree(d, root, &r, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !there; ++i) there = children[i] == named;
        if (children) XFree(children);
    }
    return there;
}
