#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with the
# stencils browsed in a floating window, puts that window over the place of
# the Export sheet's buttons, and opens the Export sheet (Ctrl+Shift+E): the
# sheet must come above the floating window in the window manager's stacking
# order, so that the panel covers none of its buttons.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
# usage: export_sheet_above_panels_on_x.sh PROGRAM
set -u
program=${1:?usage: export_sheet_above_panels_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

# The stencils browse in a window of their own.
mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>StencilBrowserDisplayPreference</key>
	<integer>1</integer>
</dict>
</plist>
PLIST
start_program "$program"

# The windows from bottom to top, as the window manager stacks them.
focus_document() {
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    sleep 0.3
}
open_export() {
    focus_document
    xdotool key ctrl+shift+e
    window_named '^Export$'
}

# Where the sheet shows, to put the panel over its lower half (its buttons).
sheet=$(open_export) || { fail "the Export sheet did not open"; tail -n 40 "$work/program.log"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$sheet")"
sheet_x=$X sheet_y=$Y sheet_w=$WIDTH sheet_h=$HEIGHT
xdotool key Escape
sleep 0.5

# Window > Stencils (after Minimize, Zoom, Inspectors and Style Tray).
focus_document
xdotool key alt
sleep 0.3
for i in $(seq 1 9); do xdotool key Right; sleep 0.05; done
for i in $(seq 1 4); do xdotool key Down; sleep 0.05; done
xdotool key Return
stencils=$(window_named '^Stencils$') || { fail "no floating stencil window opened"; exit 1; }
sleep 0.5
xdotool windowmove "$stencils" $((sheet_x + sheet_w - 300)) $((sheet_y + sheet_h - 250))
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$stencils")"
panel_x=$X panel_y=$Y panel_w=$WIDTH panel_h=$HEIGHT

sheet=$(open_export) || { fail "the Export sheet did not open again"; tail -n 40 "$work/program.log"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$sheet")"
# The test means something only while the two overlap where the buttons are.
if [ $((panel_x)) -ge $((X + WIDTH)) ] || [ $((panel_y)) -ge $((Y + HEIGHT)) ] ||
   [ $((panel_x + panel_w)) -le $((X + WIDTH - 200)) ] || [ $((panel_y + panel_h)) -le $((Y + HEIGHT - 40)) ]; then
    fail "the stencil window (${panel_w}x${panel_h}+${panel_x}+${panel_y}) is not over the sheet's buttons (${WIDTH}x${HEIGHT}+${X}+${Y})"
fi
above=$(position_in_stack "$sheet")
panel=$(position_in_stack "$stencils")
if [ "$above" -le "$panel" ]; then
    fail "the Export sheet ($above) is under the floating stencil window ($panel) in the window stack"
fi
[ -n "${ZD_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$ZD_SCREENSHOT"
exit "$failed"
