#!/usr/bin/env bash
# Builds the Debian package of the program: a Release build of the program alone, configured to
# install under /usr and to hold no path of the build machine, packed by CPack in build/package/.
# Prints the package's path last.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBM_BUILD_TESTS=OFF \
  -DBM_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/package -j "$(nproc)" --target package >/dev/null
version=$(sed -n 's/^project(brindlemoor VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
echo "$PWD/build/package/brindlemoor-desktop_${version}_$(dpkg --print-architecture).deb"
