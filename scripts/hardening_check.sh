#!/usr/bin/env bash
# Checks built ELF files for the hardening that Debian's builds have, as Debian's hardening-check
# does, with readelf alone: a position-independent executable, full RELRO with immediate binding,
# the stack protector, and fortified C library calls. Prints one line per file and check; exits 1
# when any check fails.
# Usage: scripts/hardening_check.sh [--nofortify] FILE…
#   --nofortify  skips the fortify check, for files whose calls the compiler could not fortify
#                (copies whose lengths are known only at run time), as hardening-check's option
set -euo pipefail

fortify=yes
if [[ ${1:-} == --nofortify ]]; then
  fortify=no
  shift
fi

# The C library functions that have fortified ("__name_chk") variants.
fortifiable='^(memcpy|mempcpy|memmove|memset|stpcpy|stpncpy|strcat|strcpy|strncat|strncpy|sprintf|snprintf|vsprintf|vsnprintf|printf|fprintf|vprintf|vfprintf|dprintf|vdprintf|asprintf|vasprintf|obstack_printf|obstack_vprintf|fgets|fgets_unlocked|fgetws|fgetws_unlocked|fread|fread_unlocked|gets|getcwd|getwd|getdomainname|gethostname|getlogin_r|ttyname_r|read|pread|pread64|readlink|readlinkat|recv|recvfrom|realpath|confstr|getgroups|wcpcpy|wcpncpy|wcscat|wcscpy|wcsncat|wcsncpy|wmemcpy|wmempcpy|wmemmove|wmemset|swprintf|vswprintf|wprintf|fwprintf|vwprintf|vfwprintf|mbstowcs|wcstombs|wcrtomb|wctomb|mbsrtowcs|mbsnrtowcs|wcsrtombs|wcsnrtombs|ptsname_r|poll|ppoll|longjmp|explicit_bzero|syslog|vsyslog|fdelt)$'

failures=0
check() {  # check FILE NAME RESULT(yes|no|n/a) DETAIL
  echo "$1: $2: $3${4:+ ($4)}"
  [[ $3 != no ]] || failures=$((failures + 1))
}

for file in "$@"; do
  header=$(readelf --file-header --wide "$file")
  segments=$(readelf --program-headers --wide "$file")
  dynamic=$(readelf --dynamic --wide "$file")
  # Undefined dynamic symbols, without their versions.
  imported=$(readelf --dyn-syms --wide "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

  if grep -q 'INTERP' <<<"$segments"; then
    if grep -qE 'Type: +DYN' <<<"$header"; then
      check "$file" "position-independent executable" yes
    else
      check "$file" "position-independent executable" no
    fi
  else
    check "$file" "position-independent executable" n/a "a library"
  fi

  if grep -q 'GNU_RELRO' <<<"$segments"; then
    check "$file" "read-only relocations" yes
  else
    check "$file" "read-only relocations" no
  fi
  if grep -qE '\(BIND_NOW\)|Flags:.*\bNOW\b|\(FLAGS\).*\bBIND_NOW\b' <<<"$dynamic"; then
    check "$file" "immediate binding" yes
  else
    check "$file" "immediate binding" no
  fi

  if grep -qx '__stack_chk_fail' <<<"$imported"; then
    check "$file" "stack protector" yes
  else
    check "$file" "stack protector" no
  fi

  protected=$(grep -cE '^__.*_chk$' <<<"$imported" || true)
  unprotected=$(grep -cE "$fortifiable" <<<"$imported" || true)
  if [[ $fortify == no ]]; then
    check "$file" "fortified functions" n/a "not checked"
  elif ((protected > 0)); then
    check "$file" "fortified functions" yes "$protected fortified, $unprotected not"
  elif ((unprotected == 0)); then
    check "$file" "fortified functions" n/a "no function that could be fortified"
  else
    check "$file" "fortified functions" no "$unprotected unfortified"
  fi
done

((failures == 0))
