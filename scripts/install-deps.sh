#!/usr/bin/env bash
# Installs the Debian 12 packages that the build needs, only when some are missing.
# Usage: scripts/install-deps.sh run|package|test
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libbrotli-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libidn2-dev
  libunistring-dev
)
# What the engine runs its web processes in (its sandbox) when the program runs.
runtime_packages=(bubblewrap xdg-dbus-proxy)
# The Debian package: dpkg-shlibdeps finds the run-time dependencies, appstreamcli checks the
# software-centre metainfo.
package_packages=(dpkg-dev file appstream)
test_packages=(
  "${package_packages[@]}" "${runtime_packages[@]}" binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libx11-dev libxtst-dev minisign openssl python3 dbus-daemon
  clang libclang-rt-14-dev
)

wanted=("${build_packages[@]}")
case "${1:-run}" in
  run) wanted+=("${runtime_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${test_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
