#!/usr/bin/env bash
# The real program on the generated drawing (10,000 graphics a block): the
# CPU time each of its threads spends after one edit (Select All, then one
# → nudge), read from /proc/PID/task before the key and after a wait, under
# its own Xvfb and openbox.
#   bash bench/thread_cpu.sh [BLOCKS] [WAIT_SECONDS] [REPEAT]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#   ZD_HOLD=S: the arrow key is held S seconds instead of pressed once)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
wait_s=${2:-6}
repeat=${3:-3}
app=${ZD_APP:-$root/build/app/ZorvDravel}
writer=${ZD_WRITER:-$root/build/bench/write_bench_document}
for f in "$app" "$writer"; do
  [ -x "$f" ] || { echo "thread_cpu: $f is not built" >&2; exit 2; }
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
"$app" "$doc" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
win=$(xdotool search --sync --onlyvisible --name 'Large' | head -1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
sleep 8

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

xdotool key --window "$win" ctrl+a
sleep "$wait_s"
for r in $(seq "$repeat"); do
  sample >"$scratch/before"
  key=Right
  [ $((r % 2)) = 0 ] && key=Left
  if [ -n "${ZD_HOLD:-}" ]; then
    xdotool keydown --window "$win" "$key"
    sleep "$ZD_HOLD"
    xdotool keyup --window "$win" "$key"
  else
    xdotool key --window "$win" "$key"
  fi
  sleep "$wait_s"
  sample >"$scratch/after"
  echo "nudge $r ($key${ZD_HOLD:+ held ${ZD_HOLD} s}), CPU from the key to ${wait_s} s after it, threads that ran:"
  join <(sort "$scratch/before") <(sort "$scratch/after") |
    awk '{ d = $5 - $3; if (d > 0) printf "  %-8s %-20s %6d ms\n", $1, $2, d }' | sort -k3 -n -r
done
