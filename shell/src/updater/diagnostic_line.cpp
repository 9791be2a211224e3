#include "shell/src/updater/diagnostic_line.h"

#include <cstdint>
#include <cstdio>

#include <unictype.h>
#include <unistr.h>

namespace brindlemoor {
namespace {

// Appended in place of the input's bytes whenever a sequence decodes as U+FFFD.
constexpr std::uint8_t kReplacementCharacter[] = {0xEF, 0xBF, 0xBD};

bool is_printable(ucs4_t c) {
  if (c == U' ') return true;
  for (const uc_general_category_t& category :
       {UC_CATEGORY_Cc, UC_CATEGORY_Cf, UC_CATEGORY_Cs, UC_CATEGORY_Co, UC_CATEGORY_Cn,
        UC_CATEGORY_Zl, UC_CATEGORY_Zp, UC_CATEGORY_Zs}) {
    if (uc_is_general_category(c, category)) return false;
  }
  return true;
}

void append_escaped(std::string& out, ucs4_t c, const std::uint8_t* bytes, int length) {
  switch (c) {
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (!is_printable(c)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
    out += hex;
    return;
  }
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    ucs4_t c = 0;
    // u8_mbtouc consumes at least one byte even for an invalid sequence, so the loop always
    // advances; "a\xffb" gives a, U+FFFD, b.
    const int length = u8_mbtouc(&c, bytes + at, text.size() - at);
    // An invalid sequence decodes as U+FFFD; its own bytes must not be copied.
    const auto* own = c == 0xFFFD ? kReplacementCharacter : bytes + at;
    append_escaped(out, c, own, c == 0xFFFD ? 3 : length);
    at += static_cast<std::size_t>(length);
  }
  out += "\"";
  return out;
}

std::string diagnostic_line(std::string_view endpoint, const CheckOutcome& outcome) {
  std::string summary;
  if (!outcome) {
    summary = "Err(" + quoted_text(updater::update_error_text(outcome.error())) + ")";
  } else if (!*outcome) {
    summary = "Ok(None)";
  } else {
    summary = "Ok(Some(" + quoted_text((*outcome)->version) + "))";
  }
  return "Update-Pr\u00fcfung " + std::string(endpoint) + ": " + summary + "\n";
}

void write_diagnostic_line(std::string_view line) {
  // Without a standard error (or with a broken one) the line is simply lost.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
}

}  // namespace brindlemoor
