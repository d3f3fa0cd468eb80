#!/usr/bin/env bash
# Starts the real program on a private X server under openbox, changes the
# document and closes its window: the question whether to save the changes
# answers Alt and each button's underlined letter (Cancel keeps the window,
# Don't Save closes it and writes nothing), and a letter typed alone answers
# nothing.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: save_question_keys_on_x.sh PROGRAM
set -u
program=${1:?usage: save_question_keys_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
# A change: a new canvas.
xdotool key ctrl+alt+n 2>/dev/null
sleep 0.5
# Asks, waits for the question, sends the keys; echoes whether the question
# and the document window are still there afterwards.
ask() {
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    sleep 0.3
    xdotool key ctrl+w
    question=$(window_named '^Do you want to save') || { echo "no-question"; return; }
    xdotool windowactivate --sync "$question" >/dev/null 2>&1
    sleep 0.3
    xdotool key "$@"
    sleep 1
    local q=gone d=gone
    xdotool search --all --onlyvisible --pid "$app" --name '^Do you want to save' >/dev/null 2>&1 && q=shown
    xdotool search --all --onlyvisible --pid "$app" --name '^Untitled' >/dev/null 2>&1 && d=shown
    echo "$q $d"
}
# A letter alone, then Escape: nothing answered by the letter.
got=$(ask d)
[ "$got" = "shown shown" ] || fail "the letter d alone: question and window $got, not both still shown"
xdotool key Escape
sleep 0.5
got=$(ask alt+c)
[ "$got" = "gone shown" ] || fail "Alt+C: question and window $got, not the question gone and the window kept"
got=$(ask alt+d)
[ "$got" = "gone gone" ] || fail "Alt+D: question and window $got, not both gone"
saved=$(find "$HOME" "$XDG_DATA_HOME" -name '*.dravel' 2>/dev/null | head -n 1)
[ -z "$saved" ] || fail "Don't Save wrote $saved"
[ "$failed" = 0 ] || tail -n 20 "$work/program.log"
exit "$failed"
