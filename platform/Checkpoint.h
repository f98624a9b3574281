#pragma once
// The program-wide step number: functions set it before each risky step and the
// error texts print it. Lock-free, because the crash handler reads it from a
// signal handler.

#include <atomic>

extern std::atomic<int> g_nCheckpoint;
static_assert(std::atomic<int>::is_always_lock_free);

inline void SetCheckpoint(int step) noexcept { g_nCheckpoint.store(step, std::memory_order_relaxed); }
