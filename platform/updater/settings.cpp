/*
 * Turns the updater's JSON settings into an UpdaterSettings value, checking the required keys in a
 * fixed order: endpoints, then pubkey, then windows.installMode. The first problem found ends the
 * parse and is returned as an error text built by refusal, which starts with the quoted key name.
 * member looks keys up so that a missing key can be reported apart from a value of the wrong type.
 */
#include "platform/updater/settings.h"

#include "platform/url/url.h"

namespace updater {
namespace {

// For example, key pubkey and problem "is missing" give the text "pubkey" in quotes, a space, then
// "is missing".
base::Unexpected<std::string> refusal(std::string_view key, std::string_view problem) {
  // Built by appending: g++ 12 at -O3 wrongly reports an overlapping copy (-Wrestrict) for
  // "literal" + std::string.
  std::string text = "\"";
  text.append(key).append("\" ").append(problem);
  return base::unexpected(std::move(text));
}

// Gives nullptr when the key is absent, so each caller can say "is missing" before it checks the
// value's type.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

base::Result<UpdaterSettings, std::string> parse_updater_settings(const nlohmann::json& settings) {
  // Checked first, so that every later lookup runs on an object.
  if (!settings.is_object()) return base::unexpected(std::string("the settings are not an object"));
  UpdaterSettings result;

  const nlohmann::json* endpoints = member(settings, "endpoints");
  if (!endpoints) return refusal("endpoints", "is missing");
  if (!endpoints->is_array()) return refusal("endpoints", "is not an array");
  // An empty array passes and leaves endpoints empty. Valid entries keep their order, and the
  // first bad entry rejects the whole settings.
  for (const nlohmann::json& endpoint : *endpoints) {
    if (!endpoint.is_string()) return refusal("endpoints", "holds a value that is not a string");
    // Only the success of the parse is used; the stored endpoint is the configured text, not the
    // parsed form.
    if (!url::url_parse(endpoint.get<std::string>())) {
      return refusal("endpoints", "holds a text that is not an absolute URL");
    }
    result.endpoints.push_back(endpoint.get<std::string>());
  }

  const nlohmann::json* pubkey = member(settings, "pubkey");
  if (!pubkey) return refusal("pubkey", "is missing");
  if (!pubkey->is_string()) return refusal("pubkey", "is not a string");
  result.pubkey = pubkey->get<std::string>();
  // On failure, the decoder's own message is appended after the colon.
  auto public_key = parse_minisign_public_key(result.pubkey);
  if (!public_key) return refusal("pubkey", "is not a minisign public key: " + public_key.error());
  result.public_key = *public_key;

  const nlohmann::json* windows = member(settings, "windows");
  if (!windows) return refusal("windows", "is missing");
  if (!windows->is_object()) return refusal("windows", "is not an object");
  const nlohmann::json* mode = member(*windows, "installMode");
  if (!mode) return refusal("windows.installMode", "is missing");
  // Comparing with a string literal is false for a value that is not a string, so a number or an
  // object also reaches the last refusal. Matching is case-sensitive.
  if (*mode == "passive") {
    result.install_mode = InstallMode::Passive;
  } else if (*mode == "basicUi") {
    result.install_mode = InstallMode::BasicUi;
  } else if (*mode == "quiet") {
    result.install_mode = InstallMode::Quiet;
  } else {
    return refusal("windows.installMode", "is not \"passive\", \"basicUi\" or \"quiet\"");
  }
  return result;
}

}  // namespace updater
