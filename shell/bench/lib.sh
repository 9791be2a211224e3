# shellcheck shell=bash disable=SC2034
# The pieces that the program benchmarks beside this file share: the build, their own Xvfb, one
# program run in fresh folders, process memory, and the table of results. Sourced, not run.
#
# The window of a program under a bare Xvfb (no window manager) sits at the screen's top left:
# the menu bar takes the first 25 or so rows, then the client area of 1280 × 840 follows.
# Points on the screen that the benchmarks watch:
rail_point=(30 800)  # low in the rail, below its buttons
site_point=(700 500) # in the middle of the instance web view
rail_colour=17191c   # the rail page's background
form_colour=1d2125   # the address form's panel, over the whole window when there are no instances

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/release
program=$build/shell/brindlemoor
probe=$build/bench/xprobe
settle=${BM_BENCH_SETTLE:-5}

# Builds the program (Release, as scripts/run.sh does) and the screen probe.
build_all() {
  "$root/scripts/install-deps.sh" test
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBM_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j 3 --target brindlemoor >/dev/null
  mkdir -p "$build/bench"
  cc -O2 -Wall -Wextra -Werror -o "$probe" "$root/shell/bench/xprobe.c" -lX11 -lXtst
}

# Builds what the side-by-side benchmarks run beside the program: the bare window and the window
# watcher.
build_bench_tools() {
  # shellcheck disable=SC2046 # pkg-config's flags, one a word
  cc -O2 -Wall -Wextra -Werror -o "$build/bench/bare_window" "$root/shell/bench/bare_window.c" \
    $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
  cc -O2 -Wall -Wextra -Werror -o "$build/bench/xwindow" "$root/shell/bench/xwindow.c" -lX11
}

# Runs the command in a network namespace with only loopback where the system allows one (as
# root), else as it is.
in_loopback_namespace() {
  if unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
  fi
  exec "$@"
}

# Runs the calling script again under an Xvfb of its own, so that nothing else is on the screen.
own_screen() {
  if [[ -z "${BM_BENCH_SCREEN:-}" ]]; then
    BM_BENCH_SCREEN=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
  fi
  scratch=$(mktemp -d)
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  pid=
  trap 'stop_program; rm -rf "$scratch"' EXIT
}

# Starts the program with the store text $1 (none when empty) in fresh configuration and XDG
# folders; sets $pid and $start_us (microseconds since the epoch, taken just before the start).
# The update endpoint points at a closed loopback port: a benchmark never leaves the machine.
start_program() {
  local home
  home=$(mktemp -d "$scratch/run.XXXXXX")
  mkdir "$home/config"
  if [[ -n "$1" ]]; then printf '%s\n' "$1" >"$home/config/instances.json"; fi
  start_us=${EPOCHREALTIME/./}
  XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/xdg-config \
    BRINDLEMOOR_CONFIG_DIR=$home/config BRINDLEMOOR_UPDATE_URL=http://127.0.0.1:9/latest.json \
    "$program" >"$home/log" 2>&1 &
  pid=$!
}

# One run that is not recorded, so that the first recorded one finds the files in the page cache.
warm_up() {
  start_program ""
  "$probe" -t 30000 "${rail_point[@]}" "$rail_colour,$form_colour" >/dev/null || true
  stop_program
}

# The process $1 and all its descendants (the engine's web and network processes), one a line.
process_tree() {
  local p
  for p in "$@"; do
    echo "$p"
    # shellcheck disable=SC2046 # one process id a word
    process_tree $(cat /proc/"$p"/task/*/children 2>/dev/null)
  done
}

# Ends the program and waits until its engine processes have gone too.
stop_program() {
  [[ -n "$pid" ]] || return 0
  local tree
  tree=$(process_tree "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    local alive=0 p
    for p in $tree; do [[ -d /proc/$p ]] && alive=1; done
    ((alive)) || break
    sleep 0.05
  done
  pid=
}

# Waits until the screen point $1 $2 shows one of the colours $3 (counting from $start_us, or
# from a key combination $4 typed there) and records the milliseconds under the measure $5.
# A time-out records a failed run of that measure instead.
time_until() {
  local ms
  if [[ -n "$4" ]]; then
    ms=$("$probe" -t 30000 -k "$4" "$1" "$2" "$3") || { record_failure "$5"; return 1; }
  else
    ms=$("$probe" -t 30000 -s "$start_us" "$1" "$2" "$3") || { record_failure "$5"; return 1; }
  fi
  record "$5" "$ms"
}

# Records the memory of the running program after it has settled: the Pss summed over its
# processes. Pss shares a library's pages among all processes that map it, so engine processes of
# other programs on the machine lower it: their count is recorded beside it. With $1 "peak", also
# the highest resident size of the main process so far.
record_memory() {
  local label=$2 tree files=() p
  sleep "$settle"
  tree=$(process_tree "$pid")
  for p in $tree; do files+=("/proc/$p/smaps_rollup"); done
  record "$label: Pss of all processes, MiB" \
    "$(awk '/^Pss:/ {kib += $2} END {printf "%.1f", kib / 1024}' "${files[@]}")"
  record "$label: processes" "$(wc -w <<<"$tree")"
  record "$label: engine processes of other programs" \
    "$(($(pgrep -c '^WebKit(Web|Network)' || true) - $(wc -w <<<"$tree") + 1))"
  if [[ "$1" == peak ]]; then
    record "$label: peak RSS of the main process, MiB" \
      "$(awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' /proc/"$pid"/status)"
  fi
}

record() { printf '%s\t%s\n' "$1" "$2" >>"$scratch/results"; }
record_failure() {
  printf '%s\t-\n' "$1" >>"$scratch/results"
  echo "time-out: $1" >&2
}

# Prints one row per measure, in the order first recorded: runs, median, minimum, maximum, and
# the runs that timed out.
report() {
  echo "load average (1, 5, 15 min) before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -F'\t' '
    !($1 in n) { order[++measures] = $1; n[$1] = 0; failed[$1] = 0 }
    $2 == "-" { failed[$1]++; next }
    { v[$1, ++n[$1]] = $2 }
    END {
      printf "%-66s %4s %8s %8s %8s %6s\n", "measure", "runs", "median", "min", "max", "failed"
      for (m = 1; m <= measures; m++) {
        name = order[m]; k = n[name]
        for (i = 1; i <= k; i++) a[i] = v[name, i] + 0
        for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
          t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
        }
        median = k == 0 ? 0 : (k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2)
        printf "%-66s %4d %8.1f %8.1f %8.1f %6d\n", name, k, median, a[1], a[k], failed[name]
      }
    }' "$scratch/results"
}
