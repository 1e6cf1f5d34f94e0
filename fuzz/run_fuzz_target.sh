#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: from its seed corpus in the tree,
# adding what it finds to a working corpus in the build folder (the tree's
# corpus stays as committed). A crash ends the run with a non-zero status and
# leaves the input in the artifact folder, named after the target.
#   run_fuzz_target.sh TARGET SEED_CORPUS WORK_CORPUS ARTIFACT_DIR SECONDS
set -euo pipefail
target=$1 seeds=$2 work=$3 artifacts=$4 seconds=$5
mkdir -p "$work" "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
name=$(basename "$target")
log="$work.log"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -use_value_profile=1 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/$name-" "$work" "$seeds" >"$log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 150 "$log"
  echo "fuzz target $name failed (status $status); its input is in $artifacts/:" >&2
  ls -l "$artifacts" >&2
else
  grep -E '^(Done|stat::|#[0-9]+.*DONE)' "$log" || tail -n 20 "$log"
fi
exit "$status"
