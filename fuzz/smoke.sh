#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) on a scratch copy of
# its seed corpus; a crash, leak or failed property stops with status 1.
#   fuzz/smoke.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: fuzz/smoke.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in "$build"/fuzz/fuzz_*; do
  name=$(basename "$target")
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  seeds="$here/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$scratch/" "$corpus" >"$scratch/$name.log" 2>&1; then
    tail -n 60 "$scratch/$name.log"
    echo "== $name FAILED (artifacts above)"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$scratch/$name.log" | tail -n 2
  fi
done
exit $status
