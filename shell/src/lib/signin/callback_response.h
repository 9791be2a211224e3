#pragma once

// The two HTTP/1.1 responses of the sign-in callback listener, as the bytes that go on the wire:
// the status line, four header lines and an empty line, each ended by CR LF, then the body with no
// line end after it.
//
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace brindlemoor {

// The page the browser shows after a valid callback (235 bytes of UTF-8).
inline constexpr std::string_view kConfirmationPage =
    "<!doctype html><meta charset=utf-8><title>Brindlemoor</title><body style=\"font:18px "
    "system-ui;max-width:30em;margin:15vh auto;padding:0 1em\"><h1>Angemeldet</h1><p>Du kannst "
    "dieses Fenster schließen und zu Brindlemoor zurückgehen.</p>";

// "200 OK" with the confirmation page.
std::string confirmation_response();
// "404 Not Found" with the body "Nicht gefunden".
std::string not_found_response();

}  // namespace brindlemoor
