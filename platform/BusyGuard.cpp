/*
 * Counts live guards in one file-local counter; busy while above zero.
 */
#include "platform/BusyGuard.h"

namespace {
int g_busyCount = 0;
}

BusyGuard::BusyGuard() noexcept { ++g_busyCount; }

BusyGuard::~BusyGuard() { --g_busyCount; }

bool BusyGuard::IsBusy() noexcept { return g_busyCount > 0; }
