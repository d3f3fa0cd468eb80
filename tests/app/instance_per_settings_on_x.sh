#!/usr/bin/env bash
# The real program on one private X server under openbox, without a runtime
# folder (the instance socket then lives in the temporary folder):
#  - a launch with another home and settings folder runs an instance of its
#    own, with its own window, instead of handing over to the first;
#  - a launch with the first's home and settings folder hands its file over
#    to the first, not to the second.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: instance_per_settings_on_x.sh PROGRAM SOURCE_DIR
set -u
program=${1:?usage: instance_per_settings_on_x.sh PROGRAM SOURCE_DIR}
source_dir=${2:?usage: instance_per_settings_on_x.sh PROGRAM SOURCE_DIR}
source "$(dirname "$0")/x_session.sh" xdotool timeout

start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
unset WAYLAND_DISPLAY ZD_RUNNING_TESTS XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=xcb
cp "$source_dir/resources/samples/AllGraphics.dravel" "$work/Handed Over.dravel"

# Two users' worth of settings: each launch gets a home and a config folder.
for who in one two; do mkdir -p "$work/$who/home" "$work/$who/config"; done
# Always run in a subshell (background or command substitution): exec makes
# the program that subshell, so $! is the program's own pid.
as() {
    local who=$1
    shift
    HOME="$work/$who/home" XDG_CONFIG_HOME="$work/$who/config" exec "$@"
}

# Waits (up to 30 s) for a visible window of the process whose title matches.
window_of() {
    local pid=$1 title=$2 i
    for i in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || return 1
        [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)" ] && return 0
        sleep 0.2
    done
    return 1
}

as one "$program" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
window_of "$first" '^Untitled$' || { fail "the first instance showed no document window"; tail -40 "$work/first.log"; exit 1; }

as two "$program" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
if ! window_of "$second" '^Untitled$'; then
    fail "a launch with another settings folder showed no window of its own"
    grep -q 'already running' "$work/second.log" && fail "it was handed over to the first instance"
fi

out=$(as one timeout 30 "$program" "$work/Handed Over.dravel" 2>"$work/third.err")
status=$?
[ "$status" = 0 ] || fail "the hand-over with the first's settings ended with status $status"
grep -qF 'ZorvDravel is already running on this display; the files were opened there.' <<<"$out" ||
    fail "the hand-over printed \"$out\""
window_of "$first" 'Handed Over' || fail "the handed-over file did not open in the first instance"
if kill -0 "$second" 2>/dev/null && [ -n "$(xdotool search --all --onlyvisible --pid "$second" --name 'Handed Over' 2>/dev/null)" ]; then
    fail "the handed-over file opened in the instance with other settings"
fi

if [ "$failed" != 0 ]; then
    echo "---- first instance"; tail -n 40 "$work/first.log"
    echo "---- second instance"; tail -n 20 "$work/second.log"
    exit 1
fi
echo "a launch with other settings runs its own instance; one with the same settings hands over"
exit 0
