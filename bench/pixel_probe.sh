#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels: first paint after launch, then Select All, a nudge, Escape,
# Undo, Redo, a held arrow key and a drag of Select All, each from the key's XTest event to the canvas's
# first change and to its last. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_LAUNCHES=N: the median first paint of N launches first;
#    with ZD_PROBE_BEFORE=<another build's program> as well, N launches of
#    each taken in turn, and only those)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-7}
probe_name=pixel_probe
source "$root/bench/probe_session.sh"


# ZD_PROBE_LAUNCHES=N: the first paint of N launches of their own (each on
# a fresh home, the program ended after it), their median, before the run
# below; one launch is one sample of a noisy machine.
launches=${ZD_PROBE_LAUNCHES:-0}
before=${ZD_PROBE_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "pixel_probe: $before is not built" >&2; exit 2; fi
median() {
  /usr/bin/python3 -c 'import statistics, sys; v = [int(x) for x in sys.argv[2:]]; print(f"{sys.argv[1]}first paint over {len(v)} launches: median {statistics.median(v):.0f} ms  min {min(v)}  max {max(v)}  all {sorted(v)}")' "$@"
}
if [ "$launches" -gt 0 ]; then
  firsts=()
  befores=()
  for _ in $(seq "$launches"); do
    # With a build before, the two take turns, the build before first.
    for which in ${before:+before} app; do
      program=$app
      [ "$which" = before ] && program=$before
      rm -rf "$HOME" && mkdir -p "$HOME"
      one=$($probe launch --rect "$rect" -- "$program" "$doc")
      ms="$(echo "$one" | sed -n 's/^first paint: \([0-9]*\) ms.*/\1/p')"
      if [ "$which" = before ]; then befores+=("$ms"); else firsts+=("$ms"); fi
      kill "$(echo "$one" | sed -n 's/^pid //p')" 2>/dev/null || true
      sleep 1
    done
  done
  if [ -n "$before" ]; then
    median "before: " "${befores[@]}"
    median "after:  " "${firsts[@]}"
    exit 0
  fi
  median "" "${firsts[@]}"
  rm -rf "$HOME" && mkdir -p "$HOME"
fi
launch_probed

$probe keys --rect "$rect" --repeat "$repeat" --before Escape ctrl+a
$probe keys --rect "$rect" --repeat "$repeat" Right
$probe keys --rect "$rect" --repeat "$repeat" --before Right ctrl+z
$probe keys --rect "$rect" --repeat "$repeat" --before ctrl+z ctrl+shift+z
$probe hold --rect "$rect" --seconds 2 Right
$probe keys --rect "$rect" --repeat "$repeat" --before ctrl+a Escape
# Select All, then a drag of the selection at 60 Hz, pressed on a graphic
# left of the watched rectangle (the position tip follows the pointer).
$probe keys --rect "$rect" --repeat 1 ctrl+a
$probe drag --rect "$rect" --press 300,420,300,240 --seconds 2
import -window root "$scratch/last.png" 2>/dev/null && cp "$scratch/last.png" "${ZD_PROBE_SHOT:-/tmp/pixel_probe_last.png}"
