#pragma once

// The resolved grant: which pages may call which commands, as the application hands it to the
// framework. Plain values, built once at start-up and only read afterwards; reading from several
// threads is safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/acl/glob_pattern.h"

namespace fw::acl {

// Which pages a grant covers: local ones (served by the framework from the application's own
// assets under its own origin) or remote ones whose address matches a URL pattern.
class PageContext {
 public:
  static PageContext local() { return PageContext(std::nullopt); }
  static PageContext remote(GlobPattern url_pattern) { return PageContext(std::move(url_pattern)); }

  bool is_local() const { return !url_pattern_; }
  // The address pattern of a remote context; nothing for a local one.
  const std::optional<GlobPattern>& url_pattern() const { return url_pattern_; }

 private:
  explicit PageContext(std::optional<GlobPattern> url_pattern)
      : url_pattern_(std::move(url_pattern)) {}

  std::optional<GlobPattern> url_pattern_;
};

// One grant of one command key.
struct GrantEntry {
  PageContext context = PageContext::local();
  // Matched against the label of the window that holds the requesting web view.
  std::vector<GlobPattern> window_patterns;
  // Matched against the requesting web view's own label.
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope;  // key into ResolvedAccess::command_scopes
};

// Scope values that travel with a grant to the command's handler.
struct ScopeData {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ResolvedAccess {
  // Command key to its grants (never an empty list); keys ordered byte by byte.
  std::map<std::string, std::vector<GrantEntry>> allowed;
  // Command key to denials: one whose context fits the request's origin refuses the request,
  // whatever the labels and whatever `allowed` holds.
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, ScopeData> command_scopes;
  // Command key to scope data that applies to every grant of the command.
  std::map<std::string, ScopeData> global_scopes;
  // Whether the application declared permissions for its own commands; while it has not, its
  // commands from local pages reach its handler unchecked.
  bool has_app_manifest = false;
};

}  // namespace fw::acl
