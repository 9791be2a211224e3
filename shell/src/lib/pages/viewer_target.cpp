#include "shell/src/lib/pages/viewer_target.h"

#include <vector>

namespace brindlemoor {

std::optional<std::pair<std::string, std::string>> next_kept_query_pair(
    url::QueryPairReader& reader) {
  while (auto pair = reader.next()) {
    if (pair->first != kViewerMarkerKey) return pair;
  }
  return std::nullopt;
}

std::optional<url::Url> viewer_target(const url::Url& address) {
  // No query reads as the empty one.
  std::string_view query = url::url_query(address).value_or("");
  // Only a marked address is a viewer's: the marker may stand anywhere among the pairs.
  bool marked = false;
  auto reader = url::read_query_pairs(query);
  while (auto pair = reader.next()) {
    if (pair->first == kViewerMarkerKey && pair->second == kViewerMarkerValue) {
      marked = true;
      break;
    }
  }
  if (!marked) return std::nullopt;
  // The pairs to keep: every pair but those with the marker's key, whatever their value.
  std::vector<std::pair<std::string, std::string>> kept;
  auto again = url::read_query_pairs(query);
  while (auto pair = next_kept_query_pair(again)) kept.push_back(std::move(*pair));
  // The address without its query, marker and all.
  url::Url target = url::replace_url_query(address, std::nullopt);
  // Nothing kept: no "?" at all.
  if (kept.empty()) return target;
  // The kept pairs written again in the canonical form.
  auto writer = url::edit_query_pairs(std::move(target));
  for (const auto& [key, value] : kept) url::append_query_pair(writer, key, value);
  return std::move(writer).finish();
}

}  // namespace brindlemoor
