#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels: after Select All, Duplicate and its Undo, the Undo of a mouse
# drag of everything, and Delete and its Undo, each from the key's XTest event
# to the canvas's first change and to its last. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_commands.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_PERF=PREFIX: perf record (dwarf call graphs) of the program over each measured
#    key into PREFIX-<name>.data; ZD_PROBE_ONLY=duplicate: Duplicate and its Undo alone;
#    ZD_PROBE_ONLY=drag-duplicate: without Delete and its Undo;
#    ZD_PROBE_ONLY=duplicate-next: a → pressed ZD_PROBE_SOON ms after the Duplicate
#    showed (a list, "100 250 400" unless told), then the undos of both;
#    ZD_PROBE_ONLY=delete: Delete, its Undo and its Redo alone;
#    ZD_PROBE_ONLY=rest: → pressed ZD_PROBE_RESTS seconds after Select All
#    settled ("0.2 0.4 0.6" unless told) and its Undo, then → held 2 s;
#    ZD_PROBE_PERF_HZ: perf's sampling rate, 400 unless told; ZD_PROBE_MARKS=FILE:
#    each measured key's time and its first change's, on the clock perf stamps with;
#    ZD_PROBE_SCALE=S: the program run at a device scale of S, QT_SCALE_FACTOR)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-3}
probe_name=pixel_probe_commands
source "$root/bench/probe_session.sh"

[ -n "${ZD_PROBE_SCALE:-}" ] && export QT_SCALE_FACTOR="$ZD_PROBE_SCALE"

# The drag starts on a shape inside the watched rectangle.
drag=${ZD_PROBE_DRAG:-859,499,60,40}
launch_probed

# measure NAME PROBE-ARGS...: one probe run, under perf when asked.
measure() {
  local name=$1
  echo "-- $name"
  shift
  if [ -n "${ZD_PROBE_PERF:-}" ]; then
    perf record -k CLOCK_MONOTONIC --call-graph dwarf,32768 -F "${ZD_PROBE_PERF_HZ:-400}" -o "$ZD_PROBE_PERF-$name.data" -p "$pid" >/dev/null 2>&1 &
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
  if [ "${ZD_PROBE_ONLY:-}" = delete ]; then
    # Delete of everything, its undo, and the redo of the Delete then its undo.
    measure delete --before ctrl+a --pause 1 Delete
    measure delete-undo --pause 1 ctrl+z
    measure delete-redo --pause 1 ctrl+shift+z
    measure delete-redo-undo --pause 1 ctrl+z
    continue
  fi
  if [ "${ZD_PROBE_ONLY:-}" = rest ]; then
    # A nudge (→) that long after Select All settled (a list of seconds,
    # "0.2 0.4 0.6" unless told in ZD_PROBE_RESTS), while the idle turns make
    # the Duplicate's pictures ahead, then its undo; then → held 2 s after
    # Select All rested 1.5 s, and Escape.
    for rest in ${ZD_PROBE_RESTS:-0.2 0.4 0.6}; do
      measure "right-after-rest-$rest" --before Escape --before ctrl+a --pause "$rest" Right
      measure "right-after-rest-$rest-undo" --pause 1 ctrl+z
    done
    measure select-all-then-rest --before Escape ctrl+a
    sleep 1.5
    $probe hold --rect "$rect" --seconds 2 Right
    measure escape-after-hold --pause 1 Escape
    continue
  fi
  if [ "${ZD_PROBE_ONLY:-}" = duplicate-next ]; then
    # The key a quick user presses next: a nudge (→) that long after the
    # Duplicate's pixels first showed, then the undos of both.
    for soon in ${ZD_PROBE_SOON:-100 250 400}; do
      measure "duplicate-next-$soon" --before ctrl+a --before ctrl+d --soon "$soon" Right
      measure "duplicate-next-$soon-undo" --pause 1 ctrl+z
      measure "duplicate-next-$soon-undo2" --pause 1 ctrl+z
    done
    continue
  fi
  # Duplicate of everything, then its undo (which leaves the drawing as it was).
  measure duplicate --before ctrl+a --pause 1 ctrl+d
  measure duplicate-undo --pause 1 ctrl+z
  [ "${ZD_PROBE_ONLY:-}" = duplicate ] && continue
  # A drag of everything by (60, 40) pixels, then its undo.
  measure drag-undo --before ctrl+a --drag "$drag" --pause 3 ctrl+z
  # Duplicate of everything right after the drag's undo, then its undo.
  measure duplicate-after-drag-undo --before ctrl+a --pause 1 ctrl+d
  measure duplicate-after-drag-undo-undo --pause 1 ctrl+z
  [ "${ZD_PROBE_ONLY:-}" = drag-duplicate ] && continue
  # Delete of everything, then its undo.
  measure delete --before ctrl+a --pause 1 Delete
  measure delete-undo --pause 1 ctrl+z
done 2>&1 | grep -v 'settled: no change seen'
echo "cpu of the program: $(ps -o times= -p "$pid") s"
import -window root "$scratch/last.png" 2>/dev/null && cp "$scratch/last.png" "${ZD_PROBE_SHOT:-/tmp/pixel_probe_commands_last.png}"
