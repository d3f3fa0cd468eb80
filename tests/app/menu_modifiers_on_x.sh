#!/usr/bin/env bash
# The real program on a private X server under openbox: text of two lines is
# typed into a new text graphic and, while it is edited, Format > Text >
# Line Spacing > Loosen is chosen from the menu bar with the keyboard, once
# with Return and once with Shift+Return. The gap between the lines, read
# from the screen, grows by about a point for the plain choice and by about
# ten for the Shift choice: the menu item's action sees the modifiers held
# as it was chosen.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick's import or
# python3 is missing.
# usage: menu_modifiers_on_x.sh PROGRAM
set -u
program=${1:?usage: menu_modifiers_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert python3
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

env -u ZD_RUNNING_TESTS QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

doc=
for i in $(seq 1 150); do
    kill -0 "$app" 2>/dev/null || break
    doc=$(xdotool search --onlyvisible --pid "$app" --name '^Untitled$' 2>/dev/null | head -n 1)
    [ -n "$doc" ] && break
    sleep 0.2
done
if [ -z "$doc" ]; then
    echo "FAILED: the document window did not open"
    tail -n 40 "$work/program.log"
    exit 1
fi
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$doc")"
# A point in the canvas: left of the window's middle, below its tool bar.
cx=$((X + WIDTH * 2 / 5))
cy=$((Y + HEIGHT / 3))

# The text tool, a click on the canvas, two short lines (no wrapping), all of them selected.
xdotool key t
sleep 0.3
xdotool mousemove "$cx" "$cy" click 1
sleep 0.6
xdotool type --delay 40 "one"
xdotool key Return
xdotool type --delay 40 "two"
sleep 0.3
xdotool key ctrl+a
sleep 0.3

# The height of the dark ink around the text (screen rows).
ink_height() {
    import -window root -crop "400x240+$((cx - 200))+$((cy - 80))" "$work/shot.png" 2>/dev/null
    [ -n "${KEEP_SHOTS:-}" ] && cp "$work/shot.png" "$KEEP_SHOTS-$(date +%s%N).png"
    python3 - "$work/shot.png" <<'PY'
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

# Format (after ZorvDravel, File, Edit, View, Insert) > Text > Line Spacing > Loosen.
choose_loosen() {
    local i
    xdotool key alt
    sleep 0.3
    for i in 1 2 3 4 5; do xdotool key Right; sleep 0.05; done
    xdotool key Down; sleep 0.1   # Font
    xdotool key Down; sleep 0.1   # Text
    xdotool key Right; sleep 0.2  # Align Left
    for i in $(seq 1 9); do xdotool key Down; sleep 0.05; done  # Line Spacing
    xdotool key Right; sleep 0.2  # Tighten
    xdotool key Down; sleep 0.1   # Loosen
    xdotool key "$1"
    sleep 0.8
}

start=$(ink_height)
choose_loosen Return
plain=$(ink_height)
choose_loosen shift+Return
shifted=$(ink_height)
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
