#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with a fresh
# home and opens Help > Keyboard Shortcuts: its first window shows the
# document read-only from the start (the title's mark), Select All and
# Delete change nothing, and closing it (answering whatever it asks with
# Return, the default button, and Escape) leaves the card's file as it was.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or python3-xlib is missing.
# usage: reference_document_read_only_on_x.sh PROGRAM
set -u
program=${1:?usage: reference_document_read_only_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool md5sum
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

window_named() {
    local i id
    for i in $(seq 1 150); do
        kill -0 "$app" 2>/dev/null || return 1
        id=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
answers() { /usr/bin/python3 "$here/x_answers.py" "$1" 60; }

# Help > Keyboard Shortcuts (the last menu: Left from the first).
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
answers "$doc"
xdotool key alt
sleep 0.3
xdotool key Left
sleep 0.1
for i in 1 2 3; do xdotool key Down; sleep 0.05; done
xdotool key Return
card=$(window_named '^Keyboard Shortcuts') || {
    fail "Help > Keyboard Shortcuts opened no window"
    tail -n 40 "$work/program.log"
    exit 1
}
# Its very first title already says so.
title=$(xdotool getwindowname "$card")
[ "$title" = "Keyboard Shortcuts [READ ONLY]" ] || fail "the card's window first showed as \"$title\""
file=$(find "$XDG_DATA_HOME" -name 'Keyboard Shortcuts.dravel' 2>/dev/null | head -n 1)
[ -n "$file" ] || { fail "the card was not copied into the user's folder"; exit 1; }
before=$(md5sum <"$file")

xdotool windowactivate --sync "$card" >/dev/null 2>&1
answers "$card"
xdotool key ctrl+a
answers "$card"
xdotool key Delete
answers "$card"
title=$(xdotool getwindowname "$card")
[ "$title" = "Keyboard Shortcuts [READ ONLY]" ] || fail "after Select All and Delete the card's window is \"$title\""
xdotool key ctrl+w
# Whatever comes is answered with its default button, a file dialog with Escape.
for round in 1 2 3 4; do
    answers "$doc" || break
    question=$(xdotool search --all --onlyvisible --pid "$app" --name '^Do you want to save' 2>/dev/null | head -n 1)
    dialog=$(xdotool search --all --onlyvisible --pid "$app" --name '^Save' 2>/dev/null | head -n 1)
    if [ -n "$question" ]; then
        xdotool windowactivate --sync "$question" >/dev/null 2>&1
        xdotool key Return
    elif [ -n "$dialog" ]; then
        xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
        xdotool key Escape
    else
        break
    fi
done
answers "$doc"
[ "$(md5sum <"$file")" = "$before" ] || fail "the Keyboard Shortcuts card was written over"

if [ "$failed" != 0 ]; then
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "the Keyboard Shortcuts card opens read-only from its first window and its file is never written over"
exit 0
