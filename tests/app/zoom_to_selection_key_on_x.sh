#!/usr/bin/env bash
# The real program on a private X server under openbox with a US keyboard:
# a small shape is drawn, and Ctrl+Shift+0 (View > Zoom to Selection), which
# X delivers as Ctrl+")", zooms the canvas onto it: the canvas changes on
# the screen, the shape filling the view.
# Nothing waits for a time: each step waits until the program has handled
# the input sent so far (it answers a ping from its event loop), and each
# picture is taken once the screen holds still.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick or python3
# with Xlib is missing.
# usage: zoom_to_selection_key_on_x.sh PROGRAM
set -u
program=${1:?usage: zoom_to_selection_key_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert compare python3
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
setxkbmap us 2>/dev/null

start_program "$program"
answered() {
    /usr/bin/python3 "$here/x_answers.py" "$doc" 120 && return 0
    echo "FAILED: the program did not answer (hung or gone)"
    tail -n 40 "$work/program.log"
    exit 1
}
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
answered
eval "$(xdotool getwindowgeometry --shell "$doc")"
cx=$((X + WIDTH * 2 / 5))
cy=$((Y + HEIGHT / 2))

# A shape of about 40 by 30 pixels with the shape tool; it stays selected.
xdotool key s
answered
xdotool mousemove "$((cx - 20))" "$((cy - 15))" mousedown 1
xdotool mousemove "$cx" "$cy"
xdotool mousemove "$((cx + 20))" "$((cy + 15))" mouseup 1
answered

shoot() { import -window root -crop "$((WIDTH / 2))x$((HEIGHT / 2))+$((cx - WIDTH / 4))+$((cy - HEIGHT / 4))" +repage "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# The picture once the screen holds still (two alike, the program answering between them).
settled_shot() {
    local i
    answered
    shoot "$work/$1.png"
    for i in $(seq 1 60); do
        answered
        shoot "$work/next.png"
        same_picture "$work/$1.png" "$work/next.png" && return 0
        mv "$work/next.png" "$work/$1.png"
    done
    echo "FAILED: the screen did not hold still"
    exit 1
}
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | sed 's/[^0-9].*//'; }

settled_shot before
xdotool key ctrl+shift+0
settled_shot zoomed
changed=$(differing before zoomed)
area=$(((WIDTH / 2) * (HEIGHT / 2)))
echo "Ctrl+Shift+0 changed $changed of $area pixels"
# The shape is white inside, like the sheet: what changes is its outline and
# knobs, drawn seven times larger across the canvas, and the rulers.
[ "${changed:-0}" -gt $((area / 50)) ] || fail "Ctrl+Shift+0 did not zoom onto the selected shape"

kill -0 "$app" 2>/dev/null || fail "the program ended"
if [ "$failed" != 0 ]; then
    cp "$work/zoomed.png" "${TMPDIR:-/tmp}/zoom_to_selection_key_on_x-zoomed.png" 2>/dev/null
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "Ctrl+Shift+0 zoomed onto the selection"
exit 0
