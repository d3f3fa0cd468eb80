#!/usr/bin/env bash
# The real program launched on the generated drawing (10,000 graphics a
# block): the CPU time of its main thread from the launch to WAIT_SECONDS
# after it (the read, the first paint and whatever the window draws once it
# is framed), read from /proc/PID/task/PID/stat, each launch on a fresh home,
# under its own Xvfb and openbox; with ZD_PROBE_BEFORE, that build's program
# and this one launched in turn, that one first. Prints each launch and the
# medians.
#   bash bench/launch_main_cpu.sh [BLOCKS] [WAIT_SECONDS] [LAUNCHES]
#   (ZD_PROBE_DISPLAY=N: on display :N; ZD_APP: another build's program;
#    ZD_PROBE_BEFORE=<another build's program>)
# Needs the normal build and its write_bench_document target:
#   cmake --build build --target write_bench_document
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
blocks=${1:-1}
wait_s=${2:-4}
launches=${3:-6}
probe_name=launch_main_cpu
source "$root/bench/probe_session.sh"
before=${ZD_PROBE_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then echo "launch_main_cpu: $before is not built" >&2; exit 2; fi
tick=$(getconf CLK_TCK)
befores=()
afters=()
for _ in $(seq "$launches"); do
  for which in ${before:+before} app; do
    program=$app
    [ "$which" = before ] && program=$before
    rm -rf "$HOME" && mkdir -p "$HOME"
    "$program" "$doc" >/dev/null 2>&1 &
    pid=$!
    sleep "$wait_s"
    ms=$(awk -v tick="$tick" '{ printf "%d", ($14 + $15) * 1000 / tick }' "/proc/$pid/task/$pid/stat")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$which: main thread $ms ms of CPU in the first $wait_s s"
    if [ "$which" = before ]; then befores+=("$ms"); else afters+=("$ms"); fi
    sleep 0.5
  done
done
median() {
  /usr/bin/python3 -c 'import statistics, sys; v = [int(x) for x in sys.argv[2:]]; print(f"{sys.argv[1]}main thread over {len(v)} launches: median {statistics.median(v):.0f} ms  all {sorted(v)}")' "$@"
}
[ -n "$before" ] && median "before: " "${befores[@]}"
median "after:  " "${afters[@]}"
