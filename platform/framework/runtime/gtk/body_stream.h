#pragma once

// A request's body as the engine hands it over, a stream, read up to a limit. Internal to the GTK
// runtime; the loop thread (the engine holds the whole body before the request reaches the host,
// so reading it does not wait on the page).

#include <cstddef>
#include <string>

#include <gio/gio.h>

#include "platform/framework/runtime.h"

namespace fw::gtk {

// The stream's bytes to its end when they are at most `limit`; TooLong as soon as there are more
// (the rest stays unread); Unreadable when the stream fails before its end, whatever it gave
// before: a cut body is no body. Leaves the stream open and owned by the caller.
base::Result<std::string, SchemeBodyFailure> read_body_stream(GInputStream* stream,
                                                              std::size_t limit);

}  // namespace fw::gtk
