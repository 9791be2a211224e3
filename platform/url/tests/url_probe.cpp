// url_probe: reads lines of "input" or "input<TAB>base" on standard input and prints one JSON
// object per line: the eleven fields of the parsed URL, or {"failure":true}. A base that does not
// parse makes the line a failure too.

#include <iostream>
#include <optional>
#include <string>

#include "platform/url/tests/url_fields.h"
#include "platform/url/url.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string input = line;
    std::optional<std::string> base_text;
    if (const auto tab = line.find('\t'); tab != std::string::npos) {
      input = line.substr(0, tab);
      base_text = line.substr(tab + 1);
    }
    std::optional<url::Url> base;
    bool failed = false;
    if (base_text) {
      auto parsed_base = url::url_parse(*base_text);
      if (parsed_base) {
        base = *parsed_base;
      } else {
        failed = true;
      }
    }
    nlohmann::ordered_json out = {{"failure", true}};
    if (!failed) {
      const auto result = url::url_parse(input, base ? &*base : nullptr);
      if (result) out = url::testing::url_fields(*result);
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
  return 0;
}
