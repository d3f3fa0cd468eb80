#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) in their own build folder, never the normal one.
#   bash scripts/fuzz.sh TARGET SECONDS     one target (see fuzz/README.md)
#   bash scripts/fuzz.sh all SECONDS        every target, one after another
# Exits non-zero when a target crashes, leaks, times out or trips a sanitizer;
# the failing input is left in $ZD_FUZZ_DIR/findings/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(plist_xml plist_binary plist_openstep native_file native_package rtf svg url dot pdf visio_vdx visio_cfb visio_vsdx visio_helper visio_metafile objc eomodel nib diagram outliner xml_document library_json psd)

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: bash scripts/fuzz.sh TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
fi
want=$1 seconds=$2
if [ "$want" = all ]; then
  run=("${targets[@]}")
elif [[ " ${targets[*]} " == *" $want "* ]]; then
  run=("$want")
else
  echo "fuzz.sh: unknown target '$want' (targets: ${targets[*]})" >&2
  exit 2
fi

# The build's own packages, then clang and its fuzzer runtime.
bash "$root/scripts/deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${ZD_FUZZ_BUILD_DIR:-$root/build-fuzz}
work=${ZD_FUZZ_DIR:-$build/run}
max_len=${ZD_FUZZ_MAX_LEN:-65536}
timeout=${ZD_FUZZ_TIMEOUT:-10}   # seconds per input
jobs=${ZD_JOBS:-$(nproc)}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz_seeds "${run[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:fast_unwind_on_malloc=0:intercept_tls_get_addr=0}

# Seeds are made fresh by the writers; the corpus grows across runs.
rm -rf "$work/seeds"
"$build/fuzz_seeds" "$work/seeds"

status=0
for t in "${run[@]}"; do
  corpus=$work/corpus/$t findings=$work/findings/$t
  mkdir -p "$corpus" "$findings"
  [ -d "$work/seeds/$t" ] && cp -n "$work/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  # Graphs written by other programs seed the DOT reader (read from the shared fixtures).
  if [ "$t" = dot ] && [ -d "$root/../shared/fixtures/dot" ]; then cp -n "$root/../shared/fixtures/dot"/*.gv "$corpus"/ 2>/dev/null || true; fi
  echo "== fuzz $t for ${seconds}s (corpus $corpus)"
  if ! "$build/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
        -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
        >"$work/$t.log" 2>&1; then
    echo "!! $t failed; log $work/$t.log, input in $findings/" >&2
    tail -n 60 "$work/$t.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" || true
  fi
done
exit $status
