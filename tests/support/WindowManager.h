#pragma once
// A window manager on the test display for the length of one test: windows
// get title bars and borders as on a user's desktop, so that sizes and
// positions that depend on them can be checked.
//
//   WindowManagerOnDisplay wm;
//   ASSERT_TRUE(wm.Running()) << wm.Why();
//
// openbox (scripts/install-deps.sh installs it) is started only when no window
// manager runs on the display yet; one started here is ended again.

#include <sys/types.h>

#include <string>

class WindowManagerOnDisplay {
public:
    WindowManagerOnDisplay();
    ~WindowManagerOnDisplay();
    WindowManagerOnDisplay(const WindowManagerOnDisplay&) = delete;
    WindowManagerOnDisplay& operator=(const WindowManagerOnDisplay&) = delete;

    bool Running() const { return m_running; }
    const std::string& Why() const { return m_why; }

    // A window manager runs on the X display (a Display*): the check window it
    // names on the root window is there (one that ended in a hurry can leave
    // the name behind).
    static bool RunningOn(void* display);

    // Stops the manager for a while, as a busy machine does: windows shown
    // meanwhile wait unmapped and unframed. Only one started here can be
    // stopped (false otherwise).
    bool Pause();
    void Resume();

private:
    bool ManagerRunning();

    void* m_display = nullptr;  // the X display (Xlib stays out of the tests' headers)
    pid_t m_pid = -1;
    bool m_running = false;
    bool m_paused = false;
    std::string m_why;
};
