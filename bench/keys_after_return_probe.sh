#!/usr/bin/env bash
# Whether a Ctrl+Q typed right after Return in the Open dialog reaches the
# program: launches it on a fresh home (its Untitled window), Ctrl+O, the
# drawing's path typed into the dialog (its completion list shows), Return,
# then Ctrl+Q DELAY seconds later (0: in the same xdotool call), and says
# whether the program quit within 5 s or is still running (the key lost).
# Each delay ROUNDS times, under its own Xvfb and openbox.
#   bash bench/keys_after_return_probe.sh FILE [ROUNDS] [DELAY...]
#   (ZD_PROBE_DISPLAY=N: on display :N, 98 unless told; ZD_APP: another build's program)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
file=${1:?usage: keys_after_return_probe.sh FILE [ROUNDS] [DELAY...]}
rounds=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
delays=${*:-0 0.05 0.1 0.15}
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
for r in $(seq 1 "$rounds"); do
    for delay in $delays; do
        home=$(mktemp -d)
        mkdir -p "$home/rt" && chmod 700 "$home/rt"
        env -u ZD_RUNNING_TESTS HOME="$home" XDG_CONFIG_HOME="$home/c" XDG_DATA_HOME="$home/d" \
            XDG_RUNTIME_DIR="$home/rt" "$app" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1 150); do
            doc=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Untitled$' 2>/dev/null | head -n 1)
            [ -n "$doc" ] && break
            sleep 0.2
        done
        xdotool windowactivate --sync "$doc" >/dev/null 2>&1
        sleep 0.5
        xdotool key ctrl+o
        for _ in $(seq 1 100); do
            dlg=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Open$' 2>/dev/null | head -n 1)
            [ -n "$dlg" ] && break
            sleep 0.1
        done
        xdotool windowactivate --sync "$dlg" >/dev/null 2>&1
        xdotool type --delay 5 "$file"
        sleep 0.8
        if [ "$delay" = 0 ]; then
            xdotool key --delay 0 Return ctrl+q
        else
            xdotool key --delay 0 Return
            sleep "$delay"
            xdotool key --delay 0 ctrl+q
        fi
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "round $r, Ctrl+Q $delay s after Return: lost (still running)"
            kill "$pid"
            wait "$pid" 2>/dev/null
        else
            wait "$pid"
            echo "round $r, Ctrl+Q $delay s after Return: quit (exit $?)"
        fi
        rm -rf "$home"
    done
done
