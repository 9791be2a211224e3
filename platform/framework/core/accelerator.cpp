// Accelerator texts in the "CmdOrCtrl+R" syntax.

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/base/text.h"
#include "platform/framework/menu.h"

namespace fw {
namespace {

// Accepts "F" or "f" followed by one or two digits with no leading zero, naming 1 to 24. "F5" and
// "f12" pass, while "F", "F0", "F05" and "F25" fail. The digit check runs before std::stoi, so
// stoi only ever sees digits.
bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || (key[0] != 'F' && key[0] != 'f')) return false;
  std::string_view digits = key.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (digits[0] == '0') return false;
  int number = std::stoi(std::string(digits));
  return number >= 1 && number <= 24;
}

// Compared after lowering the case, so "PageUp" and "ESC" match. These are the key names the
// syntax knows besides single characters and function keys.
bool is_named_key(std::string_view key) {
  static constexpr std::array<std::string_view, 20> kNames = {
      "space",  "tab",    "enter", "return", "escape", "esc",      "backspace",
      "delete", "insert", "home",  "end",    "pageup", "pagedown", "up",
      "down",   "left",   "right", "plus",   "minus",  "comma"};
  std::string name = base::ascii_lowered(key);
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// A single character is a key when it is a letter, a digit or one of the listed punctuation marks.
// Longer texts must be a function key or a named key.
bool is_key(std::string_view key) {
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (std::isalnum(c)) return true;
    constexpr std::string_view kPunctuation = "[]-=,./;'`\\";
    return kPunctuation.find(key[0]) != std::string_view::npos;
  }
  return is_function_key(key) || is_named_key(key);
}

// Every parse failure becomes an InvalidMenu error that quotes the whole text and then the reason.
Error invalid(std::string_view text, std::string_view why) {
  return Error{ErrorKind::InvalidMenu,
               "invalid accelerator \"" + std::string(text) + "\": " + std::string(why)};
}

}  // namespace

// Example: "CmdOrCtrl+Shift+R" splits into "CmdOrCtrl", "Shift" and "R", which sets ctrl and shift
// with key "R". "Ctrl++" splits into "Ctrl", "" and "" and fails with "empty part", so the plus
// key must be written "Plus".
Result<Accelerator> parse_accelerator(std::string_view text) {
  // 1. Split at "+"; every part but the last is a modifier.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t plus = text.find('+'); plus != std::string_view::npos;
       plus = text.find('+', start)) {
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  parts.push_back(text.substr(start));

  Accelerator accelerator;
  accelerator.text = std::string(text);
  // Modifiers compare case-insensitively and may repeat; "ctrl+Ctrl+A" just sets ctrl once.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string modifier = base::ascii_lowered(parts[i]);
    if (modifier == "cmdorctrl" || modifier == "ctrl" || modifier == "control") {
      accelerator.ctrl = true;  // the Command key of other desktops is Ctrl here
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "alt") {
      accelerator.alt = true;
    } else if (modifier == "super") {
      accelerator.super = true;
    } else if (modifier.empty()) {
      return base::unexpected(invalid(text, "empty part"));
    } else {
      return base::unexpected(invalid(text, "unknown modifier " + std::string(parts[i])));
    }
  }
  // 2. The last part is the one key.
  std::string_view key = parts.back();
  // "Ctrl+" ends in an empty part and fails here. A text with no "+" is a single key with no
  // modifiers.
  if (key.empty()) return base::unexpected(invalid(text, "no key"));
  if (!is_key(key)) return base::unexpected(invalid(text, "unknown key " + std::string(key)));
  // The key keeps the spelling and case it was written with; "esc" stays "esc".
  accelerator.key = std::string(key);
  return accelerator;
}

}  // namespace fw
