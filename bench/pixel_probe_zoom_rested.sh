#!/usr/bin/env bash
# The real program after zooms pressed once the canvas has rested (so that a
# build that draws the next zooms ahead lays them), two measures:
#   shots: screenshots of the whole screen 0.4 s after Zoom Out, Actual Size,
#     Zoom In and Actual Size, each pressed after ZD_PROBE_PAUSE seconds of
#     rest (3 unless told), into ZD_PROBE_SHOTS (a folder; the build's name,
#     "before" or "app", and the key's number in the file name), to compare
#     two builds' with `compare -metric AE`.
#   select: Select All SOON ms after such a Zoom Out's pixels first changed
#     (pixel_probe.py keys --before ctrl+minus --soon SOON ctrl+a), for each
#     SOON in ZD_PROBE_SOON (600 1000 unless told), REPEAT times, each from a
#     fresh rest at 100 %.
# With ZD_PROBE_BEFORE=<another build's program>, the two builds launched in
# turn (the one before first). ZD_PROBE_DOC=FILE: that drawing instead of the
# generated one (its window found by the file's name).
#   bash bench/pixel_probe_zoom_rested.sh shots|select [BLOCKS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program)
# Needs the normal build and its write_bench_document target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-select}
blocks=${2:-1}
repeat=${3:-3}
probe_name=pixel_probe_zoom_rested
ZD_PROBE_AUTOSAVE=${ZD_PROBE_AUTOSAVE:-600}
source "$root/bench/probe_session.sh"
before=${ZD_PROBE_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "$probe_name: $before is not built" >&2; exit 2; fi
pause=${ZD_PROBE_PAUSE:-3}
shots=${ZD_PROBE_SHOTS:-$scratch/shots}
mkdir -p "$shots"
name=Large
if [ -n "${ZD_PROBE_DOC:-}" ]; then
  cp "$ZD_PROBE_DOC" "$scratch/"
  doc="$scratch/$(basename "$ZD_PROBE_DOC")"
  name=$(basename "$ZD_PROBE_DOC" .dravel)
fi
mine=$app
for which in ${before:+before} app; do
  app=$mine
  [ "$which" = before ] && app=$before
  echo "== $which ($app), load $(cut -d' ' -f1 /proc/loadavg)"
  launch_untimed "$name"
  if [ "$mode" = shots ]; then
    n=0
    for key in ctrl+minus ctrl+0 ctrl+equal ctrl+0; do
      n=$((n + 1))
      sleep "$pause"
      xdotool key "$key"
      sleep 0.4
      import -window root "$shots/$which-$n.png"
    done
  else
    for soon in ${ZD_PROBE_SOON:-600 1000}; do
      for _ in $(seq "$repeat"); do
        sleep "$pause"
        echo -n "soon $soon: "
        $probe keys --rect "$rect" --repeat 1 --before ctrl+minus --soon "$soon" ctrl+a | grep 'first change'
        xdotool key Escape
        sleep 1
        xdotool key ctrl+0
      done
    done
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
[ "$mode" = shots ] && echo "shots in $shots"
exit 0
