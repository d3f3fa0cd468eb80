#!/usr/bin/env bash
# Configures (once) and builds the tree; other arguments go to cmake --build.
#   bash scripts/build.sh                         GCC, in build/
#   CC=clang CXX=clang++ bash scripts/build.sh    clang, in build-clang/
#   bash scripts/build.sh --sanitize              AddressSanitizer and
#                                                 UndefinedBehaviorSanitizer, in build-asan/
# $ZD_BUILD_DIR names another folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build-dir.sh"
sanitize=0
if [ "${1:-}" = --sanitize ]; then
  sanitize=1
  shift
fi
build=$(zd_build_dir "$root" "$sanitize")
if [ ! -f "$build/build.ninja" ]; then
  if [ "$sanitize" = 1 ]; then
    # -O1 and line tables: readable reports, and a build about as quick as the normal one.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_SANITIZE=ON \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
fi
jobs=${ZD_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" "$@"
