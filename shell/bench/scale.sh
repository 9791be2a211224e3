#!/usr/bin/env bash
# How the program's cost grows with its instances, beside a bare window holding as many views
# (scale.py says what is measured): memory, processes and switching with 1, 5, 10 and 20 instances,
# each visited once, and the cost of one more instance. Builds the program in Release, the bare
# window and the X tools, then runs both in turns under an Xvfb and a session bus of their own, in
# a network namespace with only loopback where the system allows one (as root).
# Usage: shell/bench/scale.sh [runs] [idle seconds] [--counts 1,5,10,20]   (defaults 3 and 8)
set -euo pipefail
# shellcheck source=shell/bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs=${1:-3}
idle=${2:-8}
extra=("${@:3}")

build_all
build_bench_tools

command=(python3 "$root/shell/bench/scale.py" "$program" "$build/bench/bare_window" "$probe"
  "$build/bench/xwindow" --runs "$runs" --idle "$idle"
  --results "$build/bench/scale/$(date +%Y%m%d-%H%M%S)" "${extra[@]}")
in_loopback_namespace "${command[@]}"
