// Loading and saving a store of 10,000 instances: the whole path through the file system (read,
// parse, repair; write to a temporary file, flush, rename) and the text steps alone.

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"

namespace brindlemoor {
namespace {

constexpr int kInstances = 10000;

// Each id is "i" and 8 hex digits of i times 2654435761, wrapping in unsigned 32-bit arithmetic:
// i=0 gives "i00000000" and i=1 gives "i9e3779b1". Names and addresses carry i, so no two
// instances share a site.
Store big_store() {
  Store store;
  for (int i = 0; i < kInstances; ++i) {
    char id[10];
    std::snprintf(id, sizeof id, "i%08x", static_cast<unsigned>(i * 2654435761u));
    store.instances.push_back({id, "Instanz Nr. " + std::to_string(i) + " \xC3\xBC",
                               "https://site" + std::to_string(i) + ".example/"});
  }
  // The middle instance is the active one: index 5000 of 10,000.
  store.active = store.instances[kInstances / 2].id;
  return store;
}

// A private folder for the run, removed at the end.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bm-store-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder. On failure path_ stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchDir() {
    // The error_code overload keeps the destructor from throwing. A folder that cannot be removed
    // is left behind.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_SaveStore(benchmark::State& state) {
  const Store store = big_store();
  BenchDir dir;
  for (auto _ : state) {
    auto saved = save_store_with(real_file_system(), dir.path(), store);
    if (!saved) state.SkipWithError("save failed");
  }
  // The byte count per iteration is the size of the written text. It is computed after the loop,
  // so it is not timed.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(write_store_text(store).size()));
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

void BM_LoadStore(benchmark::State& state) {
  const Store store = big_store();
  BenchDir dir;
  // The file is written once before the loop, so each iteration measures only the load. A failed
  // save marks the run as an error.
  if (!save_store_with(real_file_system(), dir.path(), store)) state.SkipWithError("save failed");
  for (auto _ : state) {
    Store loaded = load_store_in(dir.path(), real_file_system());
    // A load that returns fewer than kInstances instances marks the run as an error instead of
    // timing a shortened store.
    if (loaded.instances.size() != kInstances) state.SkipWithError("load lost instances");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

void BM_WriteStoreText(benchmark::State& state) {
  const Store store = big_store();
  for (auto _ : state) {
    std::string text = write_store_text(store);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteStoreText)->Unit(benchmark::kMillisecond);

void BM_ReadStoreText(benchmark::State& state) {
  // The text is produced once outside the loop, so only parsing is timed.
  const std::string text = write_store_text(big_store());
  for (auto _ : state) {
    auto store = read_store_text(text);
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadStoreText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindlemoor
