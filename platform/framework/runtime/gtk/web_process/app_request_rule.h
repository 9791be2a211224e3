#pragma once

// Which requests to the application's scheme a page may send at all. Decided in the web process,
// before the request leaves it: the engine copies a request's body into the program's process
// before the scheme handler runs, so only here can a remote page's large body be refused without
// costing the program its memory.
//
// Threading: a pure function; any thread.

#include <string_view>

namespace fw::gtk::web_process {

// Whether a page's request to the application's scheme may go on to the program: only when the
// page's top document (while it loads, the one it loads) is one of the application's own pages.
// NOTE: the web process does not see a request's method, headers or body for this scheme, so a
// remote page's request cannot be told from one with a large body: it sends none at all.
bool app_request_allowed(std::string_view page_address);

// Whether the address is one of the application's scheme (any letter case).
bool is_app_address(std::string_view address);

}  // namespace fw::gtk::web_process
