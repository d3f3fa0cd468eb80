#!/usr/bin/env bash
# The real program on a private X server under openbox: a menu opened with
# the mouse and closed with Escape leaves the keyboard to the window, so the
# next key (S, the shape tool's key) chooses its tool and a drag on the canvas
# then draws a shape. The menu bar's keyboard navigation after an Alt tap is
# left to its own test.
# Nothing waits for a time: each step waits until the program has handled
# the input sent so far (it answers a ping from its event loop) and looks
# again, a bounded number of times, for what the step should show.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick or python3
# with Xlib is missing.
# usage: menu_escape_on_x.sh PROGRAM
set -u
program=${1:?usage: menu_escape_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert python3
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

start_program "$program"
# Until the program has handled everything sent to it (the hang guard ends the test).
answered() {
    /usr/bin/python3 "$here/x_answers.py" "$doc" 120 && return 0
    echo "FAILED: the program did not answer (hung or gone)"
    tail -n 40 "$work/program.log"
    exit 1
}
# until CHECK...: runs the check after each answer, at most 40 times.
until_true() {
    local i
    for i in $(seq 1 40); do
        answered
        "$@" && return 0
    done
    return 1
}
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
answered
eval "$(xdotool getwindowgeometry --shell "$doc")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT * 2 / 3))
xdotool mousemove "$cx" "$cy" click 1
answered

shot() { import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/$1.png" 2>/dev/null; }
changed() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite -threshold 0 \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
visible_windows() { xdotool search --all --onlyvisible --pid "$app" --name '' 2>/dev/null | wc -l; }

# The Edit menu's title, the second in the bar at the window's top left.
more_windows() { opened=$(visible_windows); [ "$opened" -gt "$before" ]; }
as_before() { shown=$(visible_windows); [ "$shown" -eq "$before" ]; }
shape_drawn() { shot after_drag; drawn=$(changed before_drag after_drag); [ "${drawn:-0}" -gt 200 ]; }
before=$(visible_windows)
xdotool mousemove --window "$doc" 137 11 click 1
until_true more_windows || fail "the click on Edit opened no menu ($before windows before, $opened after)"
xdotool key Escape
until_true as_before || fail "Escape left the menu open"

xdotool key s
answered
shot before_drag
xdotool mousemove "$((cx - 60))" "$((cy - 40))" mousedown 1
xdotool mousemove "$((cx - 20))" "$((cy - 10))"
xdotool mousemove "$((cx + 40))" "$((cy + 30))" mouseup 1
until_true shape_drawn
echo "the drag after S changed $drawn pixels"
[ "${drawn:-0}" -gt 200 ] || fail "S after the menu's Escape did not reach the window: the drag drew no shape"

kill -0 "$app" 2>/dev/null || fail "the program ended"
if [ "$failed" != 0 ]; then
    cp "$work/after_drag.png" "${TMPDIR:-/tmp}/menu_escape_on_x-after.png" 2>/dev/null
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "the menu closed with Escape left the keys to the window"
exit 0
