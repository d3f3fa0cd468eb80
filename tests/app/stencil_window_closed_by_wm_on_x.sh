#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with its
# stencils in a floating window, opens that window, closes it from outside
# the program, then closes the only document window with Ctrl+W: no window
# is left, so the program must end by itself (status 0), not run on with
# nothing to show. Twice: closed as the window manager's close button does
# (WM_DELETE_WINDOW), and destroyed by a tool (xdotool windowclose).
# Exits 77 (skipped) when Xvfb, openbox, xdotool or python3-xlib is missing.
# usage: stencil_window_closed_by_wm_on_x.sh PROGRAM
set -u
program=${1:?usage: stencil_window_closed_by_wm_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

# A fresh home for each run, the stencils set to browse in a window of their own.
fresh_home() {
    local d
    for d in "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"; do
        find "$d" -mindepth 1 -delete 2>/dev/null
    done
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
}

window_named() {
    local i id
    for i in $(seq 1 150); do
        kill -0 "$app" 2>/dev/null || return 1
        id=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
answers() { /usr/bin/python3 "$here/x_answers.py" "$1" 60; }

for way in delete destroy; do
    fresh_home
    start_program "$program"
    # Window > Stencils (Minimize, Zoom and Inspectors come first).
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    answers "$doc"
    xdotool key alt
    sleep 0.3
    for i in 1 2 3 4 5 6 7 8 9; do xdotool key Right; sleep 0.05; done
    for i in 1 2 3 4; do xdotool key Down; sleep 0.05; done
    xdotool key Return
    stencils=$(window_named '^Stencils$') || {
        fail "($way) no floating stencil window opened"
        tail -n 40 "$work/program.log"
        kill "$app" 2>/dev/null
        continue
    }
    answers "$stencils"
    if [ "$way" = delete ]; then /usr/bin/python3 "$here/x_close.py" "$stencils"; else xdotool windowclose "$stencils"; fi
    answers "$doc" || fail "($way) the program does not answer after its stencil window was closed"
    if [ -n "$(xdotool search --all --onlyvisible --pid "$app" --name '^Stencils$' 2>/dev/null)" ]; then
        fail "($way) the stencil window did not close"
    fi

    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    answers "$doc"
    xdotool key ctrl+w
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
        fail "($way) the program runs on with no window 30 s after its last window closed"
        for w in $(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null); do echo "  left: $(xdotool getwindowname "$w")"; done
    elif [ "$status" != 0 ]; then
        fail "($way) the program ended with status $status"
    fi
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
done
if [ "$failed" != 0 ]; then
    tail -n 40 "$work/program.log"
    exit 1
fi
echo "a stencil window closed by the window manager leaves no window behind: closing the last document window ends the program"
exit 0
