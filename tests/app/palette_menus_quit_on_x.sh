#!/usr/bin/env bash
# The real program on a private X server under openbox, with the whole tool
# palette shown: a press held on the rubber stamp opens its menu and Escape
# closes it; a click in the style brush's pop-up arrow (which also chooses
# the brush) opens the brush's menu with its first item at the arrow, an item
# chosen there closes it, and the menu opened again closes with Escape. Then
# Ctrl+Q ends the program by itself with status 0.
# The palette's buttons are found on the screen: the brush's pop-up arrow is
# the only small dark triangle on a light button ground in the tool bar's row
# (the stamp's arrow touches its picture's base line); the stamp is the next
# button.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or ImageMagick is missing.
# usage: palette_menus_quit_on_x.sh PROGRAM
set -u
program=${1:?usage: palette_menus_quit_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool import convert awk
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

# Every tool in the palette (the brush and the stamp come after its divider).
mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ExpandedTools</key>
	<true/>
</dict>
</plist>
PLIST

start_program "$program" ZD_EXIT_CHECKS=1
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 1
eval "$(xdotool getwindowgeometry --shell "$doc")"

visible_windows() { xdotool search --all --onlyvisible --pid "$app" --name '' 2>/dev/null | sort; }
# The brush's pop-up arrow on the screen: sets ax, ay (the arrow's middle) or fails.
find_brush_arrow() {
    local i found
    for i in $(seq 1 20); do
        import -window root -crop "700x70+$X+$Y" +repage "$work/row.png" 2>/dev/null
        found=$(convert "$work/row.png" -colorspace gray txt:- | awk -F'[ ,:()]+' '
            NR > 1 { g[$1 "," $2] = $3; if ($1 > W) W = $1; if ($2 > H) H = $2 }
            function d(x, y) { return g[x "," y] < 130 }
            function l(x, y) { return g[x "," y] > 170 }
            END {
                for (y = 1; y < H - 3; y++)
                    for (x = 1; x < W - 5; x++)
                        if (d(x, y) && d(x + 1, y) && d(x + 2, y) &&
                            l(x - 1, y - 1) && l(x, y - 1) && l(x + 1, y - 1) && l(x + 2, y - 1) && l(x + 3, y - 1) &&
                            (d(x + 1, y + 2) || d(x + 2, y + 2)) && l(x - 1, y + 2) && l(x + 3, y + 2) &&
                            l(x, y + 3) && l(x + 1, y + 3) && l(x + 2, y + 3) && l(x + 3, y + 3)) {
                            print x + 1, y + 1
                            exit
                        }
            }')
        if [ -n "$found" ]; then
            ax=$((X + ${found% *})) ay=$((Y + ${found#* }))
            return 0
        fi
        sleep 0.25
    done
    return 1
}
# The window that came since BEFORE (the pop-up menu): sets menu, mx, my.
menu_window() {
    local i
    for i in $(seq 1 40); do
        menu=$(comm -13 <(echo "$1") <(visible_windows) | head -n 1)
        if [ -n "$menu" ]; then
            eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/M_/')"
            mx=$M_X my=$M_Y
            return 0
        fi
        sleep 0.1
    done
    return 1
}
menu_closed() {
    local i
    for i in $(seq 1 40); do
        [ "$(visible_windows)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

find_brush_arrow || { fail "the style brush's pop-up arrow was not found in the tool bar"; tail -n 40 "$work/program.log"; exit 1; }
echo "the style brush's arrow is at $ax,$ay"

# The rubber stamp, held: its menu opens; Escape closes it.
before=$(visible_windows)
xdotool mousemove "$((ax + 22))" "$((ay - 9))" mousedown 1
if menu_window "$before"; then
    xdotool mouseup 1
    xdotool key Escape
    menu_closed "$before" || fail "Escape left the rubber stamp's menu open"
else
    xdotool mouseup 1
    fail "a press held on the rubber stamp opened no menu"
fi

# The brush's arrow: the menu opens with its first item at the arrow.
find_brush_arrow || fail "the style brush's pop-up arrow was not found after the stamp's menu"
before=$(visible_windows)
xdotool mousemove "$ax" "$ay" click 1
if menu_window "$before"; then
    echo "the brush's menu opened at $mx,$my for an arrow at $ax,$ay"
    dx=$((mx - ax)) dy=$((my - ay))
    [ "${dx#-}" -le 16 ] && [ "${dy#-}" -le 16 ] ||
        fail "the brush's menu opened at $mx,$my, away from its arrow at $ax,$ay"
    # Its second item (Stroke) is chosen: the menu closes.
    xdotool mousemove "$((mx + 40))" "$((my + 30))" click 1
    menu_closed "$before" || fail "choosing an item left the brush's menu open"
    # Open again and close with Escape.
    xdotool mousemove "$ax" "$ay" click 1
    if menu_window "$before"; then
        xdotool key Escape
        menu_closed "$before" || fail "Escape left the brush's menu open"
    else
        fail "a second click in the brush's arrow opened no menu"
    fi
else
    fail "a click in the style brush's arrow opened no menu"
fi

# Quit. The document is unmodified: no save question.
xdotool key ctrl+q
status=
for i in $(seq 1 150); do
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        status=$?
        break
    fi
    sleep 0.2
done
if [ -z "$status" ]; then
    fail "the program did not end within 30 s of Ctrl+Q after the palette's menus"
    import -window root "${TMPDIR:-/tmp}/palette_menus_quit_on_x-after.png" 2>/dev/null
elif [ "$status" != 0 ]; then
    fail "the program ended with status $status"
fi
if [ "$failed" != 0 ]; then
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "the palette's menus opened at their places and closed; Ctrl+Q then ended the program"
exit 0
