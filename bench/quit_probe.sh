#!/usr/bin/env bash
# The program's resident memory while it idles after opening a drawing, and
# how long Quit takes: opens FILE under its own Xvfb and openbox, samples the
# resident size 5, 10 and 15 s after the document window shows, then sends
# Ctrl+Q and times the exit (a document just opened has nothing to save).
#   bash bench/quit_probe.sh FILE [ROUNDS]
#   (ZD_PROBE_DISPLAY=N: on display :N, 98 unless told; ZD_APP: another build's program)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
file=${1:?usage: quit_probe.sh FILE [ROUNDS]}
rounds=${2:-1}
app=${ZD_APP:-$here/build/app/ZorvDravel}
display=:${ZD_PROBE_DISPLAY:-98}
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
name=$(basename "$file" .dravel)
for r in $(seq 1 "$rounds"); do
    home=$(mktemp -d)
    mkdir -p "$home/rt" && chmod 700 "$home/rt"
    env -u ZD_RUNNING_TESTS HOME="$home" XDG_CONFIG_HOME="$home/c" XDG_DATA_HOME="$home/d" XDG_RUNTIME_DIR="$home/rt" \
        "$app" "$file" >/dev/null 2>&1 &
    pid=$!
    w=
    for _ in $(seq 1 600); do
        w=$(xdotool search --name "^$name" 2>/dev/null | head -n 1)
        [ -n "$w" ] && break
        sleep 0.1
    done
    sizes=
    for t in 5 10 15; do
        sleep 5
        sizes="$sizes ${t}s=$(awk '/VmRSS/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null)MB"
    done
    xdotool windowactivate --sync "$w" >/dev/null 2>&1
    t0=$(date +%s%N)
    xdotool key --clearmodifiers ctrl+q
    wait "$pid"
    status=$?
    t1=$(date +%s%N)
    echo "round $r:$sizes quit $(( (t1 - t0) / 1000000 )) ms, exit $status"
    rm -rf "$home"
done
