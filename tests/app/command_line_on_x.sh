#!/usr/bin/env bash
# The real program's command line on two private X servers under openbox:
#  - --help and --version print and end with 0 at once, open no window and
#    start no instance, even while an instance runs;
#  - a launch on another display runs an instance of its own there;
#  - a second launch on the same display hands its file over, says so on
#    stdout, ends with 0, and the file opens in the first instance;
#  - the launcher's actions --new-window and --open, handed over, open a new
#    drawing window and the Open dialog in the first instance;
#  - the program's links in every scheme it answers ("zorvdravel:",
#    "com.zorvworks.zorvdravel:" and its "+suffix" forms, in any case) are
#    followed, on the first launch and handed over, and never taken for files.
# A hand-over is sent once the first instance has handled what it was given
# before (it answers a ping from its event loop), and what it should open is
# looked for once it has handled the hand-over: no step waits for a time.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or python3-xlib is missing.
# usage: command_line_on_x.sh PROGRAM SOURCE_DIR
set -u
program=${1:?usage: command_line_on_x.sh PROGRAM SOURCE_DIR}
source_dir=${2:?usage: command_line_on_x.sh PROGRAM SOURCE_DIR}
source "$(dirname "$0")/x_session.sh" xdotool timeout
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "skipped: python3-xlib is not installed"; exit 77; }

start_display first first_display || { echo "skipped: Xvfb did not start"; exit 77; }
start_display second second_display || { echo "skipped: Xvfb did not start"; exit 77; }

unset WAYLAND_DISPLAY ZD_RUNNING_TESTS
export QT_QPA_PLATFORM=xcb
cp "$source_dir/resources/samples/AllGraphics.dravel" "$work/Handed Over.dravel"

# Waits (up to 30 s) for a visible window of the process whose title matches, on a display.
window_on() {
    local display=$1 pid=$2 title=$3 i
    for i in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || return 1
        if [ -n "$(DISPLAY=$display xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)" ]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# Until the first instance has handled everything sent to it (pinged through
# its document window; the limit is a hang guard).
first_answers() {
    local w
    w=$(DISPLAY=$first_display xdotool search --all --onlyvisible --pid "$first" --name '^Untitled$' 2>/dev/null | head -n 1)
    [ -n "$w" ] && DISPLAY=$first_display /usr/bin/python3 "$here/x_answers.py" "$w" 120
}
windows_on() {
    DISPLAY=$1 xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
        DISPLAY=$1 xdotool getwindowname "$w" 2>/dev/null
    done | grep -v '^$' || true
}

# The information options, with no instance running and then beside one.
check_information_options() {
    local when=$1 out status
    out=$(DISPLAY=$first_display timeout 20 "$program" --help 2>"$work/help.err")
    status=$?
    [ "$status" = 0 ] || fail "--help $when ended with status $status"
    grep -qF 'ZorvDravel [FILE | zorvdravel:URL]...' <<<"$out" || fail "--help $when printed no usage: $out"
    # The two options; the launcher's actions are not the user's to type.
    for option in --help --version; do
        grep -q -- "^  $option " <<<"$out" || fail "--help $when does not list $option"
    done
    [ "$(grep -c -- '^  --' <<<"$out")" = 2 ] || fail "--help $when lists other options: $out"
    grep -q 'already running' <<<"$out" && fail "--help $when was handed over"
    out=$(DISPLAY=$first_display timeout 20 "$program" --version 2>"$work/version.err")
    status=$?
    [ "$status" = 0 ] || fail "--version $when ended with status $status"
    grep -qE '^ZorvDravel [0-9]+(\.[0-9]+)*$' <<<"$out" || fail "--version $when printed \"$out\""
}
check_information_options "without an instance"
if [ -n "$(windows_on "$first_display" | grep -v -i openbox)" ]; then
    fail "the information options opened windows: $(windows_on "$first_display")"
fi

# A link as the first launch's only argument: its Help page opens, no
# document alert; Ctrl+Q ends that launch again.
for link in 'com.zorvworks.zorvdravel:/help?index.html' 'ZORVDRAVEL:/help?index.html'; do
    DISPLAY=$first_display "$program" "$link" >"$work/link.log" 2>&1 &
    linked=$!
    pids+=($linked)
    if ! window_on "$first_display" "$linked" '^ZorvDravel Help$'; then
        fail "the first launch with $link showed no Help page: $(windows_on "$first_display")"
        tail -20 "$work/link.log"
    fi
    if DISPLAY=$first_display xdotool search --all --onlyvisible --pid "$linked" --name . 2>/dev/null |
        while read -r w; do DISPLAY=$first_display xdotool getwindowname "$w"; done | grep -qi 'could not\|alert'; then
        fail "the first launch with $link showed an alert"
    fi
    grep -q 'could not be opened' "$work/link.log" && fail "the first launch took $link for a file"
    kill "$linked" 2>/dev/null
    wait "$linked" 2>/dev/null
done

DISPLAY=$first_display "$program" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
window_on "$first_display" "$first" '^Untitled$' || { fail "the first instance showed no document window"; tail -40 "$work/first.log"; exit 1; }
check_information_options "beside an instance"
first_answers || fail "the first instance does not answer"

# Another display: an instance of its own, with its window there.
DISPLAY=$second_display "$program" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
if ! window_on "$second_display" "$second" '^Untitled$'; then
    fail "a launch on another display showed no window on its own display"
    tail -20 "$work/second.log"
fi

# The same display again: handed over, said so, and the file opens in the first.
first_answers || fail "the first instance does not answer"
out=$(DISPLAY=$first_display timeout 30 "$program" "$work/Handed Over.dravel" 2>"$work/third.err")
status=$?
[ "$status" = 0 ] || fail "the hand-over ended with status $status"
grep -qF 'ZorvDravel is already running on this display; the files were opened there.' <<<"$out" ||
    fail "the hand-over printed \"$out\""
window_on "$first_display" "$first" 'Handed Over' || fail "the handed-over file did not open in the first instance"
kill -0 "$second" 2>/dev/null || fail "the instance on the other display ended"
if [ -n "$(DISPLAY=$second_display xdotool search --onlyvisible --name 'Handed Over' 2>/dev/null)" ]; then
    fail "the handed-over file opened on the other display"
fi

# The launcher's actions, handed over: each opens one more window of the first instance.
count_windows_of() { DISPLAY=$first_display xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null | wc -l; }
for action in --new-window --open; do
    case $action in
        --new-window) said='ZorvDravel is already running on this display; a new window was opened there.' ;;
        --open) said='ZorvDravel is already running on this display; the Open dialog was shown there.' ;;
    esac
    first_answers || fail "the first instance does not answer before $action"
    before=$(count_windows_of "$first")
    out=$(DISPLAY=$first_display timeout 30 "$program" "$action" 2>"$work/action.err")
    status=$?
    [ "$status" = 0 ] || fail "$action ended with status $status"
    [ "$out" = "$said" ] || fail "$action was handed over saying \"$out\", not \"$said\""
    # Each round: the instance has handled the hand-over and what it posted.
    opened=0
    for i in 1 2 3 4 5; do
        first_answers || break
        [ "$(count_windows_of "$first")" -gt "$before" ] && { opened=1; break; }
    done
    [ "$opened" = 1 ] || fail "$action opened no window in the first instance: $(windows_on "$first_display")"
    # The Open dialog goes again before the next action.
    [ "$action" = --open ] && DISPLAY=$first_display xdotool key Escape
done

# The program's links, handed over: said so, and followed (the Help page shows).
for link in 'com.zorvworks.zorvdravel:/help?index.html' 'ZORVDRAVEL:/help?index.html' \
            'com.zorvworks.zorvdravel+beta:/help?index.html' 'Com.ZorvWorks.ZorvDravel:/help?index.html'; do
    # The Help page of the previous link goes first (asked to close, as its
    # close button does); the hand-over must then show it again.
    for w in $(DISPLAY=$first_display xdotool search --all --onlyvisible --pid "$first" --name '^ZorvDravel Help$' 2>/dev/null); do
        DISPLAY=$first_display /usr/bin/python3 "$here/x_close.py" "$w"
    done
    for i in $(seq 1 50); do
        [ -z "$(DISPLAY=$first_display xdotool search --all --onlyvisible --pid "$first" --name '^ZorvDravel Help$' 2>/dev/null)" ] && break
        sleep 0.2
    done
    out=$(DISPLAY=$first_display timeout 30 "$program" "$link" 2>"$work/link.err")
    status=$?
    [ "$status" = 0 ] || fail "the hand-over of $link ended with status $status"
    [ "$out" = 'ZorvDravel is already running on this display; the links were followed there.' ] ||
        fail "the hand-over of $link said \"$out\""
    window_on "$first_display" "$first" '^ZorvDravel Help$' || fail "the handed-over $link showed no Help page"
done

if [ "$failed" != 0 ]; then
    echo "---- first instance"; tail -n 40 "$work/first.log"
    echo "---- second instance"; tail -n 20 "$work/second.log"
    exit 1
fi
echo "--help and --version print and end; one instance per display; a hand-over says so and opens there; the launcher actions open there; the program's links are followed in every scheme and case"
exit 0
