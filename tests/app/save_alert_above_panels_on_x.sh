#!/usr/bin/env bash
# Starts the real program on a private X server under openbox, changes the
# document, shows the Colors panel over the document window, and quits with
# Ctrl+Q: the question whether to save the changes must come above the
# panel (which floats above ordinary windows) in the window manager's
# stacking order, so that nothing of it is covered.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
# usage: save_alert_above_panels_on_x.sh PROGRAM
set -u
program=${1:?usage: save_alert_above_panels_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

# The windows from bottom to top, as the window manager stacks them.

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
# A change: a new canvas.
xdotool key ctrl+alt+n 2>/dev/null
sleep 0.5
xdotool key ctrl+shift+c
colors=$(window_named '^Colors$') || { fail "the Colors panel did not open"; exit 1; }
# The panel over the middle of the document window, where the question comes.
eval "$(xdotool getwindowgeometry --shell "$doc")"
xdotool windowmove "$colors" $((X + WIDTH / 2 - 150)) $((Y + HEIGHT / 2 - 250))
sleep 0.5
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.3
xdotool key ctrl+q
question=$(window_named '^Do you want to save') || {
    fail "no save question came"
    tail -n 40 "$work/program.log"
    exit 1
}
sleep 0.5
above=$(position_in_stack "$question")
panel=$(position_in_stack "$colors")
if [ "$above" -le "$panel" ]; then
    fail "the save question ($above) is under the Colors panel ($panel) in the window stack"
fi
exit "$failed"
