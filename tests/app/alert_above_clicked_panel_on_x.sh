#!/usr/bin/env bash
# Starts the real program on a private X server under openbox, changes the
# document, shows the Colors panel over the document window and quits with
# Ctrl+Q. While the question whether to save the changes is up, a click on
# the panel must not bring the panel above the question (both float above
# ordinary windows), and once Escape has closed the panel the question has
# the keyboard: Return answers it.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
# usage: alert_above_clicked_panel_on_x.sh PROGRAM
set -u
program=${1:?usage: alert_above_clicked_panel_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"
shot() { [ -n "${ZD_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$ZD_SCREENSHOT-$1.png"; }

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
# A change: a new canvas.
xdotool key ctrl+alt+n 2>/dev/null
sleep 0.5
xdotool key ctrl+shift+c
colors=$(window_named '^Colors$') || { fail "the Colors panel did not open"; exit 1; }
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
# A click on the panel, away from the question.
eval "$(xdotool getwindowgeometry --shell "$question")"
q_x=$X q_y=$Y q_w=$WIDTH q_h=$HEIGHT
eval "$(xdotool getwindowgeometry --shell "$colors")"
click_x=$((X + WIDTH / 2)) click_y=$((Y + 12))
if [ "$click_x" -ge "$q_x" ] && [ "$click_x" -lt $((q_x + q_w)) ] && [ "$click_y" -ge "$q_y" ] && [ "$click_y" -lt $((q_y + q_h)) ]; then
    click_y=$((Y + HEIGHT - 12))
fi
xdotool mousemove "$click_x" "$click_y" click 1
sleep 1
shot clicked
above=$(position_in_stack "$question")
panel=$(position_in_stack "$colors")
if [ "$above" -le "$panel" ]; then
    fail "after a click on the Colors panel the save question ($above) is under it ($panel) in the window stack"
fi
# Escape in the panel closes it; the question stays, and gets the keyboard.
active=$(xdotool getactivewindow 2>/dev/null)
if [ $((active)) -ne $((colors)) ]; then
    xdotool windowactivate --sync "$colors" >/dev/null 2>&1
    sleep 0.5
fi
xdotool key Escape
sleep 1
if xdotool search --all --onlyvisible --pid "$app" --name '^Colors$' >/dev/null 2>&1; then
    fail "Escape in the Colors panel did not close it"
fi
if ! xdotool search --all --onlyvisible --pid "$app" --name '^Do you want to save' >/dev/null 2>&1; then
    fail "the save question went before it was answered"
    exit 1
fi
xdotool key Return
sleep 1
shot answered
if xdotool search --all --onlyvisible --pid "$app" --name '^Do you want to save' >/dev/null 2>&1; then
    fail "Return did not answer the save question (active window $(xdotool getactivewindow getwindowname 2>/dev/null))"
fi
exit "$failed"
