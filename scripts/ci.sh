#!/usr/bin/env bash
# Runs the CI stages side by side: each is a Makefile goal that builds in a
# directory of its own. Each stage's output goes to build-ci/STAGE.log; the
# summary gives each stage's time, and the log of each stage that failed.
#   scripts/ci.sh STAGE...
set -uo pipefail
logs=${CI_LOGS:-build-ci}
mkdir -p "$logs"
started=$SECONDS
declare -A pid
for stage in "$@"; do
  (
    begin=$SECONDS
    make --no-print-directory "$stage" >"$logs/$stage.log" 2>&1
    status=$?
    echo "$status $((SECONDS - begin))" >"$logs/$stage.result"
    exit $status
  ) &
  pid[$stage]=$!
done

failed=()
for stage in "$@"; do
  wait "${pid[$stage]}"
  read -r status seconds <"$logs/$stage.result"
  if [ "$status" -eq 0 ]; then
    printf 'ok      %-14s %4ds\n' "$stage" "$seconds"
  else
    printf 'FAILED  %-14s %4ds  (%s)\n' "$stage" "$seconds" "$logs/$stage.log"
    failed+=("$stage")
  fi
done
for stage in "${failed[@]}"; do
  echo "===== $stage: last lines of $logs/$stage.log"
  tail -n 80 "$logs/$stage.log"
done
# The skipped tests and the lintian tags are worth reading on success too.
for stage in "$@"; do
  sed -n '/^skipped: /,/test(s) skipped/p; /^[IPW]: korvane-tools/p' "$logs/$stage.log" |
    sed "s/^/[$stage] /"
done
printf 'ci: %d stage(s), %d failed, %ds\n' $# ${#failed[@]} $((SECONDS - started))
[ ${#failed[@]} -eq 0 ]
