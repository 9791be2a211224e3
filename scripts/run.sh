#!/usr/bin/env bash
# Builds the program (release) and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBM_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target brindlemoor
exec build/release/shell/brindlemoor "$@"
