#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels: after Select All, Duplicate and its Undo, the Undo of a mouse
# drag of everything, and Delete and its Undo, each from the key's XTest event
# to the canvas's first change and to its last. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_commands.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_PERF=PREFIX: perf record (dwarf call graphs) of the program over each measured
#    key into PREFIX-<name>.data; ZD_PROBE_ONLY=duplicate: Duplicate and its Undo alone)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-3}
app=${ZD_APP:-$root/build/app/ZorvDravel}
writer=${ZD_WRITER:-$root/build/bench/write_bench_document}
for f in "$app" "$writer"; do
  [ -x "$f" ] || { echo "pixel_probe_commands: $f is not built" >&2; exit 2; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{home,config,data,cache,state,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"

if [ -n "${ZD_PROBE_DISPLAY:-}" ]; then
  Xvfb ":$ZD_PROBE_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$ZD_PROBE_DISPLAY"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
else
  exec 3>"$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$scratch/displayfd" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -1 "$scratch/displayfd")"
fi
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

doc="$scratch/Large.dravel"
"$writer" "$doc" "$blocks"
echo "drawing: $((blocks * 10000)) graphics, $(du -h "$doc" | cut -f1)"

probe="/usr/bin/python3 $root/bench/pixel_probe.py"
# As bench/pixel_probe.sh: a rectangle in the middle of the canvas that holds
# graphics from the first paint on; the drag starts on a shape inside it.
rect=760,420,400,240
drag=${ZD_PROBE_DRAG:-859,499,60,40}
out=$($probe launch --rect "$rect" -- "$app" "$doc")
echo "$out" | grep -v '^pid '
pid=$(echo "$out" | sed -n 's/^pid //p')
pids+=("$pid")
win=$(xdotool search --sync --onlyvisible --name 'Large' | head -1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
sleep 1

# measure NAME PROBE-ARGS...: one probe run, under perf when asked.
measure() {
  local name=$1
  echo "-- $name"
  shift
  if [ -n "${ZD_PROBE_PERF:-}" ]; then
    perf record --call-graph dwarf,32768 -F 400 -o "$ZD_PROBE_PERF-$name.data" -p "$pid" >/dev/null 2>&1 &
    local pp=$!
    sleep 0.3
    $probe keys --rect "$rect" --repeat 1 "$@"
    kill -INT "$pp"
    wait "$pp" || true
  else
    $probe keys --rect "$rect" --repeat 1 "$@"
  fi
}

for _ in $(seq "$repeat"); do
  # Duplicate of everything, then its undo (which leaves the drawing as it was).
  measure duplicate --before ctrl+a --pause 1 ctrl+d
  measure duplicate-undo --pause 1 ctrl+z
  [ "${ZD_PROBE_ONLY:-}" = duplicate ] && continue
  # A drag of everything by (60, 40) pixels, then its undo.
  measure drag-undo --before ctrl+a --drag "$drag" --pause 3 ctrl+z
  # Delete of everything, then its undo.
  measure delete --before ctrl+a --pause 1 Delete
  measure delete-undo --pause 1 ctrl+z
done 2>&1 | grep -v 'settled: no change seen'
echo "cpu of the program: $(ps -o times= -p "$pid") s"
import -window root "$scratch/last.png" 2>/dev/null && cp "$scratch/last.png" "${ZD_PROBE_SHOT:-/tmp/pixel_probe_commands_last.png}"
