#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block) while
# it autosaves: one nudge (Select All, →) edits the drawing, and the autosave
# comes ZD_PROBE_AUTOSAVE seconds later (6 unless set); from a second before
# it, Select All and Escape are sent one after the other for a few seconds,
# each timed to its first pixels (bench/autosave_probe.py), so that some keys
# arrive while the save runs. Runs its own Xvfb and openbox.
#   bash bench/autosave_probe.sh [BLOCKS] [ROUNDS]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program)
# Needs the normal build and its write_bench_document target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
rounds=${2:-1}
probe_name=autosave_probe
export ZD_PROBE_AUTOSAVE=${ZD_PROBE_AUTOSAVE:-6}
source "$root/bench/probe_session.sh"

launch_probed
copy="$XDG_DATA_HOME/The Zorv Group/ZorvDravel/Autosave Information/Large (Autosaved).dravel"
for r in $(seq "$rounds"); do
  echo "-- round $r"
  xdotool key ctrl+a
  sleep 1
  # The edit: the autosave comes ZD_PROBE_AUTOSAVE seconds after it.
  xdotool key Right
  sleep 1
  xdotool key Escape
  sleep "$(echo "$ZD_PROBE_AUTOSAVE - 3" | bc)"
  /usr/bin/python3 "$root/bench/autosave_probe.py" --rect "$rect" --seconds 4 --copy "$copy" ctrl+a Escape | grep -v '^key '
  sleep 1
done
