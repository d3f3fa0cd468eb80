#!/usr/bin/env bash
# Two instances of the real program with one settings folder, on two private
# X servers under openbox: an edited drawing autosaved by the first is not
# reopened by the second (both would edit the same unsaved drawing), and once
# the first is killed the next launch reopens it, so nothing is lost.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or python3-xlib is missing.
# usage: autosave_one_instance_on_x.sh PROGRAM
set -u
program=${1:?usage: autosave_one_instance_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

start_display first first_display || { echo "skipped: Xvfb did not start"; exit 77; }
start_display second second_display || { echo "skipped: Xvfb did not start"; exit 77; }
unset WAYLAND_DISPLAY ZD_RUNNING_TESTS
export QT_QPA_PLATFORM=xcb

# Autosave one second after a change.
mkdir -p "$XDG_CONFIG_HOME/zorvdravel"
cat >"$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>AutosavingDelay</key>
	<real>1</real>
</dict>
</plist>
EOF
autosaves="$XDG_DATA_HOME/The Zorv Group/ZorvDravel/Autosave Information"

# Prints the first visible window of the process whose title matches, on a display; waits up to 30 s.
window_on() {
    local display=$1 pid=$2 title=$3 i w
    for i in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || return 1
        w=$(DISPLAY=$display xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
titles_of() {
    DISPLAY=$1 xdotool search --all --onlyvisible --pid "$2" --name . 2>/dev/null | while read -r w; do
        DISPLAY=$1 xdotool getwindowname "$w" 2>/dev/null
    done
}
settled() { DISPLAY=$1 /usr/bin/python3 "$here/x_answers.py" "$2" 60 || fail "the program on $1 does not answer"; }
copies() { find "$autosaves" -mindepth 1 -maxdepth 1 -not -name '.*' 2>/dev/null | wc -l; }

DISPLAY=$first_display "$program" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
doc=$(window_on "$first_display" "$first" '^Untitled$') || { fail "the first instance showed no document window"; tail -40 "$work/first.log"; exit 1; }

# A shape drawn: the drawing is edited, and autosaved a second later.
export DISPLAY=$first_display
xdotool windowactivate --sync "$doc" >/dev/null 2>&1
settled "$first_display" "$doc"
eval "$(xdotool getwindowgeometry --shell "$doc")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT * 2 / 3))
xdotool mousemove "$cx" "$cy" click 1
settled "$first_display" "$doc"
xdotool key s
settled "$first_display" "$doc"
xdotool mousemove "$((cx - 60))" "$((cy - 40))" mousedown 1
xdotool mousemove "$((cx - 20))" "$((cy - 10))"
xdotool mousemove "$((cx + 40))" "$((cy + 30))" mouseup 1
settled "$first_display" "$doc"
unset DISPLAY
for i in $(seq 1 150); do
    [ "$(copies)" -ge 1 ] && break
    sleep 0.2
done
[ "$(copies)" -ge 1 ] || { fail "the edited drawing was never autosaved"; tail -40 "$work/first.log"; exit 1; }

# The second display, same settings: an instance of its own with a new drawing only.
DISPLAY=$second_display "$program" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
if w=$(window_on "$second_display" "$second" '^Untitled'); then
    settled "$second_display" "$w"
    shown=$(titles_of "$second_display" "$second")
    [ "$shown" = "Untitled" ] || fail "the second instance shows \"$(tr '\n' '|' <<<"$shown")\", not only a new Untitled drawing"
else
    fail "the second instance showed no window"
    tail -20 "$work/second.log"
fi
[ "$(copies)" -ge 1 ] || fail "the autosaved copy went while its instance runs"

# The first ends without a word (a crash): the next launch on its display gets the drawing back.
kill -9 "$first"
wait "$first" 2>/dev/null
DISPLAY=$first_display "$program" >"$work/third.log" 2>&1 &
third=$!
pids+=($third)
if w=$(window_on "$first_display" "$third" '^Untitled'); then
    settled "$first_display" "$w"
    shown=$(titles_of "$first_display" "$third")
    grep -q '^Untitled\*$' <<<"$shown" || fail "after the first was killed, the next launch shows \"$(tr '\n' '|' <<<"$shown")\", not the edited drawing"
else
    fail "the launch after the kill showed no window"
    tail -20 "$work/third.log"
fi
kill -0 "$second" 2>/dev/null || fail "the second instance ended"
shown=$(titles_of "$second_display" "$second")
[ "$shown" = "Untitled" ] || fail "the second instance now shows \"$(tr '\n' '|' <<<"$shown")\""

if [ "$failed" != 0 ]; then
    echo "---- first instance"; tail -n 20 "$work/first.log"
    echo "---- second instance"; tail -n 20 "$work/second.log"
    exit 1
fi
echo "an autosaved drawing is reopened by one instance only, and after its instance ends by the next launch"
exit 0
