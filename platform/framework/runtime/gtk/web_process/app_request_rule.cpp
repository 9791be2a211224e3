#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"

#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk::web_process {

bool is_app_address(std::string_view address) {
  constexpr std::string_view kScheme = "app:";
  if (address.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

bool app_request_allowed(std::string_view page_address) {
  return page_address.starts_with(kLocalPrefix);
}

}  // namespace fw::gtk::web_process
