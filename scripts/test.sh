#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, then the threaded
# tests again under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
ctest --test-dir "$root/build" -j "$(nproc)" --output-on-failure --timeout 120
BUILD_TARGET=tsan_tests "$root/scripts/build.sh" build-tsan -DPELORA_TSAN=ON -DPELORA_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$root/build-tsan" -L tsan -j "$(nproc)" --output-on-failure --timeout 300
# Every fuzz target for 20 s on its corpus (label "fuzz"), so a crash found once stays fixed.
BUILD_TARGET=fuzz_targets CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DPELORA_FUZZ=ON \
  -DPELORA_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir "$root/build-fuzz" -L fuzz -j "$(nproc)" --output-on-failure
