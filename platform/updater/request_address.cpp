/*
 * Builds the manifest request address by plain text replacement on the endpoint's serialised form,
 * then parses the result again. A filled-in value that breaks the address therefore comes back as
 * the URL parser's error rather than as a malformed request.
 */
#include "platform/updater/request_address.h"

#include <string>
#include <string_view>

namespace updater {
namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string percent_encode_version(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // For example "1.0.0+b" gives "1.0.0%2Bb": '+' is 0x2B, so its high nibble is 2 and its low
    // nibble is B.
    if (byte <= 0x1F || byte >= 0x7F || c == '+') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

base::Result<url::Url, UpdateError> update_request_address(const url::Url& endpoint,
                                                           const semver::Version& current_version,
                                                           const UpdateTarget& target) {
  const std::string version = percent_encode_version(current_version.to_string());
  const std::string_view kind = installer_kind_text(target.installer_kind);
  std::string address = endpoint.href();
  // The encoded forms go first, as the serialiser percent-encodes braces in a path.
  replace_all(address, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(address, "%7B%7Btarget%7D%7D", target.target);
  replace_all(address, "%7B%7Barch%7D%7D", target.arch);
  replace_all(address, "%7B%7Bbundle_type%7D%7D", kind);
  replace_all(address, "{{current_version}}", version);
  replace_all(address, "{{target}}", target.target);
  replace_all(address, "{{arch}}", target.arch);
  replace_all(address, "{{bundle_type}}", kind);
  auto parsed = url::url_parse(address);
  if (!parsed) return base::unexpected(update_error(kUrlParseErrorText));
  return std::move(*parsed);
}

}  // namespace updater
