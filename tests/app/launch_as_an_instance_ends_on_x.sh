#!/usr/bin/env bash
# The real program on a private X server under openbox, with the same home
# and settings for every launch: an instance ends (killed with SIGKILL, with
# SIGTERM, or quitting with Ctrl+Q) and the next launch starts at once, some
# rounds of each (five times as many of Ctrl+Q, whose moment of ending is
# the narrow one). The launch must never be handed to the instance that is
# ending: once that one is gone, the new launch shows its own window.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: launch_as_an_instance_ends_on_x.sh PROGRAM [ROUNDS]
set -u
program=${1:?usage: launch_as_an_instance_ends_on_x.sh PROGRAM [ROUNDS]}
rounds=${2:-4}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY ZD_RUNNING_TESTS

# Waits (up to 30 s) for a visible Untitled window of the process; prints its id.
untitled_of() {
    local pid=$1 i id
    for i in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || return 1
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Untitled$' 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
# Waits (up to 30 s) for the process to end.
gone() {
    local i
    for i in $(seq 1 150); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

n=0
launch() {
    n=$((n + 1))
    "$program" >"$work/launch$n.log" 2>&1 &
    last=$!
    pids+=($last)
}

launch
old=$last
window=$(untitled_of "$old") || { fail "the first launch showed no window"; tail -n 40 "$work/launch$n.log"; exit 1; }
for how in kill term quit; do
    count=$rounds
    [ "$how" = quit ] && count=$((rounds * 5))
    for r in $(seq 1 "$count"); do
        case $how in
            kill) kill -KILL "$old" ;;
            term) kill -TERM "$old" ;;
            quit) xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q ;;
        esac
        launch
        new=$last
        gone "$old" || fail "$how, round $r: the old instance did not end"
        wait "$old" 2>/dev/null
        if ! window=$(untitled_of "$new"); then
            fail "$how, round $r: the launch showed no window ($(tail -n 1 "$work/launch$n.log"))"
            # Go on with an instance of its own.
            kill -KILL "$new" 2>/dev/null
            wait "$new" 2>/dev/null
            launch
            new=$last
            window=$(untitled_of "$new") || { fail "a launch after that showed no window either"; exit 1; }
        fi
        old=$new
    done
done
[ "$failed" = 0 ] || exit 1
echo "every launch as an instance ended showed its window"
exit 0
