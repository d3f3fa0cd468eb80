#!/usr/bin/env bash
# The real program on a private X server under openbox: Ctrl+T (Show Fonts)
# and Ctrl+Shift+C (Show Colors) from the document window open their panel
# with the keyboard in it, so an Escape pressed right after closes the panel,
# and the keyboard is back in the document window: S then chooses the shape
# tool there, and a drag on the canvas draws a shape.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick or python3-xlib is missing.
# usage: panel_keys_focus_on_x.sh PROGRAM
set -u
program=${1:?usage: panel_keys_focus_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

start_program "$program"
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
# Until the program has handled everything sent so far (the limit is a hang guard).
settled() { /usr/bin/python3 "$here/x_answers.py" "$doc" 60 || fail "the program does not answer"; }
settled
eval "$(xdotool getwindowgeometry --shell "$doc")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT * 2 / 3))
xdotool mousemove "$cx" "$cy" click 1
settled

panel_of() { xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -n 1; }
# Waits (up to 10 s) until the panel's window shows or goes.
wait_panel() {
    local title=$1 want=$2 i
    for i in $(seq 1 50); do
        if [ "$want" = shown ]; then [ -n "$(panel_of "$title")" ] && return 0
        else [ -z "$(panel_of "$title")" ] && return 0; fi
        sleep 0.2
    done
    return 1
}
active() { printf '%d' "$(xdotool getactivewindow 2>/dev/null || echo 0)"; }

for pair in "Fonts ctrl+t" "Colors ctrl+shift+c"; do
    set -- $pair
    title=$1 keys=$2
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    settled
    xdotool key "$keys"
    settled
    if ! wait_panel "$title" shown; then
        fail "$keys opened no $title panel"
        continue
    fi
    panel=$(panel_of "$title")
    settled
    [ "$(active)" = "$(printf '%d' "$panel")" ] || fail "$keys left the keyboard outside the $title panel"
    xdotool key Escape
    settled
    wait_panel "$title" gone || fail "Escape right after $keys left the $title panel open"
    settled
    [ "$(active)" = "$(printf '%d' "$doc")" ] || fail "after the $title panel closed the document window is not active"
done

shot() { import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/$1.png" 2>/dev/null; }
changed() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite -threshold 0 \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
xdotool key s
settled
shot before_drag
xdotool mousemove "$((cx - 60))" "$((cy - 40))" mousedown 1
xdotool mousemove "$((cx - 20))" "$((cy - 10))"
xdotool mousemove "$((cx + 40))" "$((cy + 30))" mouseup 1
settled
shot after_drag
drawn=$(changed before_drag after_drag)
[ "${drawn:-0}" -gt 200 ] || fail "S after the panels' Escape did not reach the document window: the drag drew no shape"

kill -0 "$app" 2>/dev/null || fail "the program ended"
if [ "$failed" != 0 ]; then
    cp "$work/after_drag.png" "${TMPDIR:-/tmp}/panel_keys_focus_on_x-after.png" 2>/dev/null
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "Ctrl+T and Ctrl+Shift+C open their panel with the keyboard; Escape closes it and the keys go back to the document"
exit 0
