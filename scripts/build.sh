#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${BUILD_TARGET:-}" ]; then
  cmake --build "$root/$dir" -j "$(nproc)" --target "$BUILD_TARGET"
else
  cmake --build "$root/$dir" -j "$(nproc)"
fi
