#pragma once
// A window manager on the test display for the length of one test: windows
// get title bars and borders as on a user's desktop, so that sizes and
// positions that depend on them can be checked.
//
//   WindowManagerOnDisplay wm;
//   if (!wm.Running()) GTEST_SKIP() << wm.Why();
//
// openbox (scripts/install-deps.sh installs it) is started only when no window
// manager runs on the display yet; one started here is ended again.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

class WindowManagerOnDisplay {
public:
    WindowManagerOnDisplay() {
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
        for (int i = 0; i < 100 && !m_running; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_running = ManagerRunning();
        }
        if (!m_running) m_why = "openbox did not take the display";
    }
    ~WindowManagerOnDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_display) XCloseDisplay(m_display);
    }
    WindowManagerOnDisplay(const WindowManagerOnDisplay&) = delete;
    WindowManagerOnDisplay& operator=(const WindowManagerOnDisplay&) = delete;

    bool Running() const { return m_running; }
    const std::string& Why() const { return m_why; }

private:
    // An EWMH window manager names its check window on the root window.
    bool ManagerRunning() {
        Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, rest = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &rest, &data) == Success &&
                     type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        return found;
    }

    Display* m_display = nullptr;
    pid_t m_pid = -1;
    bool m_running = false;
    std::string m_why;
};
