#!/usr/bin/env bash
# Builds and runs every test: unit tests, real-window tests under Xvfb (all with AddressSanitizer
# and UndefinedBehaviorSanitizer), the Debian package's check, the hardening of its Release build,
# then each fuzz target for a bounded time.
# Environment: BM_FUZZ_SECONDS (default 60) per fuzz target, as many targets at once as there are
# cores; 0 skips fuzzing.
#
# Each stage is a function below, run through `stage`, which prints its wall-clock and CPU time;
# add a stage by writing its function and naming it in the list at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${BM_FUZZ_SECONDS:-60}

# stage <name> <command…>: runs the command and reports how long it took.
stage() {
  local name=$1
  shift
  echo "== $name"
  local TIMEFORMAT="== $name: %0R s wall, %0U s user + %0S s system CPU"
  time "$@"
}

install_deps() {
  scripts/install-deps.sh test
}

build_tests() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBM_SANITIZE=ON >/dev/null
  cmake --build build/test -j "$jobs"
}

sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=suppressions=$PWD/scripts/ubsan.supp:print_stacktrace=1:halt_on_error=1
}

unit_tests() {
  ctest --test-dir build/test -L unit --output-on-failure -j "$jobs"
}

window_tests() {
  # Real windows share one X server; they run one program at a time so that focus is theirs.
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir build/test -L gui --output-on-failure --no-tests=ignore -j 1
}

# The Debian package, from a Release build of the program alone, installed into a scratch root
# and checked.
debian_package() {
  local deb
  deb=$(scripts/package.sh | tail -n 1)
  shell/packaging/package_test.sh "$deb"
}

# The hardening of the Release build that the package holds, checked as Debian's hardening-check
# does: its program, and its web-process extension, whose few C library calls copy lengths known
# only at run time, which no compiler can fortify.
hardening() {
  scripts/hardening_check.sh build/package/shell/brindlemoor
  scripts/hardening_check.sh --nofortify build/package/web-process/libfw-web-process.so
}

build_fuzz_targets() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBM_FUZZ=ON -DBM_BUILD_TESTS=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
}

# fuzz_one <target> <seconds>: one target from its seed folder (<name>_seeds beside its source)
# and a fresh corpus; prints the end of its report.
fuzz_one() {
  local target=$1 seconds=$2
  local name seeds corpus log status=0
  name=$(basename "$target")
  seeds=$(find . -path ./build -prune -o -type d -name "${name}_seeds" -print | head -n 1)
  corpus=$(mktemp -d)
  log=$(mktemp)
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1 || status=$?
  # One write, so that the reports of targets that end together do not mix.
  printf -- '-- %s (%s s)\n%s\n' "$name" "$seconds" "$(tail -n 12 "$log")"
  rm -rf "$corpus" "$log"
  return "$status"
}

fuzz() {
  export -f fuzz_one
  find build/fuzz -type f -name '*_fuzz' -perm -u+x | sort |
    xargs -r -P "$jobs" -I '{}' bash -c 'fuzz_one "$1" "$2"' _ '{}' "$fuzz_seconds"
}

stage "dependencies" install_deps
stage "sanitized build" build_tests
sanitizer_options
stage "unit tests" unit_tests
stage "window tests" window_tests
stage "Debian package" debian_package
stage "hardening" hardening
if [[ "$fuzz_seconds" != "0" ]]; then
  stage "fuzz build" build_fuzz_targets
  stage "fuzzing" fuzz
fi
echo "all tests passed"
