#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, then the threaded
# tests again under ThreadSanitizer, then every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
# Tests and benchmarks on, whatever scripts/run.sh left in the tree's settings. Line tables
# (-g1), as scripts/run.sh builds: all that a backtrace needs, and a fifth less to compile.
"$root/scripts/build.sh" build -DPELORA_TESTS=ON -DPELORA_BENCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# The two sanitizer trees build at the lowest priority while the main suite runs: many of its
# tests mostly wait and leave the processors idle. Line tables and -O1 are all that their
# reports and the fuzzers need, and compile in two thirds of the time.
sanitizer_flags=(-DPELORA_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
builds_log="$root/build/sanitizer-builds.log"
(
  BUILD_TARGET=tsan_tests nice -n 19 "$root/scripts/build.sh" build-tsan -DPELORA_TSAN=ON \
    "${sanitizer_flags[@]}"
  BUILD_TARGET=fuzz_targets CC=clang CXX=clang++ nice -n 19 "$root/scripts/build.sh" build-fuzz \
    -DPELORA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ "${sanitizer_flags[@]}"
) > "$builds_log" 2>&1 &
builds=$!

# Tests that compute take a slot of the resource "cores", one per processor; the others mostly
# wait, so ctest runs up to four tests per processor (see cmake/test_sharing.cmake).
cores=$(nproc)
jobs=$((4 * cores))
spec="$root/build/cores.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' \
  "$cores" > "$spec"

suite=0
ctest --test-dir "$root/build" -j "$jobs" --resource-spec-file "$spec" --output-on-failure \
  --timeout 120 || suite=$?
# Waited for even when the suite failed, so that nothing is left running.
built=0
wait "$builds" || built=$?
cat "$builds_log"
((suite == 0 && built == 0)) || exit 1

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$root/build-tsan" -L tsan -j "$jobs" --resource-spec-file "$spec" \
  --output-on-failure --timeout 300
# Every fuzz target for 20 s on its corpus (label "fuzz"), so a crash found once stays fixed.
ctest --test-dir "$root/build-fuzz" -L fuzz -j "$jobs" --resource-spec-file "$spec" \
  --output-on-failure
