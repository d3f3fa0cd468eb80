#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels for a quick user: a key sent a short time after the previous
# key's pixels showed, while the program may still be doing that key's work
# (the inspector reading the new selection). Each case from the key's XTest
# event to the canvas's first change and to its last:
#   → sent 30 ms and 120 ms after Select All's pixels (after Escape), the
#     nudge undone after each; Select All sent 30 ms and 120 ms after
#     Escape's pixels; and → after the canvas settled, for comparison;
# first with the inspector sidebar shown (as a new window opens), then with
# it hidden (View > Hide Inspectors). Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_soon.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_SOON="30 120": the delays in ms)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-5}
probe_name=pixel_probe_soon
source "$root/bench/probe_session.sh"

# The watched rectangle lies inside the canvas with the inspector sidebar
# shown or hidden.
launch_probed

cases() {
  # Everything selected, so that the first Escape changes the canvas.
  xdotool key ctrl+a
  sleep 1.5
  for soon in ${ZD_PROBE_SOON:-30 120}; do
    echo "-- $1, → ${soon} ms after Select All's pixels"
    $probe keys --rect "$rect" --repeat "$repeat" --before Escape --before ctrl+a --soon "$soon" --after ctrl+z Right
    echo "-- $1, Select All ${soon} ms after Escape's pixels"
    $probe keys --rect "$rect" --repeat "$repeat" --before ctrl+a --before Escape --soon "$soon" ctrl+a
  done
  echo "-- $1, → after Select All settled"
  $probe keys --rect "$rect" --repeat "$repeat" --before Escape --before ctrl+a --after ctrl+z Right
}

cases "inspector shown" 2>&1 | grep -v 'settled: no change seen'
# View > Hide Inspectors (Alt+Ctrl+I); the canvas widens under the rectangle.
xdotool key ctrl+alt+i
sleep 1.5
cases "inspector hidden" 2>&1 | grep -v 'settled: no change seen'
