#!/usr/bin/env bash
# The first Select All after a launch of the generated drawing (10,000
# graphics a block), timed by its pixels: each launch on a fresh home, the
# window brought forward and left idle for a second, then Select All from
# its XTest key to the canvas's first change and to its last; then
# Escape / Select All pairs for the later Select Alls. Medians over the
# launches. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_first_select.sh [BLOCKS] [LAUNCHES]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_BEFORE=<another build's program>: its launches taken in turn
#    with ZD_APP's, the build before first; ZD_PROBE_IDLE=S: the wait before
#    the first Select All, 1 s by default; ZD_PROBE_LATER=N: later pairs a
#    launch, 3 by default; ZD_PROBE_ZOOM=KEY: that zoom key (ctrl+equal,
#    ctrl+minus) pressed after the idle wait, then ZD_PROBE_ZOOM_IDLE=S
#    seconds idle, 4 by default, before the first Select All; the program's
#    CPU from the zoom's key to the end of those seconds is given too)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
launches=${2:-8}
probe_name=pixel_probe_first_select
source "$root/bench/probe_session.sh"

before=${ZD_PROBE_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "$probe_name: $before is not built" >&2; exit 2; fi
idle=${ZD_PROBE_IDLE:-1}
later=${ZD_PROBE_LATER:-3}
zoom=${ZD_PROBE_ZOOM:-}
zoom_idle=${ZD_PROBE_ZOOM_IDLE:-4}
results="$scratch/results"
: >"$results"

# One launch of program: its first Select All and the later ones, as lines
# "<which> first|later change|settled MS" in $results.
one_launch() {
  local which=$1 program=$2 out pid win first rest kind label
  rm -rf "$HOME" && mkdir -p "$HOME"
  out=$($probe launch --rect "$rect" -- "$program" "$doc")
  pid=$(echo "$out" | sed -n 's/^pid //p')
  win=$(xdotool search --sync --onlyvisible --name 'Large' | head -1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep "$idle"
  if [ -n "$zoom" ]; then
    local z cpu0 cpu1
    # The program's CPU (user and system, ms) from the zoom's key to the
    # end of the idle seconds after it: its pass and the idle turns after it.
    cpu0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    z=$($probe keys --rect "$rect" --repeat 1 "$zoom")
    echo "$which: zoom $(echo "$z" | tr '\n' ' ')" >&2
    sleep "$zoom_idle"
    cpu1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    echo "$which first idle $(((cpu1 - cpu0) * 1000 / $(getconf CLK_TCK)))" >>"$results"
  fi
  first=$($probe keys --rect "$rect" --repeat 1 ctrl+a)
  rest=$($probe keys --rect "$rect" --repeat "$later" --before Escape ctrl+a)
  echo "$which: first $(echo "$first" | tr '\n' ' ')" >&2
  echo "$which: later $(echo "$rest" | tr '\n' ' ')" >&2
  # The probe's lines: "ctrl+a first change: median N ms ..." and "ctrl+a settled: ...".
  for kind in change settled; do
    label=$kind
    [ "$kind" = change ] && label="first change"
    echo "$which first $kind $(echo "$first" | sed -n "s/^ctrl+a ${label}: median \([0-9]*\) ms.*/\1/p")" >>"$results"
    echo "$which later $kind $(echo "$rest" | sed -n "s/^ctrl+a ${label}: median \([0-9]*\) ms.*/\1/p")" >>"$results"
  done
  kill "$pid" 2>/dev/null || true
  sleep 1
}

for _ in $(seq "$launches"); do
  [ -n "$before" ] && one_launch before "$before"
  one_launch app "$app"
done

/usr/bin/python3 - "$results" <<'PY'
import collections, statistics, sys
v = collections.defaultdict(list)
for line in open(sys.argv[1]):
    which, when, kind, ms = line.split()
    v[(which, when, kind)].append(int(ms))
for which in ("before", "app"):
    s = v.get((which, "first", "idle"))
    if s:
        print(f"{which:6s} CPU of the zoom and the idle seconds after it: median {statistics.median(s):.0f} ms  min {min(s)}  max {max(s)}  all {s}")
    for when, label in (("first", "first Select All"), ("later", "later Select Alls (median of each launch's)")):
        for kind in ("change", "settled"):
            s = v.get((which, when, kind))
            if s:
                print(f"{which:6s} {label}, key to {'first change' if kind == 'change' else 'last change'}: "
                      f"median {statistics.median(s):.0f} ms  min {min(s)}  max {max(s)}  all {s}")
PY
