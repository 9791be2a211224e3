#!/usr/bin/env bash
# Installs the built package into a scratch root (dpkg -x) and checks what a user's system gets:
# the control fields and run-time dependencies, exactly the files of expected_files.txt, a package
# on which lintian reports no error and no warning, a valid desktop entry and software-centre
# metainfo file, programs that hold no path of the build machine, a changelog of this version, and
# an installed program that runs with the system's libraries and finds its web-process extension
# (without a display it stops with the start-up message about the display and exit code 101).
# Usage: shell/packaging/package_test.sh path/to/brindlemoor-desktop_VERSION_ARCH.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "package test: $*" >&2
  failures=$((failures + 1))
}

field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -n 's/^project(brindlemoor VERSION \([^ ]*\) .*/\1/p' "$here/../../CMakeLists.txt")
[[ $(field Package) == brindlemoor-desktop ]] || fail "package name: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "version: $(field Version), not $version"
[[ $(field Architecture) == $(dpkg --print-architecture) ]] || fail "architecture: $(field Architecture)"
# What the program links (found by dpkg-shlibdeps), what it loads later (libcurl) and what the
# engine starts for its sandbox.
depends=$(field Depends)
for package in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libsoup-3.0-0 libglib2.0-0 libcurl4 \
  libsodium23 libidn2-0 libbrotli1 bubblewrap xdg-dbus-proxy; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends names no $package: $depends"
done

dpkg -x "$deb" "$root"
if ! diff -u --label expected --label installed "$here/expected_files.txt" \
  <(cd "$root" && find . ! -type d | LC_ALL=C sort); then
  fail "the installed files differ from expected_files.txt"
fi

# libcurl and its libraries come with the first update check, not with every start.
if readelf -d "$root/usr/bin/brindlemoor" | grep -q 'NEEDED.*libcurl'; then
  fail "the program links libcurl, which every start then loads"
fi

# Lintian's errors and warnings fail the package; its overrides carry their reasons in the file.
lintian_status=0
lintian_report=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
((lintian_status == 0)) || fail "lintian ended with $lintian_status: $lintian_report"

desktop_entry=$root/usr/share/applications/brindlemoor.desktop
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate refuses $desktop_entry"
metainfo=$root/usr/share/metainfo/de.brindlemoor.desktop.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null ||
  fail "appstreamcli refuses $metainfo"

# Built anywhere, the programs are the same: neither names the folders it was built in.
source_root=$(cd "$here/../.." && pwd)
for program in "$root/usr/bin/brindlemoor" "$root"/usr/lib/*/brindlemoor/web-process/*.so; do
  if strings -a "$program" | grep -qF "$source_root"; then
    fail "${program#"$root"} holds the build's path $source_root"
  fi
done

[[ $(zcat "$root/usr/share/doc/brindlemoor-desktop/changelog.gz" | head -n 1) == \
  "brindlemoor-desktop ($version) "* ]] || fail "the changelog's latest entry is not $version"

# The installed program, started with no display, in folders of the scratch root.
status=0
output=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root" XDG_CONFIG_HOME="$root/config" \
  XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" \
  "$root/usr/bin/brindlemoor" 2>&1) || status=$?
[[ $status == 101 ]] || fail "the installed program ended with $status: $output"
grep -q "Brindlemoor konnte nicht gestartet werden: .*cannot open the display" <<<"$output" ||
  fail "the installed program did not report its start-up failure at the display: $output"

((failures == 0)) || exit 1
echo "package test passed: $(basename "$deb")"
