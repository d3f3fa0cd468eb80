#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block), timed
# by its pixels: first paint after launch, then Select All, a nudge, Escape,
# Undo, Redo, a held arrow key and a drag of Select All, each from the key's XTest event to the canvas's
# first change and to its last. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe.sh [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_LAUNCHES=N: the median first paint of N launches first)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
repeat=${2:-7}
app=${ZD_APP:-$root/build/app/ZorvDravel}
writer=${ZD_WRITER:-$root/build/bench/write_bench_document}
for f in "$app" "$writer"; do
  [ -x "$f" ] || { echo "pixel_probe: $f is not built" >&2; exit 2; }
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

# ZD_PROBE_DISPLAY=N runs on display :N, else on the first one free.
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
# The canvas fills the middle of the window the program opens on a fresh
# home; a rectangle there holds graphics from the first paint on.
rect=760,420,400,240

# ZD_PROBE_LAUNCHES=N: the first paint of N launches of their own (each on
# a fresh home, the program ended after it), their median, before the run
# below; one launch is one sample of a noisy machine.
launches=${ZD_PROBE_LAUNCHES:-0}
if [ "$launches" -gt 0 ]; then
  firsts=()
  for _ in $(seq "$launches"); do
    rm -rf "$HOME" && mkdir -p "$HOME"
    one=$($probe launch --rect "$rect" -- "$app" "$doc")
    firsts+=("$(echo "$one" | sed -n 's/^first paint: \([0-9]*\) ms.*/\1/p')")
    kill "$(echo "$one" | sed -n 's/^pid //p')" 2>/dev/null || true
    sleep 1
  done
  /usr/bin/python3 -c 'import statistics, sys; v = [int(x) for x in sys.argv[1:]]; print(f"first paint over {len(v)} launches: median {statistics.median(v):.0f} ms  min {min(v)}  max {max(v)}")' "${firsts[@]}"
  rm -rf "$HOME" && mkdir -p "$HOME"
fi
out=$($probe launch --rect "$rect" -- "$app" "$doc")
echo "$out" | grep -v '^pid '
pids+=("$(echo "$out" | sed -n 's/^pid //p')")
win=$(xdotool search --sync --onlyvisible --name 'Large' | head -1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
sleep 1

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
