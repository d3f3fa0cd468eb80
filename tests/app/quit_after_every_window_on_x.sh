#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with a fresh
# home, opens each kind of window through its keys and menus (document
# window, JavaScript console, Preferences, Resource Browser, Keyboard
# Shortcuts, Fonts, Colors, Find, a floating inspector, the Style Tray, a
# floating stencil window, the Export sheet), then quits with Ctrl+Q. The
# program must end by itself with status 0 and leave no crash report: no
# window, widget or console may outlive the application at exit.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: quit_after_every_window_on_x.sh PROGRAM
set -u
program=${1:?usage: quit_after_every_window_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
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
crashes="$XDG_STATE_HOME/zorvdravel/crashes"

show_output() {
    echo "---- program output"
    tail -n 80 "$work/program.log"
    for report in "$crashes"/*; do
        [ -f "$report" ] || continue
        echo "---- $report"
        head -n 60 "$report"
    done
}

# The real platform, not the test mode.
env -u ZD_RUNNING_TESTS ZD_EXIT_CHECKS=1 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

# Waits (up to 30 s) for a window of the program whose title matches; prints its id.
window_named() {
    local i
    for i in $(seq 1 150); do
        if ! kill -0 "$app" 2>/dev/null; then return 1; fi
        local id
        id=$(xdotool search --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

doc=$(window_named '^Untitled$') || {
    fail "the document window did not open"
    show_output
    exit 1
}
focus_document() {
    xdotool windowactivate --sync "$doc" >/dev/null 2>&1
    sleep 0.3
}
# The document window's menu: Alt, then Right to the menu, Down to the item, Return.
choose_from_menu() {
    local menu=$1 item=$2 i
    focus_document
    xdotool key alt
    sleep 0.3
    for ((i = 0; i < menu; i++)); do xdotool key Right; sleep 0.05; done
    for ((i = 0; i < item; i++)); do xdotool key Down; sleep 0.05; done
    xdotool key Return
}
open_with_keys() {
    focus_document
    xdotool key "$1"
}
expect_window() {
    window_named "$1" >/dev/null || fail "no window \"$2\" opened"
}

open_with_keys ctrl+alt+j;   expect_window 'JavaScript Console$' 'JavaScript Console'
open_with_keys ctrl+comma;   expect_window '^General$' 'Preferences'
open_with_keys ctrl+shift+n; expect_window '^Resource Browser$' 'Resource Browser'
# ZorvDravel > Customize Keyboard Shortcuts… (after About and Preferences…)
choose_from_menu 0 3;        expect_window '^Keyboard Shortcuts$' 'Keyboard Shortcuts'
open_with_keys ctrl+t;       expect_window '^Fonts$' 'Fonts'
open_with_keys ctrl+shift+c; expect_window '^Colors$' 'Colors'
open_with_keys ctrl+f;       expect_window '^Find$' 'Find'
# The Floating workspace: the inspectors in windows of their own.
open_with_keys F3;           expect_window '^Object$' 'a floating inspector'
# Window > Style Tray, then Window > Stencils (Minimize, Zoom, Inspectors come first).
choose_from_menu 9 5;        expect_window '^Styles$' 'Style Tray'
choose_from_menu 9 4;        expect_window '^Stencils$' 'a floating stencil window'
open_with_keys ctrl+shift+e; expect_window '^Export$' 'Export sheet'
if [ "$failed" != 0 ]; then
    echo "windows of the program:"
    for w in $(xdotool search --pid "$app" 2>/dev/null); do echo "  $(xdotool getwindowname "$w")"; done
fi

# Quit. The document is unmodified: no save question.
focus_document
xdotool key ctrl+q
status=
for i in $(seq 1 300); do
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        status=$?
        break
    fi
    sleep 0.2
done
if [ -z "$status" ]; then
    fail "the program did not end within 60 s of Ctrl+Q"
    kill -9 "$app" 2>/dev/null
elif [ "$status" != 0 ]; then
    fail "the program ended with status $status"
fi
if [ -n "$(ls -A "$crashes" 2>/dev/null)" ]; then fail "a crash report was written"; fi
if [ "$failed" != 0 ]; then
    show_output
    exit 1
fi
echo "every window opened; Ctrl+Q ended the program with status 0 and no crash report"
exit 0
