#include "shell/src/lib/instances/address_rules.h"

#include <cstdio>
#include <optional>

#include "platform/base/random.h"
#include "platform/base/text.h"

namespace brindlemoor {
namespace {

// Names typed by the user are cut to this many characters (Unicode scalar values).
constexpr std::size_t kMaxNameChars = 60;

base::Unexpected<std::string> message(std::string_view text) {
  return base::unexpected(std::string(text));
}

std::optional<std::uint16_t> effective_port(const url::Url& u) {
  if (auto port = u.port()) return port;
  return url::scheme_default_port(u.scheme());
}

// What is left after every leading "www." is removed.
std::string_view strip_leading_www(std::string_view host) {
  while (host.starts_with("www.")) host.remove_prefix(4);
  return host;
}

// "i" and 32 random bits as 8 lower-case hexadecimal digits. Ids in use are not consulted: a
// clash among a user's handful of instances is too unlikely to matter.
std::string new_instance_id() {
  char id[10];
  std::snprintf(id, sizeof id, "i%08x", static_cast<unsigned>(base::random_u32()));
  return id;
}

}  // namespace

base::Result<url::Url, std::string> normalize_address(std::string_view address) {
  // 1.-2. Trim; nothing left is no address.
  const std::string_view trimmed = base::trim(address);
  if (trimmed.empty()) return message(kMessageAddressEmpty);

  // 3. "://" anywhere means the user gave a scheme; a bare host gets "https://".
  std::string candidate(trimmed);
  if (trimmed.find("://") == std::string_view::npos) candidate = "https://" + candidate;

  // 4.-5. It must parse on its own and name a host.
  base::Result<url::Url, url::ParseError> parsed = url::url_parse(candidate);
  if (!parsed) return message(kMessageAddressUnreadable);
  const std::optional<std::string> host = url::url_host_text(*parsed);
  if (!host) return message(kMessageAddressUnreadable);

  // 6. https everywhere; plain http only on this machine by its two common names. Both tests
  //    look at the parser's output, so letter case in the input does not matter.
  const std::string_view scheme = parsed->scheme();
  const bool local_http = scheme == "http" && (*host == "localhost" || *host == "127.0.0.1");
  if (scheme != "https" && !local_http) return message(kMessageAddressNotHttps);

  // 7. The URL; its href is the normalised text.
  return std::move(parsed).value();
}

bool same_site(const url::Url& a, const url::Url& b) {
  // 1. Hosts equal byte for byte, or both absent.
  if (url::url_host_text(a) != url::url_host_text(b)) return false;
  // 2.-3. Effective ports equal, where two absent ports are equal too.
  return effective_port(a) == effective_port(b);
}

base::Result<Instance, std::string> add_instance_to_store(Store& store, std::string_view name,
                                                          std::string_view address) {
  // 1. The address first: its own message wins over a duplicate.
  base::Result<url::Url, std::string> normalized = normalize_address(address);
  if (!normalized) return base::unexpected(std::move(normalized).error());
  const url::Url& url = *normalized;

  // 2. One instance per site. Stored addresses that no longer pass take no part.
  for (const Instance& existing : store.instances) {
    base::Result<url::Url, std::string> other = normalize_address(existing.address);
    if (other && same_site(*other, url)) return message(kMessageAddressDuplicate);
  }

  // 3. The typed name, cut; or the host without its leading "www."s, never cut.
  Instance instance;
  const std::string_view trimmed_name = base::trim(name);
  if (!trimmed_name.empty()) {
    instance.name = std::string(base::take_chars(trimmed_name, kMaxNameChars));
  } else {
    instance.name = std::string(strip_leading_www(url::url_host_text(url).value_or("")));
  }

  // 4.-5. A fresh id and the canonical address.
  instance.id = new_instance_id();
  instance.address = url.href();

  // 6.-7. Appended at the end and made active.
  store.active = instance.id;
  store.instances.push_back(instance);
  return instance;
}

}  // namespace brindlemoor
