#!/usr/bin/env bash
# The real program dragging 50 points of the point-drag benchmark's scene
# (10,000 graphics and a ring of 2,000 points in front, written by
# shape_edit_bench --write), timed by its pixels: the ring selected, the point
# editor on (F), every fortieth point selected (Shift-clicks), then a press on
# the first (the rightmost) and 2 s of moves at 60 Hz of (3, 2) pixels, 30
# forth and 30 back, counting the changes of a rectangle on the ring's far
# side (where other selected points move, away from the pointer) and the
# gaps between them. Runs its own Xvfb and openbox.
#   bash bench/pixel_probe_point_drag.sh [DRAGS] [HZ]
#   (HZ: pointer moves a second, 60 by default; faster than the program
#    shows them, the changes counted are the frames it manages, and the
#    main thread's CPU time over the drags is printed per change)
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_RING_WRITER: the shape_edit_bench that writes the scene)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=1
drags=${1:-3}
hz=${2:-60}
probe_name=pixel_probe_point_drag
ring_writer=${ZD_RING_WRITER:-$root/build/bench/shape_edit_bench}
[ -x "$ring_writer" ] || { echo "$probe_name: $ring_writer is not built" >&2; exit 2; }
source "$root/bench/probe_session.sh"
doc="$scratch/Large-ring.dravel"
"$ring_writer" --write="$doc"
launch_probed
# The canvas's origin on the screen for the window a fresh home opens.
ox=207 oy=110
xdotool mousemove $((960 + ox)) $((540 + oy)) click 1
sleep 0.5
# With the selection tool a press at the first point's place was taken for
# a move of the whole shape (a profile showed the move loop); the point editor drags the points.
xdotool key f
sleep 1
/usr/bin/python3 - "$ox" "$oy" <<'PY'
import math, subprocess, sys
ox, oy = int(sys.argv[1]), int(sys.argv[2])
points = []
for k in range(50):
    t = 2 * math.pi * k * 40 / 2000
    r = 300 + 12 * math.sin(40 * t)
    points.append((round(960 + r * math.cos(t) + ox), round(540 + r * math.sin(t) + oy)))
cmd = ["xdotool", "mousemove", *map(str, points[0]), "click", "1", "sleep", "0.3", "keydown", "shift"]
for x, y in points[1:]:
    cmd += ["mousemove", str(x), str(y), "click", "1"]
subprocess.run(cmd + ["keyup", "shift"], check=True)
PY
sleep 1
# The main thread's CPU time (utime + stime, clock ticks); the whole
# program's, and the X server's (pids[0]: what it does with the pixels
# the program hands it).
ticks() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
process_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ms() { echo $(( $1 * 1000 / $(getconf CLK_TCK) )); }
for _ in $(seq "$drags"); do
  t0=$(ticks) p0=$(process_ticks "$pid") x0=$(process_ticks "${pids[0]}")
  out=$($probe drag --rect 820,520,120,260 --at $((1260 + ox)),$((540 + oy)) --seconds 2 --hz "$hz" --turn $((hz / 2)))
  t1=$(ticks) p1=$(process_ticks "$pid") x1=$(process_ticks "${pids[0]}")
  changes=$(echo "$out" | sed -n 's/.*: \([0-9]*\) canvas changes.*/\1/p')
  per=$(( changes > 0 ? changes : 1 ))
  echo "$out; main thread $(ms $((t1 - t0))) ms of CPU, $(ms $((t1 - t0)) | awk -v n=$per '{printf "%.1f", $1 / n}') ms a change;" \
    "program $(ms $((p1 - p0))) ms, X server with this probe's own screen reads $(ms $((x1 - x0))) ms"
  sleep 1
done
