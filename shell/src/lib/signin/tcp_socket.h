#pragma once

// The callback listener's sockets on the system's TCP sockets (POSIX), IPv4 only.
//
// Threading: tcp_listen may be called from any thread; the socket it returns follows the rules of
// callback_socket.h. Sockets are created not inheritable by child processes.

#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/base/result.h"
#include "shell/src/lib/signin/callback_socket.h"

namespace brindlemoor {

// A socket listening on `ipv4_address` (dotted decimal, not resolved) and `port` (0: the system
// chooses), with a backlog of 128. Errors: the address is not an IPv4 address (invalid_argument),
// or the socket cannot be created, bound or put into listening state (the system's error).
[[nodiscard]] base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code> tcp_listen(
    std::string_view ipv4_address, std::uint16_t port);

}  // namespace brindlemoor
