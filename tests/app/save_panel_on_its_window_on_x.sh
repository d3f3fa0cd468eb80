#!/usr/bin/env bash
# Starts the real program on a private X server under openbox, opens a second
# window on the untitled document (View > New Window), goes back to the first
# window and chooses Save As (Ctrl+Shift+S): the panel must belong to the
# first window, and the second window must stay behind it.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
# usage: save_panel_on_its_window_on_x.sh PROGRAM
set -u
program=${1:?usage: save_panel_on_its_window_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
# View, the third title of the menu bar, then New Window, its last item but one.
xdotool mousemove --window "$doc" 178 11 click 1
sleep 0.5
xdotool mousemove --window "$doc" 244 610 click 1
second=$(window_named '^Untitled \(2\)$') || { fail "View > New Window opened no second window"; exit 1; }
first=$(window_named '^Untitled \(1\)$') || { fail "the first window is not named Untitled (1)"; exit 1; }
# The second window aside, then back to the first one.
xdotool windowmove "$second" 300 200
sleep 0.3
xdotool windowactivate --sync "$first" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+shift+s
panel=$(window_named '^Save As$') || { fail "no Save As panel came"; tail -n 40 "$work/program.log"; exit 1; }
sleep 0.5
owner=$(xprop -id "$panel" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
if [ -z "$owner" ] || [ $((owner)) -ne $((first)) ]; then
    fail "the Save As panel belongs to window ${owner:-none}, not to the first window ($first)"
fi
if [ "$(position_in_stack "$first")" -le "$(position_in_stack "$second")" ]; then
    fail "Save As raised the second window above the first one"
fi
xdotool key Escape
exit "$failed"
