#!/usr/bin/env bash
# The real program on a private X server under openbox: text of two lines is
# typed into a new text graphic and, while it is edited, Format > Text >
# Line Spacing > Loosen is chosen from the menu bar with the keyboard, once
# with Return and once with Shift+Return. The gap between the lines, read
# from the screen, grows by about a point for the plain choice and by about
# ten for the Shift choice: the menu item's action sees the modifiers held
# as it was chosen.
# Nothing waits for a time: each step waits until the program has handled
# the input sent so far (it answers a ping from its event loop), and each
# picture is taken once the screen shows the redraw and holds still.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick's import or
# python3 with Xlib is missing.
# usage: menu_modifiers_on_x.sh PROGRAM
set -u
program=${1:?usage: menu_modifiers_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert compare python3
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
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
answered
eval "$(xdotool getwindowgeometry --shell "$doc")"
# A point in the canvas: left of the window's middle, below its tool bar.
cx=$((X + WIDTH * 2 / 5))
cy=$((Y + HEIGHT / 3))

# The text tool, a click on the canvas, two short lines (no wrapping), all of them selected.
xdotool key t
answered
xdotool mousemove "$cx" "$cy" click 1
answered
xdotool type --delay 40 "one"
xdotool key Return
xdotool type --delay 40 "two"
answered
xdotool key ctrl+a
answered

shoot() { import -window root -crop "400x240+$((cx - 200))+$((cy - 80))" "$1" 2>/dev/null; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# The picture around the text once the program has handled what was sent and
# the screen holds still (two pictures alike, the program answering between
# them); with a picture given, only once it differs from that one: the redraw
# the step should cause was seen. Fails after 60 pictures without one.
settled_shot() {
    local before=${1:-} i
    answered
    shoot "$work/shot.png"
    for i in $(seq 1 60); do
        answered
        shoot "$work/next.png"
        if same_picture "$work/shot.png" "$work/next.png" && { [ -z "$before" ] || ! same_picture "$before" "$work/shot.png"; }; then
            [ -n "${KEEP_SHOTS:-}" ] && cp "$work/shot.png" "$KEEP_SHOTS-$(date +%s%N).png"
            return 0
        fi
        mv "$work/next.png" "$work/shot.png"
    done
    echo "FAILED: no redraw of the text was seen on the screen"
    tail -n 40 "$work/program.log"
    exit 1
}

# The height of the dark ink in a picture (screen rows).
ink_height() {
    python3 - "$1" <<'PY'
import subprocess, sys
out = subprocess.run(["convert", sys.argv[1], "-colorspace", "Gray", "-depth", "8", "txt:-"],
                     capture_output=True, text=True).stdout
rows = set()
for line in out.splitlines()[1:]:
    at, _, rest = line.partition(":")
    x, y = (int(v) for v in at.split(","))
    value = int(rest.split("(")[1].split(")")[0].split(",")[0].split(".")[0])
    if value < 80:
        rows.add(y)
print(max(rows) - min(rows) + 1 if rows else 0)
PY
}

# Format (after ZorvDravel, File, Edit, View, Insert) > Text > Line Spacing >
# Loosen, then the picture once the redraw it causes was seen. The program
# takes each key in turn, so each step waits only for it to have handled them.
choose_loosen() {
    local i
    cp "$work/shot.png" "$work/before.png"
    xdotool key alt
    answered
    for i in 1 2 3 4 5; do xdotool key Right; done
    xdotool key Down Down   # Font, Text
    answered
    xdotool key Right       # Align Left
    answered
    for i in $(seq 1 9); do xdotool key Down; done  # Line Spacing
    xdotool key Right       # Tighten
    answered
    xdotool key Down        # Loosen
    answered
    xdotool key "$1"
    settled_shot "$work/before.png"
}

settled_shot
start=$(ink_height "$work/shot.png")
choose_loosen Return
plain=$(ink_height "$work/shot.png")
choose_loosen shift+Return
shifted=$(ink_height "$work/shot.png")
echo "ink heights: $start at first, $plain after Loosen, $shifted after Shift+Loosen"

failed=0
if [ "$start" -lt 12 ]; then
    echo "FAILED: no two lines of text were found on the screen"
    failed=1
fi
grow_plain=$((plain - start))
grow_shift=$((shifted - plain))
if [ "$grow_plain" -lt 0 ] || [ "$grow_plain" -gt 3 ]; then
    echo "FAILED: Loosen moved the lines apart by $grow_plain pixels (about 1 expected)"
    failed=1
fi
if [ "$grow_shift" -lt 7 ] || [ "$grow_shift" -gt 13 ]; then
    echo "FAILED: Shift+Loosen moved the lines apart by $grow_shift pixels (about 10 expected)"
    failed=1
fi
if [ "$failed" != 0 ]; then
    cp "$work/shot.png" "${TMPDIR:-/tmp}/menu_modifiers_on_x-last.png" 2>/dev/null
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "Loosen stepped by one point and Shift+Loosen by ten"
exit 0
