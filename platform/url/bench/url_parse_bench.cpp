// Parses every input of the web-platform-tests URL data (with its base where it has one).

#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/url/tests/wpt_data.h"
#include "platform/url/url.h"

namespace {

struct Case {
  std::string input;
  std::optional<url::Url> base;
};

// Reads the conformance data once, outside the timed loop; an entry whose base is not a string, or
// whose base fails to parse, is timed without a base.
std::vector<Case> load_cases() {
  std::vector<Case> cases;
  const auto json = url::testing::read_wpt_data("urltestdata.json");
  // Unreadable data gives an empty list, so the benchmark below skips with an error instead of
  // timing nothing.
  if (!json) return cases;
  for (const auto& entry : *json) {
    Case c{entry["input"].get<std::string>(), std::nullopt};
    if (entry["base"].is_string()) {
      auto base = url::url_parse(entry["base"].get<std::string>());
      if (base) c.base = *base;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

void parse_all_wpt_inputs(benchmark::State& state) {
  const std::vector<Case> cases = load_cases();
  if (cases.empty()) {
    state.SkipWithError("no test data");
    return;
  }
  for (auto _ : state) {
    for (const Case& c : cases) {
      // Inputs that fail to parse count as work too, and DoNotOptimize keeps the unused result
      // from being discarded.
      auto result = url::url_parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(result);
    }
  }
  // With 100 cases and 50 iterations this reports 5000 items; the rate counter divides that same
  // count by the elapsed time.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
  state.counters["urls_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * cases.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(parse_all_wpt_inputs);

}  // namespace
