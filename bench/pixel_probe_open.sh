#!/usr/bin/env bash
# File > Open of the generated drawing (10,000 graphics a block) in the real
# program, timed by its pixels: the program launched without a file (its
# Untitled window), then Ctrl+O, the drawing's path typed into the open
# panel and Return, from Return's XTest event to the opened window's first
# drawn canvas pixels and to their settling; the window closed again (Ctrl+W)
# and the next open. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_open.sh [BLOCKS] [OPENS] [LAUNCHES]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: the program;
#    ZD_PROBE_BEFORE=<another build's program>: that one launched first and
#    the two in turn, LAUNCHES times each, OPENS opens a launch;
#    ZD_PROBE_DOC=FILE: that drawing opened instead of the generated one;
#    ZD_PROBE_COVERED=PERCENT: the canvas counts as drawn once more than
#    that of the watched pixels are off the background, 2 unless told;
#    ZD_PROBE_MARKS=FILE: each Return's time and its first drawn pixels',
#    on the clock `perf record -k CLOCK_MONOTONIC` stamps with)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
opens=${2:-3}
launches=${3:-2}
probe_name=pixel_probe_open
ZD_PROBE_AUTOSAVE=${ZD_PROBE_AUTOSAVE:-600}
source "$root/bench/probe_session.sh"

# Inside the Untitled window's empty canvas (a fresh home places it alike
# each launch) and below the open panel; the opened drawing's window, as
# wide as the screen, shows graphics there.
open_rect=620,700,560,160

probe_build() {
  local program=$1 p
  "$program" >/dev/null 2>&1 &
  p=$!
  pids+=("$p")
  win=$(xdotool search --sync --onlyvisible --name 'Untitled' | head -1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 1.5
  $probe open --rect "$open_rect" --repeat "$opens" --covered "${ZD_PROBE_COVERED:-2}" "$doc"
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}

for i in $(seq "$launches"); do
  if [ -n "${ZD_PROBE_BEFORE:-}" ]; then
    echo "-- before ($ZD_PROBE_BEFORE), launch $i"
    probe_build "$ZD_PROBE_BEFORE"
  fi
  echo "-- $app, launch $i"
  probe_build "$app"
done
