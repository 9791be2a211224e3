#!/usr/bin/env bash
# Builds and runs every test: unit tests, real-window tests under Xvfb (all with AddressSanitizer
# and UndefinedBehaviorSanitizer), then each fuzz target for a bounded time.
# Environment: BM_FUZZ_SECONDS (default 60) per fuzz target; 0 skips fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
fuzz_seconds=${BM_FUZZ_SECONDS:-60}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBM_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=suppressions=$PWD/scripts/ubsan.supp:print_stacktrace=1:halt_on_error=1

ctest --test-dir build/test -L unit --output-on-failure -j "$jobs"
# Real windows share one X server; they run one program at a time so that focus is theirs.
xvfb-run -a -s "-screen 0 1920x1200x24" \
  ctest --test-dir build/test -L gui --output-on-failure --no-tests=ignore -j 1

if [[ "$fuzz_seconds" != "0" ]]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBM_FUZZ=ON -DBM_BUILD_TESTS=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  for target in $(find build/fuzz -type f -name '*_fuzz' -perm -u+x | sort); do
    name=$(basename "$target")
    seeds=$(find . -path ./build -prune -o -type d -name "${name}_seeds" -print | head -n 1)
    corpus=$(mktemp -d)
    echo "fuzzing $name for ${fuzz_seconds}s"
    "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" ${seeds:+"$seeds"} 2>&1 | tail -n 12
    rm -rf "$corpus"
  done
fi
echo "all tests passed"
