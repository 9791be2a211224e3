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
# The Debian package: dpkg-shlibdeps finds the run-time dependencies; appstreamcli, lintian and
# desktop-file-validate check the software-centre metainfo, the package and its desktop entry.
package_packages=(dpkg-dev file appstream lintian desktop-file-utils)
test_packages=(
  "${package_packages[@]}" "${runtime_packages[@]}" binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libx11-dev libxtst-dev minisign openssl python3 dbus-daemon dbus-bin
  clang libclang-rt-14-dev
  locales
)
# Window tests that run the program in German need the system's German locale.
test_locales=(de_DE.UTF-8)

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

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales are enabled in /etc/locale.gen, so that a later locale-gen (an update of the package
# locales) keeps them.
if [[ ${1:-run} == test ]]; then
  generate=false
  for name in "${test_locales[@]}"; do
    # `locale -a` writes "de_DE.utf8" for "de_DE.UTF-8".
    listed=$(sed 's/\.UTF-8$/.utf8/' <<<"$name")
    if ! locale -a | grep -qxF "$listed"; then
      echo "Enabling the locale $name"
      line="$name UTF-8"
      if grep -qE "^# *$name UTF-8\$" /etc/locale.gen; then
        "${sudo_cmd[@]}" sed -i -E "s/^# *($name UTF-8)\$/\1/" /etc/locale.gen
      elif ! grep -qxF "$line" /etc/locale.gen; then
        echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
      fi
      generate=true
    fi
  done
  if $generate; then "${sudo_cmd[@]}" locale-gen >/dev/null; fi
fi
