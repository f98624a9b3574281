#pragma once
// How much the tests' own process has asked of operator new: a measure of
// work that, unlike a clock, a busy machine does not change.

#include <cstddef>

namespace testenv {

// Bytes requested through operator new since the process started, by every
// thread (the array forms and the standard library's containers included).
std::size_t AllocatedBytes();

}  // namespace testenv
