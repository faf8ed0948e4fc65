#!/usr/bin/env bash
# Builds the fuzz targets (PELORA_FUZZ=ON, clang) into build-fuzz and runs each for SECONDS
# (default 600), at most JOBS at once (default 4), each on a copy of its seed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# A finding's input is saved under build-fuzz/findings/TARGET/ and named in the output; the
# script then exits non-zero. Each target's last statistics (executions per second, edges) are
# printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
jobs=${JOBS:-4}
tree="$root/build-fuzz"
BUILD_TARGET=fuzz_targets CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DPELORA_FUZZ=ON \
  -DPELORA_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi

run_one() {
  local name=$1 work="$tree/runs/$1" findings="$tree/findings/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$findings"
  cp -r "$root/tests/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  local status=0
  "$tree/tests/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=2 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work/corpus" >"$work/log" 2>&1 ||
    status=$?
  local stats
  stats=$(grep -E "^#[0-9]+" "$work/log" | tail -n 1 || true)
  local rate
  rate=$(grep -E "stat::average_exec_per_sec" "$work/log" | awk '{print $2}' || true)
  if ((status != 0)); then
    echo "$name: FINDING (status $status), saved: $(grep -oE 'Test unit written to .*' "$work/log" | sed 's/Test unit written to //')"
    grep -E "^==[0-9]+==ERROR|^SUMMARY" "$work/log" | head -n 3
    return 1
  fi
  echo "$name: ${seconds}s, ${rate:-?} exec/s, last: $stats"
}
export -f run_one
export tree root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
