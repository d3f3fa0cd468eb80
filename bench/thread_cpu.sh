#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block): the
# CPU time each of its threads spends after one edit (Select All, then one
# → nudge), read from /proc/PID/task before the key and after a wait, under
# its own Xvfb and openbox.
#   bash bench/thread_cpu.sh [BLOCKS] [WAIT_SECONDS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#   ZD_KEYS="K1 K2 ...": the keys pressed in turn instead of → and ←, e.g.
#   "ctrl+d ctrl+z" for Duplicate and its undo;
#   ZD_HOLD=S: the arrow key is held S seconds instead of pressed once;
#   ZD_THUMB_LAG=1: the key is sent by pixel_probe.py, which watches the
#   canvas row's thumbnail and prints the time from the key to its first
#   and its last change; ZD_THUMB_RECT=X,Y,W,H: where the thumbnail is)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
wait_s=${2:-6}
repeat=${3:-3}
probe_name=thread_cpu
source "$root/bench/probe_session.sh"
launch_untimed

# Each thread's user and system time (ms) as "tid name ms" lines.
sample() {
  local tick
  tick=$(getconf CLK_TCK)
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/stat" ] || continue
    # The name is in parentheses and may hold spaces: the fields after it are counted from the ")".
    awk -v tick="$tick" -v tid="${t##*/}" '{
      s = $0; i = index(s, ") "); name = substr(s, index(s, "(") + 1, i - index(s, "(") - 1);
      split(substr(s, i + 2), f, " "); gsub(/ /, "_", name);
      printf "%s %s %.0f\n", tid, name, (f[12] + f[13]) * 1000 / tick }' "$t/stat"
  done
}

# Keys go by XTest to the activated window: events sent to a window
# (xdotool's --window) arrive marked as sent, and the canvas takes no
# arrow key from them.
xdotool key ctrl+a
sleep "$wait_s"
for r in $(seq "$repeat"); do
  sample >"$scratch/before"
  # The keys pressed in turn (ZD_KEYS, default "Right Left").
  read -r -a keys <<<"${ZD_KEYS:-Right Left}"
  key=${keys[$(((r - 1) % ${#keys[@]}))]}
  if [ -n "${ZD_THUMB_LAG:-}" ]; then
    # The sidebar's canvas row on a fresh home, inside its frame.
    /usr/bin/python3 "$root/bench/pixel_probe.py" keys --rect "${ZD_THUMB_RECT:-20,152,84,60}" --repeat 1 "$key" |
      sed 's/^/  thumbnail: /'
  elif [ -n "${ZD_HOLD:-}" ]; then
    xdotool keydown "$key"
    sleep "$ZD_HOLD"
    xdotool keyup "$key"
  else
    xdotool key "$key"
  fi
  sleep "$wait_s"
  sample >"$scratch/after"
  echo "nudge $r ($key${ZD_HOLD:+ held ${ZD_HOLD} s}), CPU from the key to ${wait_s} s after it, threads that ran:"
  join <(sort "$scratch/before") <(sort "$scratch/after") |
    awk '{ d = $5 - $3; if (d > 0) printf "  %-8s %-20s %6d ms\n", $1, $2, d }' | sort -k3 -n -r
done
