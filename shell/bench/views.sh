#!/usr/bin/env bash
# Views and the rail page: time from the start to the rail painted with 0 and with 3 instances
# (and to the active instance's site painted), the time of a switch by Ctrl+number to an instance
# whose web view exists already (and, apart, to one whose web view is made then), and the memory
# (Pss of all processes, settled) with 1 and with 3 instances that have each been shown once.
# Each instance is a small site on 127.0.0.1 with a background colour of its own.
# Usage: shell/bench/views.sh [runs]   (default 10; BM_BENCH_SETTLE=seconds, default 5)
set -euo pipefail
# shellcheck source=shell/bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs=${1:-10}
[[ -n "${BM_BENCH_SCREEN:-}" ]] || build_all
own_screen "$@"

colours=(a03c2e 2e4fa0 3c8a2e)
python3 "$root/shell/bench/sites.py" "${colours[@]}" >"$scratch/ports" &
sites=$!
trap 'stop_program; kill "$sites"; rm -rf "$scratch"' EXIT
until [[ -s "$scratch/ports" ]]; do sleep 0.1; done
read -ra ports <"$scratch/ports"

# The store text with the first $1 instances, the first one active.
store() {
  local list=() i
  for ((i = 1; i <= $1; i++)); do
    list+=("{\"id\":\"i0000000$i\",\"name\":\"Instanz $i\",\"address\":\"http://127.0.0.1:${ports[i - 1]}/\"}")
  done
  local IFS=,
  echo "{\"instances\":[${list[*]}],\"active\":\"i00000001\"}"
}

# Types Ctrl+$1 and records the time until instance $1's colour shows, under the measure $2.
switch_to() {
  time_until "${site_point[@]}" "${colours[$1 - 1]}" "ctrl+$1" "$2"
}

warm_up
for _ in $(seq "$runs"); do
  start_program ""
  time_until "${rail_point[@]}" "$rail_colour,$form_colour" "" "0 instances: start to rail painted, ms" || true
  stop_program

  start_program "$(store 1)"
  if time_until "${site_point[@]}" "${colours[0]}" "" "1 instance: start to site painted, ms"; then
    record_memory "" "1 instance shown"
  fi
  stop_program

  start_program "$(store 3)"
  time_until "${rail_point[@]}" "$rail_colour" "" "3 instances: start to rail painted, ms" || true
  if time_until "${site_point[@]}" "${colours[0]}" "" "3 instances: start to active site painted, ms" &&
    switch_to 2 "switch to a new view (site loads), ms" &&
    switch_to 3 "switch to a new view (site loads), ms"; then
    for _ in 1 2 3; do
      for n in 1 2 3; do switch_to "$n" "switch to an existing view, ms" || break 2; done
    done
    record_memory "" "3 instances each shown once"
  fi
  stop_program
done
report
