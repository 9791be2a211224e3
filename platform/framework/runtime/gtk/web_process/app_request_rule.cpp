/*
 * Tells whether an address uses the application's scheme, whatever its letter case, and leaves the
 * request rule to the application-origin check.
 */
#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"

#include "platform/framework/app_origin.h"

namespace fw::gtk::web_process {

bool is_app_address(std::string_view address) {
  if (address.size() <= kAppScheme.size() || address[kAppScheme.size()] != ':') return false;
  for (std::size_t i = 0; i < kAppScheme.size(); ++i) {
    char c = address[i];
    // Only ASCII capitals are lowered, so a match needs kAppScheme in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kAppScheme[i]) return false;
  }
  return true;
}

bool app_request_allowed(std::string_view page_address) { return lies_on_app_origin(page_address); }

}  // namespace fw::gtk::web_process
