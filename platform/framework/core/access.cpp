// The access decision. Until the application's access data can be read, local pages may call
// everything and remote pages nothing.

#include "platform/framework/core/access.h"

namespace fw::detail {

AccessOutcome decide_access(const Context&, const std::string& command, const Sender& sender) {
  // 1. Remote pages get nothing.
  if (!sender.local) return AccessOutcome::Refused;
  // 2. The application's own commands go to its handler.
  if (command.rfind("plugin:", 0) != 0) return AccessOutcome::ToApplication;
  // 3. Everything else is open to local pages.
  return AccessOutcome::Allowed;
}

}  // namespace fw::detail
