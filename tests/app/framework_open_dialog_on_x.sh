#!/usr/bin/env bash
# File ▸ Open on the real program under openbox: the Open dialog as shown,
# a .framework folder's path typed into it and Return. The dialog opens the
# framework through the Xcode import (its options panel, then a class
# diagram of the framework's headers) instead of browsing into the folder,
# and the next Open does so again. A password-protected outline package
# is refused at once, without asking for a password that cannot open it.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: framework_open_dialog_on_x.sh PROGRAM
set -u
program=${1:?usage: framework_open_dialog_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool

start_display open open_display || { echo "skipped: Xvfb did not start"; exit 77; }
unset WAYLAND_DISPLAY ZD_RUNNING_TESTS
export QT_QPA_PLATFORM=xcb DISPLAY=$open_display

mkdir -p "$work/Foo.framework/Headers"
cat >"$work/Foo.framework/Headers/Foo.h" <<'HEADER'
#import <Foundation/Foundation.h>
@interface FooThing : NSObject
- (void)run;
@end
@interface FooOther : FooThing
@end
HEADER

# xdotool's criteria are joined with "or" unless --all is given: a window of
# the program, or any window with the title, would do.
# Waits (up to 30 s) for a visible window of the program whose title matches.
window_titled() {
    local title=$1 i
    for i in $(seq 1 150); do
        kill -0 "$app" 2>/dev/null || return 1
        if [ -n "$(xdotool search --all --onlyvisible --pid "$app" --name "$title" 2>/dev/null | head -n 1)" ]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# Waits (up to 10 s) until no visible window of the program has the title.
gone() {
    local i
    for i in $(seq 1 50); do
        [ -z "$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)" ] && return 0
        sleep 0.2
    done
    return 1
}
focus_window() {
    local w
    w=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && xdotool windowactivate --sync "$w" 2>/dev/null
}

"$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window_titled '^Untitled$' || { fail "no document window"; tail -30 "$work/app.log"; exit 1; }
focus_window '^Untitled$'
xdotool key ctrl+o
window_titled '^Open$' || { fail "File ▸ Open showed no Open dialog"; exit 1; }
focus_window '^Open$'
xdotool type --delay 15 "$work/Foo.framework"
xdotool key Return
if ! window_titled "Diagram the project's classes"; then
    fail "Return on the framework's path did not open the Xcode import's options panel"
    exit 1
fi
gone '^Open$' || fail "the Open dialog is still up beside the options panel"
focus_window "Diagram the project's classes"
xdotool key Return  # Import, the panel's default button
gone "Diagram the project's classes" || fail "Import left the options panel up"
# The class diagram: an imported document, in a window of its own.
window_titled '^Untitled 2' || fail "no document window of the framework's classes opened"

# A second Open starts beside the framework, not inside it: its path and
# Return open it again.
focus_window '^Untitled 2'
xdotool key ctrl+o
window_titled '^Open$' || { fail "the second File ▸ Open showed no Open dialog"; exit 1; }
focus_window '^Open$'
xdotool type --delay 15 "$work/Foo.framework"
xdotool key Return
if window_titled "Diagram the project's classes"; then
    focus_window "Diagram the project's classes"
    xdotool key Escape
    gone "Diagram the project's classes" || fail "Escape left the options panel up"
else
    fail "the second Open went into the framework instead of opening it"
    focus_window '^Open$' && xdotool key Escape
fi

# A password-protected outline package: no password can open it here, so
# none is asked for; the refusal comes at once and names the file.
mkdir -p "$work/Locked.tyline"
echo ciphertext >"$work/Locked.tyline/contents.xml"
echo '<encryption/>' >"$work/Locked.tyline/encryption.xml"
focus_window '^Untitled'
xdotool key ctrl+o
window_titled '^Open$' || { fail "File ▸ Open showed no Open dialog for the outline"; exit 1; }
focus_window '^Open$'
xdotool type --delay 15 "$work/Locked.tyline"
xdotool key Return
if window_titled 'This document is encrypted'; then
    [ -n "$(xdotool search --all --onlyvisible --pid "$app" --name 'requires a password' 2>/dev/null | head -n 1)" ] &&
        fail "the locked outline still asked for a password"
    focus_window 'This document is encrypted' && xdotool key Return
    gone 'This document is encrypted' || fail "Return left the encrypted-document alert up"
else
    fail "the password-protected outline was not refused with the encrypted-document alert"
fi
kill -0 "$app" 2>/dev/null || fail "the program ended during the import"
if [ "$failed" != 0 ]; then
    tail -n 30 "$work/app.log"
    exit 1
fi
echo "the framework's path and Return opened the options panel, then its class diagram, and again from a second Open; a locked outline was refused at once"
exit 0
