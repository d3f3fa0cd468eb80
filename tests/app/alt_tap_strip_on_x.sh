#!/usr/bin/env bash
# The real program on a private X server under openbox, with the strip of
# buttons under the toolbar shown: holding Alt switches the strip's Zoom
# button to Zoom Out, and a lone Alt tap (press and release, nothing between)
# brings the strip back to its plain images at the release, while the tap
# still starts the menu bar's keyboard navigation (Down then opens a menu).
# Nothing waits for a time: each step waits until the program has handled
# the input sent so far (it answers a ping from its event loop) and looks
# again, a bounded number of times, for what the step should show.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick or python3
# with Xlib is missing.
# usage: alt_tap_strip_on_x.sh PROGRAM
set -u
program=${1:?usage: alt_tap_strip_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert python3
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

# The strip is shown from the start.
mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ZDShowTouchBar</key>
	<true/>
</dict>
</plist>
PLIST

start_program "$program"
# Until the program has handled everything sent to it (the hang guard ends the test).
answered() {
    /usr/bin/python3 "$here/x_answers.py" "$doc" 120 && return 0
    echo "FAILED: the program did not answer (hung or gone)"
    tail -n 40 "$work/program.log"
    exit 1
}
# until CHECK...: runs the check after each answer, at most 40 times.
until_true() {
    local i
    for i in $(seq 1 40); do
        answered
        "$@" && return 0
    done
    return 1
}
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
answered
eval "$(xdotool getwindowgeometry --shell "$doc")"
# The keys go to the canvas; the pointer rests there, away from the strip.
xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT * 2 / 3))" click 1
answered

shot() {
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/$1.png" 2>/dev/null
    [ -n "${KEEP_SHOTS:-}" ] && cp "$work/$1.png" "$KEEP_SHOTS-$1.png"
}
# The box (WxH+X+Y) of the pixels that differ between two shots, or "none".
changed_box() {
    local box
    box=$(convert "$work/$1.png" "$work/$2.png" -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null)
    case "$box" in ""|0x0*) echo none ;; *) echo "$box" ;; esac
}
# How many pixels differ between two shots inside a box.
changed_in() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite -crop "$3" +repage -threshold 0 \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
visible_windows() { xdotool search --all --onlyvisible --pid "$app" --name '' 2>/dev/null | wc -l; }

# The plain window once it holds still: two shots alike.
still() { shot plain; shot again; [ "$(changed_box plain again)" = none ]; }
until_true still
switched=none
alt_shown() { shot held; switched=$(changed_box plain held); [ "$switched" != none ]; }
left=
plain_back() { shot released; left=$(changed_in plain released "$switched"); [ "$left" = 0 ]; }
xdotool keydown alt
until_true alt_shown
echo "holding Alt changed $switched"
xdotool keyup alt
if [ "$switched" = none ]; then
    fail "holding Alt changed nothing in the window (the strip's Zoom button should read Zoom Out)"
else
    until_true plain_back || fail "after the Alt tap $left pixels of the strip still show the Alt images"
fi

# The tap left the menu bar taking the keys: Down opens its first menu.
more_windows() { after=$(visible_windows); [ "$after" -gt "$before" ]; }
before=$(visible_windows)
xdotool key Down
until_true more_windows || fail "Down after the Alt tap opened no menu ($before windows before, $after after)"
xdotool key Escape
answered
xdotool key Escape
answered

kill -0 "$app" 2>/dev/null || fail "the program ended"
if [ "$failed" != 0 ]; then
    cp "$work/held.png" "${TMPDIR:-/tmp}/alt_tap_strip_on_x-held.png" 2>/dev/null
    cp "$work/released.png" "${TMPDIR:-/tmp}/alt_tap_strip_on_x-released.png" 2>/dev/null
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "Alt held switched the strip; the tap's release brought its plain images back; the menu bar took the keys"
exit 0
