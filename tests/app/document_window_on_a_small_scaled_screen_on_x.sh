#!/usr/bin/env bash
# The real program at scale factor 2 on small screens under openbox: 1280x768
# (640 by 384 points, less than the document window's minimum with its menu
# bar and tool bar) and 1280x800 (just above that minimum, so nothing but the
# placement keeps the window inside). On each the first document window ends
# up wholly inside the work area, its title bar and borders included, so it
# can be moved by its title and its status bar shows. Preferences (Ctrl+,),
# whose pane is taller than either screen, opens inside it too, its pane
# scrolling.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or xprop is missing.
# usage: document_window_on_a_small_scaled_screen_on_x.sh PROGRAM
set -u
program=${1:?usage: document_window_on_a_small_scaled_screen_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop xwininfo
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

# The window's frame in device pixels, borders and title bar included:
# "left top right bottom", or nothing while the window manager has not
# framed it yet.
outer_frame() {
    local x y w h extents l r t b id=${1:-$doc}
    x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$id" | sed -n 's/.*Width: *//p')
    h=$(xwininfo -id "$id" | sed -n 's/.*Height: *//p')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    [ -n "$extents" ] && [ -n "$x" ] || return 1
    read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

for screen in 1280x768 1280x800; do
    width=${screen%x*} height=${screen#*x}
    # A fresh home each time: nothing the run before kept (a window frame) counts.
    for d in home config data cache state runtime; do mkdir -p "$work/$screen/$d"; done
    chmod 700 "$work/$screen/runtime"
    export HOME="$work/$screen/home" XDG_CONFIG_HOME="$work/$screen/config" XDG_DATA_HOME="$work/$screen/data" \
           XDG_CACHE_HOME="$work/$screen/cache" XDG_STATE_HOME="$work/$screen/state" XDG_RUNTIME_DIR="$work/$screen/runtime"
    start_display "screen-$screen" DISPLAY "${screen}x24" || { echo "skipped: Xvfb did not start"; exit 77; }
    export DISPLAY
    start_program "$program" QT_SCALE_FACTOR=2
    area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | cut -d' ' -f1-4)
    read -r ax ay aw ah <<<"${area:-0 0 $width $height}"

    # The program keeps the window inside once the window manager has framed
    # it; up to 8 s for that to settle.
    inside=0
    for i in $(seq 1 40); do
        /usr/bin/python3 "$here/x_answers.py" "$doc" 30 >/dev/null 2>&1 || break
        if frame=$(outer_frame); then
            read -r left top right bottom <<<"$frame"
            if [ "$left" -ge "$ax" ] && [ "$top" -ge "$ay" ] && [ "$right" -le $((ax + aw)) ] && [ "$bottom" -le $((ay + ah)) ]; then
                inside=1
                break
            fi
        fi
        sleep 0.2
    done
    [ "$inside" = 1 ] || fail "on ${width}x$height the document window's frame ($(outer_frame)) is not inside the work area $ax,$ay ${aw}x$ah"

    # It stays there: the frame a second later is the same.
    if [ "$inside" = 1 ]; then
        sleep 1
        /usr/bin/python3 "$here/x_answers.py" "$doc" 30 >/dev/null 2>&1
        [ "$(outer_frame)" = "$frame" ] || fail "on ${width}x$height the document window moved on to $(outer_frame) from $frame"
    fi

    # Preferences: its pane is taller than the screen's room, so the window
    # the program keeps inside shows the pane in a scroll view.
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    xdotool key --clearmodifiers ctrl+comma
    prefs=
    for i in $(seq 1 40); do
        prefs=$(xdotool search --all --onlyvisible --pid "$app" --name '^General$' 2>/dev/null | head -n 1)
        [ -n "$prefs" ] && break
        sleep 0.2
    done
    if [ -z "$prefs" ]; then
        fail "on ${width}x$height Ctrl+, showed no Preferences window"
    else
        inside=0
        for i in $(seq 1 40); do
            if frame=$(outer_frame "$prefs"); then
                read -r left top right bottom <<<"$frame"
                if [ "$left" -ge "$ax" ] && [ "$top" -ge "$ay" ] && [ "$right" -le $((ax + aw)) ] &&
                   [ "$bottom" -le $((ay + ah)) ]; then
                    inside=1
                    break
                fi
            fi
            sleep 0.2
        done
        [ "$inside" = 1 ] ||
            fail "on ${width}x$height the Preferences window's frame ($(outer_frame "$prefs")) is not inside the work area $ax,$ay ${aw}x$ah"
    fi

    kill -0 "$app" 2>/dev/null || fail "on ${width}x$height the program ended"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
done
exit $failed
