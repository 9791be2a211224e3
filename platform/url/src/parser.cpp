// The basic URL parser (URL Standard, section 4.4), one state machine over the bytes of the input.
//
// The standard walks code points; we walk bytes of valid UTF-8. Every branch that looks at a code
// point compares it with ASCII, and every byte of a non-ASCII code point falls into each
// percent-encode set, so byte and code point walks give the same record.

#include "platform/url/src/parser.h"

#include <cstddef>
#include <string>

#include "platform/url/src/host.h"
#include "platform/url/src/percent_encode.h"
#include "platform/url/src/scheme.h"
#include "platform/url/src/utf8.h"

namespace url::detail {
namespace {

constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
char ascii_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c); }

// Two code points: an ASCII letter, then ":" or "|" (the normalised form has ":").
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}
// A drive letter followed by the end or by one of "/", "\", "?", "#".
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) !=
        ascii_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// Shorten a URL's path: drop its last segment, except a file URL's lone drive letter.
void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && has_one_path_segment(url.path) &&
      is_normalized_windows_drive_letter(first_path_segment(url.path))) {
    return;
  }
  if (!url.path.empty()) url.path.erase(url.path.rfind('/'));
}

void encode_byte(std::string& out, int c, EncodeSet set) {
  const char byte = static_cast<char>(c);
  percent_encode_append(out, std::string_view(&byte, 1), set);
}

// The input after the standard's two clean-up steps: leading and trailing C0 controls and spaces
// removed, then every tab, LF and CR removed. Invalid UTF-8 is replaced first. `storage` holds the
// text when it had to change.
std::string_view clean_input(std::string_view input, std::string& storage) {
  if (!utf8_is_valid(input)) {
    storage = utf8_make_valid(input);
    input = storage;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  if (input.find_first_of("\t\n\r") != std::string_view::npos) {
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    }
    storage = std::move(cleaned);
    input = storage;
  }
  return input;
}

}  // namespace

std::optional<UrlRecord> basic_url_parse(std::string_view raw_input, const UrlRecord* base) {
  std::string storage;
  const std::string_view input = clean_input(raw_input, storage);
  const auto size = static_cast<std::ptrdiff_t>(input.size());

  UrlRecord url;
  State state = State::SchemeStart;
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  std::ptrdiff_t pointer = 0;
  auto code_point_at = [&](std::ptrdiff_t p) -> int {
    return p >= 0 && p < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(p)])
                              : kEof;
  };
  // The code points after the current one.
  auto remaining = [&]() { return input.substr(static_cast<std::size_t>(pointer) + 1); };
  auto set_scheme = [&](std::string scheme) {
    url.scheme = std::move(scheme);
    special = is_special_scheme(url.scheme);
  };
  auto start_query = [&] {
    url.query.emplace();
    state = State::Query;
  };
  auto start_fragment = [&] {
    url.fragment.emplace();
    state = State::Fragment;
  };
  auto copy_base_authority = [&] {
    url.username = base->username;
    url.password = base->password;
    url.host = base->host;
    url.port = base->port;
  };

  while (true) {
    const int c = code_point_at(pointer);
    switch (state) {
      case State::SchemeStart:
        // A scheme starts with a letter; anything else means the input has no scheme.
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --pointer;
        }
        break;

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          // The scheme ends; what follows depends on its kind and on the base.
          set_scheme(std::move(buffer));
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (special && base != nullptr && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path = true;
            url.path.clear();
            state = State::OpaquePath;
          }
        } else {
          // Not a scheme after all: start over without one.
          buffer.clear();
          state = State::NoScheme;
          pointer = -1;
        }
        break;

      case State::NoScheme:
        // Without a scheme only a base can help; a base with an opaque path takes only "#".
        if (base == nullptr || (base->opaque_path && c != '#')) return std::nullopt;
        if (base->opaque_path && c == '#') {
          set_scheme(base->scheme);
          url.path = base->path;
          url.opaque_path = true;
          url.query = base->query;
          start_fragment();
        } else if (base->scheme != "file") {
          state = State::Relative;
          --pointer;
        } else {
          state = State::File;
          --pointer;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        // "//" after a special scheme equal to the base's starts an authority.
        if (c == '/' && remaining().starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::Relative;
          --pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::Relative:
        // Relative to the base: take its scheme, then as much of the rest as the input leaves.
        set_scheme(base->scheme);
        if (c == '/' || (special && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_base_authority();
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --pointer;
          }
        }
        break;

      case State::RelativeSlash:
        // One slash: a path below the base's authority; two: an authority of our own.
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_base_authority();
          state = State::Path;
          --pointer;
        }
        break;

      case State::SpecialAuthoritySlashes:
        // Special URLs want "//" but do without.
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        // Any number of further slashes and backslashes is skipped.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // Everything so far was credentials; a later "@" makes the earlier one part of them.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            encode_byte(password_token_seen ? url.password : url.username,
                        static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // The authority ends: go back to its start (past the credentials) and read the host.
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          // A port follows the host.
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, special ? HostKind::Domain : HostKind::Opaque);
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // The host ends the authority; special URLs need a non-empty one.
          --pointer;
          if (special && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, special ? HostKind::Domain : HostKind::Opaque);
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          // Inside brackets a ":" belongs to the IPv6 address.
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // Decimal up to 65535; the scheme's default port is not stored.
          if (!buffer.empty()) {
            unsigned port = 0;
            for (char digit : buffer) {
              port = port * 10 + static_cast<unsigned>(digit - '0');
              if (port > 65535) return std::nullopt;
            }
            const auto default_for_scheme = default_port(url.scheme);
            if (default_for_scheme && *default_for_scheme == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        // File URLs always have a host, empty unless named; without slashes they build on a file
        // base.
        set_scheme("file");
        url.host.emplace();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base != nullptr && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            url.query.reset();
            if (!starts_with_windows_drive_letter(
                    input.substr(static_cast<std::size_t>(pointer)))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --pointer;
          }
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileSlash:
        // A second slash starts the host; otherwise the base's host and drive letter carry over.
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base != nullptr && base->scheme == "file") {
            url.host = base->host;
            const std::string_view base_drive = first_path_segment(base->path);
            if (!starts_with_windows_drive_letter(
                    input.substr(static_cast<std::size_t>(pointer))) &&
                is_normalized_windows_drive_letter(base_drive)) {
              url.path += '/';
              url.path += base_drive;
            }
          }
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // NOTE: "file://C:/" names a drive, not a host; the buffer goes on into the path.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host.emplace();
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, HostKind::Domain);
            if (!host) return std::nullopt;
            // "localhost" is the local machine, written as the empty host.
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        // Special URLs always have a path; others only when something follows.
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          // A segment ends: ".." goes up, "." stays, anything else is appended.
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot_segment(buffer)) {
            shorten_path(url);
            if (!slash) url.path += '/';
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url.path += '/';
          } else {
            // NOTE: a file URL's first segment "C|" is written "C:".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path += '/';
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          }
        } else {
          encode_byte(buffer, c, EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space before "?" or "#" is encoded, so that removing the query or fragment later
          // cannot leave a trailing space that a new parse would drop.
          const int next = code_point_at(pointer + 1);
          url.path += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          encode_byte(url.path, c, EncodeSet::C0Control);
        }
        break;

      case State::Query:
        // Up to "#" or the end; special URLs also encode "'".
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          encode_byte(*url.query, c, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) encode_byte(*url.fragment, c, EncodeSet::Fragment);
        break;
    }
    if (pointer >= size) break;
    ++pointer;
  }
  return url;
}

}  // namespace url::detail
