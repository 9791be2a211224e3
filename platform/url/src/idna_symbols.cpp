#include "platform/url/src/idna_symbols.h"

#include <array>
#include <cstdlib>

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>

namespace url::detail {
namespace {

bool is_nfkc_stable(char32_t code_point) {
  const auto c = static_cast<std::uint32_t>(code_point);
  std::array<std::uint32_t, 32> buffer{};
  std::size_t length = buffer.size();
  std::uint32_t* result = u32_normalize(UNINORM_NFKC, &c, 1, buffer.data(), &length);
  if (result == nullptr) return false;
  const bool stable = length == 1 && result[0] == c;
  if (result != buffer.data()) std::free(result);
  return stable;
}

}  // namespace

bool is_valid_symbol(char32_t c) {
  if (c < 0x80) return false;
  if (!uc_is_general_category(c, UC_CATEGORY_S) && !uc_is_general_category(c, UC_CATEGORY_P)) {
    return false;
  }
  // Disallowed by UTS #46 although symbols.
  if (c == 0xFFFC || c == 0xFFFD || (c >= 0x2FF0 && c <= 0x2FFB)) return false;
  return uc_tolower(c) == c && is_nfkc_stable(c);
}

bool is_standalone_symbol(std::u32string_view label, std::size_t at) {
  if (!is_valid_symbol(label[at])) return false;
  for (std::size_t i = at + 1; i < label.size() && uc_is_general_category(label[i], UC_CATEGORY_M);
       ++i) {
    if (uc_composition(label[at], label[i]) != 0) return false;
  }
  return true;
}

}  // namespace url::detail
