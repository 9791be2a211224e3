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
holds() {  # holds FILE NAME TEXT GREP-ARGUMENT…: yes when grep finds the pattern in TEXT
  local file=$1 name=$2 text=$3
  shift 3
  if grep -q "$@" <<<"$text"; then check "$file" "$name" yes; else check "$file" "$name" no; fi
}

for file in "$@"; do
  header=$(readelf --file-header --wide "$file")
  segments=$(readelf --program-headers --wide "$file")
  dynamic=$(readelf --dynamic --wide "$file")
  # Undefined dynamic symbols, without their versions.
  imported=$(readelf --dyn-syms --wide "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

  if grep -q 'INTERP' <<<"$segments"; then
    holds "$file" "position-independent executable" "$header" -E 'Type: +DYN'
  else
    check "$file" "position-independent executable" n/a "a library"
  fi
  holds "$file" "read-only relocations" "$segments" 'GNU_RELRO'
  holds "$file" "immediate binding" "$dynamic" -E '\(BIND_NOW\)|Flags:.*\bNOW\b|\(FLAGS\).*\bBIND_NOW\b'
  holds "$file" "stack protector" "$imported" -x '__stack_chk_fail'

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
