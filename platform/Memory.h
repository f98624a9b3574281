#pragma once
// Handing freed memory back to the system.

namespace memory {

// After a large catalogue was freed: the C library keeps the freed heap for
// later allocations; this returns what it can to the system, so that the
// program's resident size falls again (the whole heap is walked once: call it
// after freeing much, not in a loop).
void ReturnFreeMemory();

}  // namespace memory
