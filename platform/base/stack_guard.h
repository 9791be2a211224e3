#pragma once

// A handler that turns a stack overflow of the calling thread into a clear report instead of a
// bare segmentation fault. It runs on an alternate signal stack of at least 20480 bytes, writes
// "thread 'NAME' has overflowed its stack" and lets the process die of the signal.
//
// Call once, at the top of the main thread, before anything else. Not for sanitizer builds, whose
// runtime installs handlers of its own.

namespace base {

void install_stack_overflow_handler();

}  // namespace base
