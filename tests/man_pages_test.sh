#!/bin/sh
# Renders each manual page with every groff warning turned on, and checks it
# with mandoc's linter (every level, style included); any message, or a
# failed render, fails the test.
#
#   man_pages_test.sh [--require-all] PAGE...
# Exits 77 (skipped) when groff is not installed; without mandoc only groff
# checks. With --require-all a missing groff or mandoc is a failure.
require_all=false
[ "${1-}" = --require-all ] && { require_all=true; shift; }
missing() {
  if $require_all; then echo "FAIL: $1 not installed"; exit 1; fi
  echo "$1 not installed: $2"
}
command -v groff >/dev/null 2>&1 || { missing groff "test skipped"; exit 77; }
use_mandoc=true
command -v mandoc >/dev/null 2>&1 || { missing mandoc "checked with groff only"; use_mandoc=false; }
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -eq 0 ] && [ -z "$warnings" ] && $use_mandoc; then
    warnings=$(mandoc -Tlint "$page" 2>&1)
    rc=$?
  fi
  if [ "$rc" -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL $page (status $rc)"
    printf '%s\n' "$warnings"
    status=1
  else
    echo "ok   $page"
  fi
done
exit $status
