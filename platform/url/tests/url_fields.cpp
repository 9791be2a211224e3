#include "platform/url/tests/url_fields.h"

#include "platform/url/getters.h"

namespace url::testing {

nlohmann::ordered_json url_fields(const Url& url) {
  return {
      {"href", url.href()},
      {"origin", url_origin(url).ascii_serialization()},
      {"protocol", url_protocol(url)},
      {"username", std::string(url.username())},
      {"password", std::string(url.password())},
      {"host", url_host(url)},
      {"hostname", url_hostname(url)},
      {"port", url_port_text(url)},
      {"pathname", url_pathname(url)},
      {"search", url_search(url)},
      {"hash", url_hash(url)},
  };
}

}  // namespace url::testing
