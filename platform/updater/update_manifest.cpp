/*
 * Reads a parsed JSON value into an UpdateManifest and reports the first problem as an
 * UpdateError. The error text names the key path, such as `platforms.linux-x86_64.url`. Small
 * helpers build the three error wordings and describe a JSON type. read_text, read_url,
 * read_version and read_platforms each read one key and return its value or that error.
 * read_update_manifest calls them in a fixed order and returns at the first error. It then parses
 * the date, and requires a top-level url and signature only when there is no platforms map. So the
 * call order decides which error a manifest with several problems gets.
 */
#include "platform/updater/update_manifest.h"

#include <string_view>

namespace updater {
namespace {

using nlohmann::json;

// Names a JSON value's type for error texts. Every kind not listed, including the integer,
// unsigned and floating kinds, falls to the default "a number".
std::string found_type(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

// For example, invalid_type("version", "a string", 1) gives "invalid type for `version`: expected
// a string, found a number".
UpdateError invalid_type(std::string_view key, std::string_view expected, const json& value) {
  return UpdateError{"invalid type for `" + std::string(key) + "`: expected " +
                     std::string(expected) + ", found " + found_type(value)};
}

UpdateError invalid_value(std::string_view key, std::string_view problem) {
  return UpdateError{"invalid value for `" + std::string(key) + "`: " + std::string(problem)};
}

UpdateError missing_field(std::string_view key) {
  return UpdateError{"missing field `" + std::string(key) + "`"};
}

// The member, or nothing when it is absent or null (optional keys treat both alike).
const json* present(const json& object, std::string_view key) {
  // Callers pass only JSON objects, where find returns end() for a missing key.
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// An optional text member.
base::Result<std::optional<std::string>, UpdateError> read_text(const json& object,
                                                                std::string_view key,
                                                                std::string_view path) {
  const json* value = present(object, key);
  // Absent and null both give an empty optional, not an error.
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return base::unexpected(invalid_type(path, "a string", *value));
  return std::optional<std::string>(value->get<std::string>());
}

// An optional absolute URL member.
base::Result<std::optional<url::Url>, UpdateError> read_url(const json& object,
                                                            std::string_view key,
                                                            std::string_view path) {
  // `path` is the name used in error texts. It is kept apart from the lookup key so that a nested
  // member can report its full path.
  auto text = read_text(object, key, path);
  if (!text) return base::unexpected(std::move(text).error());
  if (!*text) return std::optional<url::Url>();
  auto parsed = url::url_parse(**text);
  // The parser's own error is dropped. Every unparsable address gives the fixed text, e.g.
  // "invalid value for `url`: invalid URL".
  if (!parsed) return base::unexpected(invalid_value(path, kUrlParseErrorText));
  return std::optional<url::Url>(std::move(*parsed));
}

base::Result<semver::Version, UpdateError> read_version(const json& manifest) {
  // The version may be given under "version" or under "name". Having both is an error even when
  // they agree. Unlike the optional keys, a null here is a type error, not absence.
  const auto version = manifest.find("version");
  const auto name = manifest.find("name");
  if (version != manifest.end() && name != manifest.end()) {
    return base::unexpected(UpdateError{"duplicate field `version`"});
  }
  const auto given = version != manifest.end() ? version : name;
  if (given == manifest.end()) return base::unexpected(missing_field("version"));
  if (!given->is_string()) return base::unexpected(invalid_type("version", "a string", *given));
  std::string_view text = given->get_ref<const std::string&>();
  while (text.starts_with('v')) text.remove_prefix(1);
  // Every leading lowercase 'v' has been removed, so "vvv1.2.3" parses as 1.2.3. An upper-case 'V'
  // or a blank stays in place and the parser refuses it at position 0.
  auto parsed = semver::parse_version(text);
  // The version parser's message goes into the text unchanged, after the key name.
  if (!parsed) return base::unexpected(invalid_value("version", parsed.error().message));
  return std::move(*parsed);
}

base::Result<PlatformEntry, UpdateError> read_platform_entry(const json& entry,
                                                             const std::string& key) {
  // An entry's error paths start with "platforms.<key>". For example, a missing url under
  // linux-x86_64 gives "missing field `platforms.linux-x86_64.url`".
  const std::string path = "platforms." + key;
  if (!entry.is_object()) return base::unexpected(invalid_type(path, "an object", entry));
  // Inside an entry, null is not treated as absent: a null url or signature is a type error. The
  // url is checked fully before the signature is looked at.
  const auto url_member = entry.find("url");
  if (url_member == entry.end()) return base::unexpected(missing_field(path + ".url"));
  if (!url_member->is_string()) {
    return base::unexpected(invalid_type(path + ".url", "a string", *url_member));
  }
  auto address = url::url_parse(url_member->get_ref<const std::string&>());
  if (!address) return base::unexpected(invalid_value(path + ".url", kUrlParseErrorText));
  const auto signature = entry.find("signature");
  if (signature == entry.end()) return base::unexpected(missing_field(path + ".signature"));
  if (!signature->is_string()) {
    return base::unexpected(invalid_type(path + ".signature", "a string", *signature));
  }
  return PlatformEntry{std::move(*address), signature->get<std::string>()};
}

base::Result<std::optional<std::map<std::string, PlatformEntry>>, UpdateError> read_platforms(
    const json& manifest) {
  const json* platforms = present(manifest, "platforms");
  if (!platforms) return std::optional<std::map<std::string, PlatformEntry>>();
  if (!platforms->is_object()) {
    return base::unexpected(invalid_type("platforms", "an object", *platforms));
  }
  std::map<std::string, PlatformEntry> entries;
  // Entries are read in the object's iteration order, and the first bad entry ends the read. Keys
  // within one JSON object are unique, so emplace never meets a key it already holds.
  for (const auto& [key, value] : platforms->items()) {
    auto entry = read_platform_entry(value, key);
    if (!entry) return base::unexpected(std::move(entry).error());
    entries.emplace(key, std::move(*entry));
  }
  // An empty object gives an engaged but empty map, which still counts as platforms given in step
  // 3.
  return std::optional(std::move(entries));
}

}  // namespace

base::Result<UpdateManifest, UpdateError> read_update_manifest(const json& manifest) {
  // For example, an array gives "invalid type: expected a manifest object, found an array".
  if (!manifest.is_object()) {
    return base::unexpected(
        UpdateError{"invalid type: expected a manifest object, found " + found_type(manifest)});
  }
  UpdateManifest result;

  // 1. Every key by its type and form.
  auto version = read_version(manifest);
  if (!version) return base::unexpected(std::move(version).error());
  result.version = std::move(*version);
  auto notes = read_text(manifest, "notes", "notes");
  if (!notes) return base::unexpected(std::move(notes).error());
  result.notes = std::move(*notes);
  // Only the text is read here and parsing waits for step 2, so a type error in a later key wins
  // over a malformed date.
  auto pub_date = read_text(manifest, "pub_date", "pub_date");
  if (!pub_date) return base::unexpected(std::move(pub_date).error());
  auto platforms = read_platforms(manifest);
  if (!platforms) return base::unexpected(std::move(platforms).error());
  result.platforms = std::move(*platforms);
  // The top-level url is parsed even when platforms exist, so a malformed one refuses the manifest
  // although it would not be used.
  auto address = read_url(manifest, "url", "url");
  if (!address) return base::unexpected(std::move(address).error());
  result.url = std::move(*address);
  auto signature = read_text(manifest, "signature", "signature");
  if (!signature) return base::unexpected(std::move(signature).error());
  result.signature = std::move(*signature);

  // 2. The publication date.
  if (*pub_date) {
    // A date error wins over a missing top-level url or signature, because step 3 runs after this
    // step.
    auto date = parse_rfc3339(**pub_date);
    if (!date) return base::unexpected(invalid_value("pub_date", date.error()));
    result.pub_date = *date;
  }

  // 3. Without platform entries the top-level address and signature serve every platform.
  if (!result.platforms) {
    // The url is checked before the signature, so a manifest missing both reports the url.
    if (!result.url) {
      return base::unexpected(UpdateError{"the `url` field was not set on the updater response"});
    }
    if (!result.signature) {
      return base::unexpected(
          UpdateError{"the `signature` field was not set on the updater response"});
    }
  }
  return result;
}

}  // namespace updater
