#!/usr/bin/env bash
# The real program on a private X server under openbox, with "Create an
# untitled document at start" turned off: a launch opens no drawing, and
# shows the Welcome page instead of lingering with no window. A second plain
# launch hands over to it (and says so); Ctrl+N there makes a drawing;
# closing every window ends the program.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: nothing_to_open_on_x.sh PROGRAM
set -u
program=${1:?usage: nothing_to_open_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool xprop
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY ZD_RUNNING_TESTS
# The window manager first: a window mapped while it starts up may be left unmapped.
for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>DravelOpenUntitled</key>
	<false/>
</dict>
</plist>
PLIST

# Waits (up to 30 s) for a visible window of the process whose title matches; prints its id.
window_of() {
    local pid=$1 name=$2 i id
    for i in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || return 1
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
visible_count() { xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null | wc -l; }
# Waits (up to 30 s) for the process to end.
gone() {
    local i
    for i in $(seq 1 150); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

"$program" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
welcome=$(window_of "$first" '^Welcome') || {
    fail "the launch showed no window (visible: $(visible_count "$first"))"
    tail -n 20 "$work/first.log"
    exit 1
}
xdotool search --all --onlyvisible --pid "$first" --name '^Untitled' >/dev/null 2>&1 &&
    fail "a drawing was made although the setting is off"

# A second plain launch: handed over, it says so and ends; the first still shows its one window.
out=$("$program" 2>"$work/second.err")
rc=$?
[ "$rc" = 0 ] || fail "the second launch exited $rc"
case $out in *"already running on this display"*) ;; *) fail "the second launch said: $out" ;; esac
sleep 1
[ "$(visible_count "$first")" -ge 1 ] || fail "after the hand-over nothing shows"

# The main menu's keys work from the Welcome page: Ctrl+N makes a drawing.
xdotool windowactivate --sync "$welcome" key --clearmodifiers ctrl+n
drawing=$(window_of "$first" '^Untitled') || fail "Ctrl+N on the Welcome page made no drawing"

# Closing every window ends the program: the drawing (Ctrl+W), then the Welcome page (Escape).
closed() {
    local pid=$1 id=$2 i
    for i in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -qx "$id" || return 0
        sleep 0.2
    done
    return 1
}
if [ -n "${drawing:-}" ]; then
    xdotool windowactivate --sync "$drawing" key --clearmodifiers ctrl+w
    closed "$first" "$drawing" || fail "Ctrl+W left the drawing open"
fi
kill -0 "$first" 2>/dev/null || fail "closing the drawing ended the program while the Welcome page showed"
xdotool windowactivate --sync "$welcome" key --clearmodifiers Escape
gone "$first" || fail "with every window closed the program goes on running"

[ "$failed" = 0 ] || exit 1
echo "a launch with nothing to open shows the Welcome page, and ends with its last window"
exit 0
