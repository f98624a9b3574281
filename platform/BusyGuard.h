#pragma once
// Process-wide "a long operation is running" marker. Reading, tree building,
// saving, exporting and the search run hold one for their whole length; timer
// handlers (jobs, start-up checks, autosave) test IsBusy() and re-arm instead
// of running, because the progress window's message pump dispatches their
// events in the middle of such an operation.
//
// UI thread only; guards nest.

class BusyGuard {
public:
    BusyGuard() noexcept;
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    static bool IsBusy() noexcept;
};
