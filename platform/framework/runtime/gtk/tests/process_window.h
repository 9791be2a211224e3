#pragma once

// Another process's window for real-window tests (a program started as a child process): found by
// the process id that its toolkit records on it (_NET_WM_PID), raised and given the input focus as
// a window manager would when the user clicks it. Any thread but the loop thread (it uses the
// test's own X connection).

#include <optional>

#include <sys/types.h>

#include "platform/framework/runtime/gtk/tests/window_probe.h"

namespace fw::gtk::testing {

// The largest shown top-level window of the process, raised above the others and holding the
// input focus: its place on the screen. Nothing when the process shows no window.
std::optional<ScreenBox> bring_forward_window_of(pid_t pid);

}  // namespace fw::gtk::testing
