#!/usr/bin/env bash
# Starts the real program on a private 1600x1000 X server under openbox with
# fresh settings, opens the Colors panel (Ctrl+Shift+C) and chooses the
# Pattern Palette page from its page pop-up: the page makes the panel much
# taller, and the panel's whole frame (title bar and borders, as the window
# manager reports them once it has framed the taller window) must stay
# inside the screen's work area.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
# usage: colors_pattern_palette_on_x.sh PROGRAM
set -u
program=${1:?usage: colors_pattern_palette_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop xwininfo
start_display main DISPLAY 1600x1000x24 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

# The client area of a window (x y width height) and the window manager's
# borders around it (left right top bottom).
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','; }

visible_windows() { xdotool search --all --onlyvisible --pid "$app" --name '' 2>/dev/null | sort; }
# Waits (up to 10 s) until the panel's client geometry stays the same for
# half a second, so a busy machine's late placement is not read.
settled_geometry() {
    local i now last=
    for i in $(seq 1 40); do
        now=$(client_geometry "$1")
        [ -n "$last" ] && [ "$now" = "$last" ] && break
        last=$now
        sleep 0.25
    done
    echo "$now"
}

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+shift+c
panel=$(window_named '^Colors$') || { fail "the Colors panel did not open"; tail -n 40 "$work/program.log"; exit 1; }
sleep 0.5
read -r x y w h <<<"$(settled_geometry "$panel")"
opened_height=$h

# The page pop-up sits under the hex field, 93 points in and 380 down from
# the client area's top-left corner of a panel on its Swatches page; its
# menu opens over it with Swatches, Patterns, then the Pattern Palette, the
# last 44 points under the pop-up's middle.
before=$(visible_windows)
xdotool mousemove $((x + 93)) $((y + 380)) click 1
# The menu's window, waited for (a busy machine is slow to show it).
menu=
for i in $(seq 1 80); do
    menu=$(comm -13 <(echo "$before") <(visible_windows) | head -n 1)
    [ -n "$menu" ] && break
    sleep 0.1
done
[ -n "$menu" ] || { fail "the page pop-up's menu did not open"; exit 1; }
sleep 0.3
xdotool mousemove $((x + 62)) $((y + 424))
sleep 0.3
xdotool click 1
# The taller page, waited for, then its frame left to settle.
for i in $(seq 1 60); do
    read -r _ _ _ h <<<"$(client_geometry "$panel")"
    [ "${h:-0}" -gt $((opened_height + 100)) ] && break
    sleep 0.25
done
sleep 0.5

read -r x y w h <<<"$(settled_geometry "$panel")"
# A busy window manager may set the frame's extents a while after it framed
# the taller window: waited for (up to 10 s).
for i in $(seq 1 40); do
    read -r left right top bottom <<<"$(frame_extents "$panel")"
    [ -n "${bottom:-}" ] && break
    sleep 0.25
done
read -r area_x area_y area_w area_h _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= *//' | tr -d ',')"
[ -n "${ZD_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$ZD_SCREENSHOT"
if [ -z "${bottom:-}" ]; then
    fail "the window manager gave the Colors panel no frame extents"
    exit 1
fi
if [ "$h" -le $((opened_height + 100)) ]; then
    fail "the Pattern Palette page did not show (the panel is ${h} high, ${opened_height} before)"
fi
echo "Colors panel: client ${w}x${h}+${x}+${y}, borders $left $right $top $bottom; work area ${area_w}x${area_h}+${area_x}+${area_y}"
[ $((x - left)) -ge "$area_x" ] || fail "the panel's left edge ($((x - left))) is left of the work area ($area_x)"
[ $((y - top)) -ge "$area_y" ] || fail "the panel's title bar ($((y - top))) is above the work area ($area_y)"
[ $((x + w + right)) -le $((area_x + area_w)) ] ||
    fail "the panel's right edge ($((x + w + right))) is right of the work area ($((area_x + area_w)))"
[ $((y + h + bottom)) -le $((area_y + area_h)) ] ||
    fail "the panel's bottom edge ($((y + h + bottom))) is below the work area ($((area_y + area_h)))"
exit "$failed"
