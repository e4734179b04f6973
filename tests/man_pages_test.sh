#!/bin/sh
# Renders each manual page with every groff warning turned on (and checks it
# with mandoc's linter where mandoc is installed); any warning, or a failed
# render, fails the test.
#
#   man_pages_test.sh PAGE...
# Exits 77 (skipped) when groff is not installed.
command -v groff >/dev/null 2>&1 || { echo "groff not installed"; exit 77; }
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -eq 0 ] && command -v mandoc >/dev/null 2>&1; then
    warnings=$(mandoc -Tlint -Wwarning "$page" 2>&1)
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
