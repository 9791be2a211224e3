// The Bidi Rule (RFC 5893, section 2).

#include "platform/url/src/bidi_rule.h"

#include <algorithm>

#include <unictype.h>

namespace url::detail {
namespace {

bool one_of(int bidi_class, std::initializer_list<int> classes) {
  return std::find(classes.begin(), classes.end(), bidi_class) != classes.end();
}

bool satisfies_conditions(std::u32string_view label) {
  const int first = uc_bidi_class(label.front());
  // The class of the last character that is not a non-spacing mark.
  int last = UC_BIDI_NSM;
  for (auto it = label.rbegin(); it != label.rend() && last == UC_BIDI_NSM; ++it) {
    last = uc_bidi_class(*it);
  }
  if (first == UC_BIDI_R || first == UC_BIDI_AL) {
    // 2. Right-to-left labels hold only these classes.
    bool has_en = false;
    bool has_an = false;
    for (char32_t c : label) {
      const int k = uc_bidi_class(c);
      if (!one_of(k, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS,
                      UC_BIDI_ET, UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM})) {
        return false;
      }
      has_en = has_en || k == UC_BIDI_EN;
      has_an = has_an || k == UC_BIDI_AN;
    }
    // 3. They end in a strong right-to-left character or a digit.
    if (!one_of(last, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_EN, UC_BIDI_AN})) return false;
    // 4. European and Arabic digits do not mix.
    return !(has_en && has_an);
  }
  if (first == UC_BIDI_L) {
    // 5. Left-to-right labels hold only these classes.
    for (char32_t c : label) {
      if (!one_of(uc_bidi_class(c), {UC_BIDI_L, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET,
                                     UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM})) {
        return false;
      }
    }
    // 6. They end in a strong left-to-right character or a European digit.
    return one_of(last, {UC_BIDI_L, UC_BIDI_EN});
  }
  // 1. Every label starts with a strong character.
  return false;
}

}  // namespace

bool is_right_to_left(char32_t code_point) {
  const int k = uc_bidi_class(code_point);
  return k == UC_BIDI_R || k == UC_BIDI_AL || k == UC_BIDI_AN;
}

bool satisfies_bidi_rule(std::u32string_view label) {
  if (std::none_of(label.begin(), label.end(), is_right_to_left)) return true;
  return satisfies_conditions(label);
}

}  // namespace url::detail
