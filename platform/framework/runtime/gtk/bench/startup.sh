#!/usr/bin/env bash
# Start-up time, whole process, from exec to the first app page painted: a program on our
# framework beside a bare WebKitGTK window loading the same page. Prints the median of 10 runs of
# each. Runs under its own Xvfb unless DISPLAY is set.
# Usage: platform/framework/runtime/gtk/bench/startup.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../../../../.."
runs=${1:-10}
build=build/bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBM_BUILD_TESTS=OFF \
  -DBM_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target framework_gtk_startup_app >/dev/null
cc -O2 -o "$build/bare_webkit" platform/framework/runtime/gtk/bench/bare_webkit.c \
  $(pkg-config --cflags --libs webkit2gtk-4.1)

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data" XDG_CACHE_HOME="$data/cache"

# Median wall time in milliseconds of `runs` runs of the command.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {
    if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'
}

"$build/platform/framework/runtime/gtk/framework_gtk_startup_app" >/dev/null 2>&1  # warm caches
"$build/bare_webkit" >/dev/null 2>&1
echo "framework app, first page painted: $(median_ms "$build/platform/framework/runtime/gtk/framework_gtk_startup_app") ms (median of $runs)"
echo "bare WebKitGTK window, same page:  $(median_ms "$build/bare_webkit") ms (median of $runs)"
