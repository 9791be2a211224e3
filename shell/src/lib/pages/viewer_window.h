#pragma once

// Viewer windows: separate top-level windows "viewer-" + n, each with one web view of the same
// label, that show a page of an instance's site beside the main window. The program keeps no list
// of them; the framework holds each under its label until it is closed.

#include <chrono>
#include <string>

#include "platform/framework/app.h"
#include "platform/url/url.h"

namespace brindlemoor {

inline constexpr std::string_view kViewerLabelPrefix = "viewer-";
inline constexpr std::chrono::milliseconds kViewerCloseDelay{600};

// Takes the next number from AppState::viewer_counter (one atomic fetch-and-add; a number is used
// up also when the window cannot be made) and creates the window "viewer-" + n, titled
// "Brindlemoor", 1000 × 820 logical, whose web view loads `address` as an external page with the
// link-click and footer scripts, native drop handling off, on_viewer_new_window and
// on_viewer_download. A failed creation is dropped: nothing is shown or retried.
//
// Runs on the event-loop thread (inside a web-view handler). Takes no lock of AppState.
void open_viewer_window(const fw::ApplicationHandle& app, url::Url address);

// Thread body: sleeps kViewerCloseDelay, then asks the window holding the web view `label` to
// close, provided every web view in that window carries the window's label. Nothing happens when
// no web view carries the label any more; a failed close request is ignored. Owns its arguments.
void close_viewer_later(fw::ApplicationHandle app, std::string label);

}  // namespace brindlemoor
