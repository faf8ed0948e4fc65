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
