#!/usr/bin/env bash
# The real program on a private X server under openbox, launched three times
# with one home: in each session Ctrl+T and Ctrl+Shift+C show the Fonts and
# Colors panels at the size they had in the first, wholly on the screen, and
# the frame each panel keeps in the settings is the size it shows at.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: panel_frames_relaunch_on_x.sh PROGRAM
set -u
program=${1:?usage: panel_frames_relaunch_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
screen_w=1280 screen_h=800

settled() { /usr/bin/python3 "$here/x_answers.py" "$doc" 60 || fail "the program does not answer"; }
panel_of() { xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -n 1; }
wait_panel() {
    local title=$1 want=$2 i
    for i in $(seq 1 50); do
        if [ "$want" = shown ]; then [ -n "$(panel_of "$title")" ] && return 0
        else [ -z "$(panel_of "$title")" ] && return 0; fi
        sleep 0.2
    done
    return 1
}

declare -A first
for session in 1 2 3; do
    start_program "$program"
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    settled
    for pair in "Fonts ctrl+t" "Colors ctrl+shift+c"; do
        set -- $pair
        title=$1 keys=$2
        xdotool windowactivate --sync "$doc" >/dev/null 2>&1
        settled
        xdotool key "$keys"
        settled
        if ! wait_panel "$title" shown; then
            fail "session $session: $keys opened no $title panel"
            continue
        fi
        settled
        eval "$(xdotool getwindowgeometry --shell "$(panel_of "$title")")"
        size="${WIDTH}x${HEIGHT}"
        echo "session $session: $title panel ${size} at $X,$Y"
        [ -n "${first[$title]:-}" ] || first[$title]=$size
        [ "$size" = "${first[$title]}" ] ||
            fail "session $session: the $title panel shows at $size, not at its first size ${first[$title]}"
        [ "$WIDTH" -ge 100 ] && [ "$HEIGHT" -ge 100 ] || fail "session $session: the $title panel is only $size"
        [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $screen_w ] && [ $((Y + HEIGHT)) -le $screen_h ] ||
            fail "session $session: the $title panel ($size at $X,$Y) is not wholly on the ${screen_w}x${screen_h} screen"
        xdotool key Escape
        settled
        wait_panel "$title" gone || fail "session $session: Escape left the $title panel open"
    done
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    xdotool key ctrl+q
    for i in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$app" 2>/dev/null; then
        fail "session $session: Ctrl+Q did not end the program"
        break
    fi
    wait "$app" 2>/dev/null
done

# The kept frames hold the sizes the panels show at.
kept=$(grep -rh -A1 "ZWindow Frame ZD\(Font\|Color\)Panel" "$XDG_CONFIG_HOME" "$HOME" 2>/dev/null | grep -o '<string>[^<]*</string>')
echo "kept frames: $(echo $kept)"
for title in Fonts Colors; do
    w=${first[$title]%x*} h=${first[$title]#*x}
    echo "$kept" | grep -q " $w $h</string>" || fail "no kept frame holds the $title panel's size $w $h"
done

if [ "$failed" != 0 ]; then
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "The Fonts and Colors panels come back at their size, on the screen, in every session"
exit 0
