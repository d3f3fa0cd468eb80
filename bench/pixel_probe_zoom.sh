#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels: zoom in (Ctrl+=), zoom out (Ctrl+-) and Actual Size (Ctrl+0),
# each from the key's XTest event to the canvas's first change and to its
# last: zoom in and zoom out each followed by Actual Size, then Actual Size
# after a zoom out (every zoom to a scale the canvas left), then the
# program's resident size after them.
# With ZD_PROBE_BEFORE=<another build's program>, the two builds launched in
# turn (the one before first), ZD_PROBE_ROUNDS times (2 unless told).
# Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_zoom.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#   ZD_PROBE_PAUSE=S: S seconds of rest before each timed key, as a user who
#   looks at the drawing before zooming again: the view draws the next zooms
#   ahead once it has rested 1 s; 0 unless told)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-5}
probe_name=pixel_probe_zoom
ZD_PROBE_AUTOSAVE=${ZD_PROBE_AUTOSAVE:-600}
source "$root/bench/probe_session.sh"
before=${ZD_PROBE_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "$probe_name: $before is not built" >&2; exit 2; fi
rounds=${ZD_PROBE_ROUNDS:-2}
pause=${ZD_PROBE_PAUSE:-0}
mine=$app
for round in $(seq "$rounds"); do
  for which in ${before:+before} app; do
    app=$mine
    [ "$which" = before ] && app=$before
    echo "== round $round: $which ($app), load $(cut -d' ' -f1 /proc/loadavg)"
    launch_probed
    # Left idle long enough for the pictures kept after the first paint.
    sleep 2
    $probe keys --rect "$rect" --repeat "$repeat" --pause "$pause" --after ctrl+0 ctrl+equal ctrl+minus
    $probe keys --rect "$rect" --repeat "$repeat" --pause "$pause" --before ctrl+minus ctrl+0
    sleep 1
    echo "resident after the zooms: $(($(awk '/VmRSS/ {print $2}' "/proc/$pid/status") / 1024)) MB"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
done
