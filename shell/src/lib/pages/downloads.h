#pragma once

// The download handlers of instance web views and viewer windows: every requested download is
// allowed and saved in the user's Downloads folder under a name that no file there and no other
// running download has; in a viewer window each requested download also has the window closed a
// moment later. A download that failed is told to the user in a message dialog ("Der Download
// ging nicht: " and the file's name), owned by the window "main" when it exists.
//
// Both run on the event-loop thread, as the framework calls them. Their one state is AppState's
// `running_downloads`: a destination they give is held there until its download is reported
// finished. The dialog facility must be registered. Neither fails: with no Downloads folder (none
// is known, or a missing one cannot be made), or no file name in the engine's proposal, the
// proposed destination stays (and is not held).

#include <string>

#include "platform/framework/app.h"
#include "platform/framework/webview.h"

namespace brindlemoor {

// The handler of an instance web view. The web view is not read. Always true.
bool on_instance_download(const fw::ApplicationHandle& app, const fw::WebviewRef& webview,
                          fw::DownloadEvent& event);

// The handler of the viewer window `label`: as on_instance_download, then (requested downloads
// only) a detached thread runs close_viewer_later with copies of the handle and the label. A
// thread that cannot be started panics with "failed to spawn thread". Always true.
bool on_viewer_download(const fw::ApplicationHandle& app, const std::string& label,
                        const fw::WebviewRef& webview, fw::DownloadEvent& event);

}  // namespace brindlemoor
