#!/usr/bin/env bash
# Memory while an update package is downloaded: the program's highest resident size before, after
# a package just under the 512 MiB limit (written to its file while it arrives, then its
# signature checked over the file), and after a package over the limit (refused while it arrives).
# Usage: platform/updater/bench/download_memory.sh
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBM_BUILD_TESTS=OFF \
  -DBM_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 4 --target updater_download_memory >/dev/null

work=$(mktemp -d)
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

under=$((511 * 1024 * 1024))
over=$((600 * 1024 * 1024))
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
mkdir "$work/docroot"
# The bytes the server generates for /bytes/N, signed with a throwaway key.
python3 -c "import sys; sys.stdout.buffer.write(b'\x7f' * $under)" >"$work/package"
minisign -G -W -p "$work/sign.pub" -s "$work/sign.key" >/dev/null
minisign -S -s "$work/sign.key" -m "$work/package" -x "$work/package.minisig" >/dev/null
rm "$work/package"
pubkey=$(base64 -w0 <"$work/sign.pub")
signature=$(base64 -w0 <"$work/package.minisig")

coproc SERVER { exec python3 platform/updater/tests/https_server.py "$work/cert.pem" \
  "$work/key.pem" "$work/docroot" "$work/log"; }
server=$SERVER_PID
read -r port <&"${SERVER[0]}"

"$build/platform/updater/updater_download_memory" "https://127.0.0.1:$port" "$work/cert.pem" \
  "$pubkey" "$signature" "$under" "$over" "$work/updates"
