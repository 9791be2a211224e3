#!/usr/bin/env bash
# Program entry: time from the start of the program to the rail page painted with an empty store
# (its background or the address form), then its memory once it has settled: the highest resident
# size of the main process and the Pss summed over it and its engine processes.
# Usage: shell/bench/entry.sh [runs]   (default 10; BM_BENCH_SETTLE=seconds, default 5)
set -euo pipefail
# shellcheck source=shell/bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs=${1:-10}
[[ -n "${BM_BENCH_SCREEN:-}" ]] || build_all
own_screen "$@"

warm_up
for _ in $(seq "$runs"); do
  start_program ""
  if time_until "${rail_point[@]}" "$rail_colour,$form_colour" "" "empty store: start to rail painted, ms"; then
    time_until "${rail_point[@]}" "$form_colour" "" "empty store: start to address form painted, ms" || true
    record_memory peak "empty store, settled"
  fi
  stop_program
done
report
