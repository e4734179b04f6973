#!/bin/sh
# Prints each test that the last ctest run in BUILD_DIR skipped, with the
# reason it gave: ctest itself only names them. Reads the JUnit report that
# `ctest --output-junit ctest.xml` leaves in BUILD_DIR.
#   scripts/skipped-tests.sh BUILD_DIR
report=${1:?usage: scripts/skipped-tests.sh BUILD_DIR}/ctest.xml
[ -f "$report" ] || exit 0
awk '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); return s
  }
  /<testcase / {
    skipped = ($0 ~ /status="notrun"/ || $0 ~ /status="disabled"/)
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    if (skipped) { printf "skipped: %s\n", unescape(name); count++ }
    next
  }
  skipped && /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
  skipped && out {
    end = sub(/<\/system-out>.*/, "")
    # GoogleTest boilerplate says nothing about why.
    if ($0 !~ /^\[|^Running main\(\)|^Note: Google Test filter|^[ \t]*$|: Skipped$/)
      printf "    %s\n", unescape($0)
    if (end) out = 0
  }
  END { if (count) printf "%d test(s) skipped, for the reasons above.\n", count }
' "$report"
