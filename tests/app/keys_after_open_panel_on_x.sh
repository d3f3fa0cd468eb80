#!/usr/bin/env bash
# The real program on a private X server under openbox: keys typed right
# after Return in a file dialog reach the program, in order.
#  - File > Open, a drawing's path typed (its completion list shows) and
#    Return, then Ctrl+Q 0, 50 and 100 ms later: the drawing opens and the
#    program quits (a document just opened has nothing to save).
#  - The same with Escape right after Return: the drawing opens all the
#    same (the Escape does not cancel the answered dialog).
#  - File > Save of a changed Untitled drawing (a sheet), a name typed and
#    Return, then Ctrl+Q at once: the drawing is saved under that name and
#    the program quits without asking.
# Each round is a launch of its own with a fresh home.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: keys_after_open_panel_on_x.sh PROGRAM SOURCE_DIR
set -u
program=${1:?usage: keys_after_open_panel_on_x.sh PROGRAM SOURCE_DIR}
source_dir=${2:?usage: keys_after_open_panel_on_x.sh PROGRAM SOURCE_DIR}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY 1920x1080x24 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

mkdir -p "$work/drawings"
cp "$source_dir/resources/samples/AllGraphics.dravel" "$work/drawings/Opened.dravel"

# A launch with a home of its own; sets app and doc (start_program).
launch() {
    local home=$work/round$1
    for d in home config data cache state runtime; do mkdir -p "$home/$d"; done
    chmod 700 "$home/runtime"
    HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
        XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime start_program "$program"
    activate "$doc"
}
# Waits up to 20 s for the program to end; false when it is still running.
ended() {
    local i
    for i in $(seq 1 100); do
        kill -0 "$app" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}
# The dialog named $1 shown by the keys $2, activated, with $3 typed into
# it; false when it does not come.
dialog_with_name() {
    local dialog
    xdotool key "$2"
    dialog=$(window_named "$1") || return 1
    activate "$dialog"
    xdotool type --delay 20 "$3"
    # The folder listed and the completion list shown, as when a user types.
    sleep 1
}
stop() {
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
}

round=0
for delay in 0 0.05 0.1; do
    round=$((round + 1))
    launch "$round"
    if ! dialog_with_name '^Open$' ctrl+o "$work/drawings/Opened.dravel"; then
        fail "File > Open showed no Open dialog (Ctrl+Q $delay s after Return)"
        stop
        continue
    fi
    if [ "$delay" = 0 ]; then
        xdotool key --delay 0 Return ctrl+q
    else
        xdotool key --delay 0 Return
        sleep "$delay"
        xdotool key --delay 0 ctrl+q
    fi
    if ! ended; then
        fail "Ctrl+Q typed $delay s after Return in the Open dialog was lost: the program is still running" \
             "($(xdotool search --all --onlyvisible --pid "$app" --name . getwindowname %@ 2>/dev/null | tr '\n' ' '))"
        stop
        continue
    fi
    wait "$app"
    status=$?
    [ "$status" = 0 ] || fail "the program ended with $status after Ctrl+Q $delay s after Return"
done

# Escape right after Return: the answer stands, the drawing opens.
round=$((round + 1))
launch "$round"
if dialog_with_name '^Open$' ctrl+o "$work/drawings/Opened.dravel"; then
    xdotool key --delay 0 Return Escape
    window_named '^Opened' >/dev/null || fail "Escape right after Return in the Open dialog kept the drawing from opening"
    [ -z "$(xdotool search --all --onlyvisible --pid "$app" --name '^Open$' 2>/dev/null)" ] ||
        fail "the Open dialog is still up after Return and Escape"
    program_answers "$doc"
else
    fail "File > Open showed no Open dialog (Escape after Return)"
fi
stop

# Save, a sheet: a name typed, Return and Ctrl+Q at once.
round=$((round + 1))
launch "$round"
xdotool key ctrl+alt+n  # a change: a new canvas
sleep 0.5
if dialog_with_name '^Save' ctrl+s "$work/drawings/Saved"; then
    xdotool key --delay 0 Return ctrl+q
    if ended; then
        [ -f "$work/drawings/Saved.dravel" ] || fail "Save with Ctrl+Q right after Return wrote no Saved.dravel"
    else
        fail "Ctrl+Q typed right after Return in the Save sheet was lost: the program is still running" \
             "($(xdotool search --all --onlyvisible --pid "$app" --name . getwindowname %@ 2>/dev/null | tr '\n' ' '))"
    fi
else
    fail "File > Save showed no Save sheet"
fi
stop

[ "$failed" = 0 ] || tail -n 20 "$work/program.log"
[ "$failed" = 0 ] && echo "Ctrl+Q 0, 50 and 100 ms after Return in Open quit; Escape after Return left the drawing opened; Ctrl+Q after Return in Save saved and quit"
exit "$failed"
