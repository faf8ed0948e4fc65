#!/usr/bin/env bash
# run_target.sh TARGET CORPUS WORKDIR SECONDS: runs one fuzz target for SECONDS on a copy of its
# seed corpus. Fails, naming the saved input, on a crash, a time-out or an out-of-memory.
set -euo pipefail
target=$1 corpus=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
[ -d "$corpus" ] && cp -r "$corpus/." "$work/corpus/"
status=0
"$target" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=2 -print_final_stats=1 \
  -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1 || status=$?
tail -n 12 "$work/log"
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  echo "FINDING in $(basename "$target"):"
  grep -E "^(==[0-9]+==ERROR|SUMMARY|.*Test unit written to)" "$work/log" || true
  ls "$work/findings"
  exit 1
fi
