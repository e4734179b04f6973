#!/usr/bin/env bash
# Runs every fuzz target at once, each for FUZZ_SECONDS (default 60) on a
# scratch copy of its seed corpus; a crash, leak or failed property in any
# of them stops the run with status 1.
#   fuzz/smoke.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: fuzz/smoke.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# fuzz_one TARGET: one target's run, its log in the scratch directory.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  seeds="$here/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/$name-" "$corpus" >"$scratch/$name.log" 2>&1
}

targets=("$build"/fuzz/fuzz_*)
pids=()
for target in "${targets[@]}"; do
  echo "== $(basename "$target"): ${seconds}s"
  fuzz_one "$target" &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=$(basename "${targets[$i]}")
  if wait "${pids[$i]}"; then
    echo "== $name passed"
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$scratch/$name.log" | tail -n 2
  else
    tail -n 60 "$scratch/$name.log"
    echo "== $name FAILED (artifacts above)"
    status=1
  fi
done
exit $status
