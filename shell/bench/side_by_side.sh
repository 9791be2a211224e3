#!/usr/bin/env bash
# The program side by side with a bare window of two web views, in one run (side_by_side.py says
# what is measured): start to the active instance's site loaded, memory with one instance, and the
# ratios of both to the bare window's. Builds the program in Release and the bare window, then runs
# the contenders in turns under an Xvfb and a session bus of their own, in a network namespace with
# only loopback where the system allows one (as root).
# Usage: shell/bench/side_by_side.sh [runs] [idle seconds] [--unsandboxed]   (defaults 7 and 10)
set -euo pipefail
# shellcheck source=shell/bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
idle=${2:-10}
extra=("${@:3}")

build_all
build_bench_tools

command=(python3 "$root/shell/bench/side_by_side.py" "$program" "$build/bench/bare_window" "$build/bench/xwindow"
  --runs "$runs" --idle "$idle" --results "$build/bench/side-by-side/$(date +%Y%m%d-%H%M%S)"
  "${extra[@]}")
in_loopback_namespace "${command[@]}"
