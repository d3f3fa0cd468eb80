#!/usr/bin/env bash
# The real program on a private X server under openbox: a line dragged out
# and released over empty canvas follows the pointer until the next click.
# A click beside the canvas (the sidebar) or in another document window
# gives the line up: the document stays unedited, and the other window,
# which the window manager activates for the click, stays active. So does
# the desktop turning to another program. A click
# inside the canvas still ends the line (the document is then edited), so
# the title says what the canvas holds.
# Nothing waits for a time: each step waits until the program has handled
# the input sent so far (it answers a ping from its event loop).
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick or python3
# with Xlib is missing.
# usage: line_click_elsewhere_on_x.sh PROGRAM
set -u
program=${1:?usage: line_click_elsewhere_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import python3
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY 1920x1080x24 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
setxkbmap us 2>/dev/null

start_program "$program"
shot() { import -window root "$work/shot-$1.png" 2>/dev/null; }
title() { xdotool getwindowname "$1" 2>/dev/null; }

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
program_answers "$doc"
eval "$(xdotool getwindowgeometry --shell "$doc")"
cx=$((X + WIDTH * 2 / 5))
cy=$((Y + HEIGHT / 2))

# The line tool; a press, a drag and a release over empty canvas, then the
# pointer moves on: the line's free end follows it.
draw_line() {
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    program_answers "$doc"
    xdotool mousemove "$((cx - 80))" "$((cy - 40))"
    xdotool key c
    program_answers "$doc"
    xdotool mousedown 1
    xdotool mousemove "$((cx - 40))" "$((cy - 20))"
    xdotool mousemove "$cx" "$cy"
    program_answers "$doc"
    xdotool mouseup 1
    program_answers "$doc"
    xdotool mousemove "$((cx + 40))" "$((cy + 30))"
    program_answers "$doc"
}
click_at() {
    xdotool mousemove "$1" "$2"
    program_answers "$doc"
    xdotool mousedown 1
    xdotool mouseup 1
}

# Beside the canvas, in its window: the sidebar's empty part.
draw_line
click_at "$((X + 60))" "$((Y + HEIGHT * 3 / 4))"
program_answers "$doc"
shot sidebar
[ "$(title "$doc")" = Untitled ] || fail "a click on the sidebar ended the line (the title is \"$(title "$doc")\")"

# In another document window, beside the first one's canvas (a line the
# click before kept is undone first, so this case tells its own outcome).
if [ "$(title "$doc")" != Untitled ]; then
    xdotool key ctrl+z
    program_answers "$doc"
fi
xdotool key ctrl+n
second=$(window_named '^Untitled 2$') || { echo "FAILED: the second document window did not open"; exit 1; }
program_answers "$second"
xdotool windowmove --sync "$second" "$((X + WIDTH - 300))" "$((Y + 150))" >/dev/null 2>&1
program_answers "$second"
draw_line
eval "$(xdotool getwindowgeometry --shell --prefix S_ "$second")"
click_at "$((X + WIDTH + 150))" "$((S_Y + S_HEIGHT / 2))"
program_answers "$second"
program_answers "$doc"
shot other_window
[ "$(title "$doc")" = Untitled ] || fail "a click in another window ended the line (the title is \"$(title "$doc")\")"
active=$(xdotool getactivewindow 2>/dev/null)
[ "$((active))" -eq "$((second))" ] || fail "the window clicked did not stay active"

# The desktop turns to another program: the line is given up, so the
# click that comes back to the window and lands inside the canvas makes no
# line (it would end one still waiting).
if [ "$(title "$doc")" != Untitled ]; then
    xdotool key ctrl+z
    program_answers "$doc"
fi
/usr/bin/python3 "$(dirname "$0")/x_other_program.py" "Another program" >"$work/other.id" 2>"$work/other.log" &
pids+=($!)
for i in $(seq 1 100); do [ -s "$work/other.id" ] && break; sleep 0.1; done
other=$(head -n 1 "$work/other.id")
[ -n "$other" ] || { echo "FAILED: the other program's window did not map"; cat "$work/other.log"; exit 1; }
draw_line
xdotool windowactivate --sync "$other" >/dev/null 2>&1
program_answers "$doc"
shot another_program
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
program_answers "$doc"
click_at "$((cx + 40))" "$((cy + 30))"
program_answers "$doc"
shot back_from_another_program
[ "$(title "$doc")" = Untitled ] || fail "the line was kept while another program had the focus (the title is \"$(title "$doc")\")"

# Inside the canvas the click ends the line: the document is edited.
draw_line
click_at "$((cx + 40))" "$((cy + 30))"
program_answers "$doc"
shot inside
case "$(title "$doc")" in
    Untitled\*) ;;
    *) fail "a click inside the canvas made no line (the title is \"$(title "$doc")\")" ;;
esac

kill -0 "$app" 2>/dev/null || fail "the program ended"
if [ "$failed" != 0 ]; then
    for f in "$work"/shot-*.png; do cp "$f" "${TMPDIR:-/tmp}/line_click_elsewhere_on_x-${f##*/shot-}" 2>/dev/null; done
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "clicks beside the canvas and in another window, and another program, gave the line up; a click inside ended it"
exit 0
