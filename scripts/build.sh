#!/usr/bin/env bash
# Configures (once) and builds the tree in build/ (or $ZD_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZD_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
jobs=${ZD_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" "$@"
