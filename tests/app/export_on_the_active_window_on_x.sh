#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with two
# documents: the untitled one in two windows (View > New Window on
# Document), then a second new document. The user goes back to the first
# window (the window manager activates and raises it), chooses Save a Copy
# (Ctrl+Alt+Shift+S) with a PDF name and takes Export… in the alert that
# follows: the Export sheet must come on the first window, the one the user
# works in, not on the document's other window nor on the other document.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: export_on_the_active_window_on_x.sh PROGRAM
set -u
program=${1:?usage: export_on_the_active_window_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
# A screen the windows fit on where the test puts them apart: moved past its
# edge, the program pulls a window back inside once the window manager has
# framed it, which on a loaded machine comes after the moves and lays the
# windows over one another again.
start_display main DISPLAY 1920x1200x24 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
# Freed memory filled at once (no per-thread cache keeps it as it was): a
# panel or alert used after it is freed, as when a sheet's dialog is freed in
# the modal loop of the alert its completion runs, makes the program fail in
# every run instead of now and then.
start_program "$program" MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0

# Whether the sheet lies where a sheet of the window shows: centred under its
# menu and tool bars, near its top.
sheet_is_on() {
    local sx sy
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    sx=$((X + WIDTH / 2)) sy=$Y
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local dx=$((sx - X - WIDTH / 2)) dy=$((sy - Y))
    [ "${dx#-}" -le 30 ] && [ "$dy" -ge 0 ] && [ "$dy" -le 160 ]
}

visible_windows() { xdotool search --all --onlyvisible --pid "$app" --name '' 2>/dev/null | sort; }
# Waits (up to 10 s) for a window of the program that was not there in BEFORE.
new_window() {
    local i w
    for i in $(seq 1 100); do
        w=$(comm -13 <(echo "$1") <(visible_windows) | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
# View, the third title of the menu bar, then New Window on Document, its last item but one.
before=$(visible_windows)
xdotool mousemove --window "$doc" 178 11 click 1
new_window "$before" >/dev/null || { fail "the View menu did not open"; exit 1; }
sleep 0.3
xdotool mousemove --window "$doc" 244 610 click 1
second=$(window_named '^Untitled \(2\)$') || { fail "View > New Window opened no second window"; exit 1; }
first=$(window_named '^Untitled \(1\)$') || { fail "the first window is not named Untitled (1)"; exit 1; }
xdotool windowmove "$second" 300 200
sleep 0.3
# A second document, in front of both.
xdotool windowactivate --sync "$second" >/dev/null 2>&1
xdotool key ctrl+n
other=$(window_named '^Untitled 2$') || { fail "File > New opened no second document"; exit 1; }
xdotool windowmove "$other" 500 240
sleep 0.5
# Back to the first window, as a click on it does. A busy window manager
# may still give the new document's window the focus it gives a window it
# has just mapped, after this: the first window is activated again until
# it is still the active one half a second later (10 s at most).
for i in $(seq 1 20); do
    xdotool windowactivate --sync "$first" >/dev/null 2>&1
    sleep 0.5
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ] && break
done
xdotool key ctrl+alt+shift+s
panel=$(window_named '^Save a Copy$') || { fail "no Save a Copy panel came"; tail -n 40 "$work/program.log"; exit 1; }
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 30 copy.pdf
before=$(visible_windows)
xdotool key Return
# The alert: "Export…" is its first button, taken with Return.
alert=$(new_window "$before") || { fail "no alert came after Save a Copy as PDF"; tail -n 40 "$work/program.log"; exit 1; }
sleep 0.5
xdotool windowactivate --sync "$alert" >/dev/null 2>&1
xdotool key Return
sheet=$(window_named '^Export$') || {
    kill -0 "$app" 2>/dev/null || { fail "the program ended after Export… in the alert"; tail -n 40 "$work/program.log"; exit 1; }
    fail "Export… opened no Export sheet"; tail -n 40 "$work/program.log"; exit 1
}
sleep 0.5
# The windows lie apart enough to tell where the sheet belongs.
eval "$(xdotool getwindowgeometry --shell "$first")"
first_y=$Y
eval "$(xdotool getwindowgeometry --shell "$second")"
[ $((Y - first_y)) -ge 120 ] || fail "the second window is not below the first one (${first_y}, $Y)"
sheet_is_on "$first" || fail "the Export sheet is not on the first window: $(xdotool getwindowgeometry "$sheet" | tr '\n' ' ')"
sheet_is_on "$second" && fail "the Export sheet is on the document's other window"
sheet_is_on "$other" && fail "the Export sheet is on the other document's window"
[ -n "${ZD_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$ZD_SCREENSHOT"
xdotool key Escape
sleep 0.5
kill -0 "$app" 2>/dev/null || { fail "the program ended when the Export sheet was cancelled"; tail -n 40 "$work/program.log"; }
exit "$failed"
