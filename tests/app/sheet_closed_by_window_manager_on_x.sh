#!/usr/bin/env bash
# The real program on a private X server under openbox: the Export sheet
# closed by the window manager (Alt+F4) is cancelled as Escape cancels it,
# and the document window takes keys again (Ctrl+Alt+N adds a canvas). With
# Escape for comparison.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: sheet_closed_by_window_manager_on_x.sh PROGRAM
set -u
program=${1:?usage: sheet_closed_by_window_manager_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY 1920x1080x24 || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"
activate "$doc"

canvases=1
for close in alt+F4 Escape; do
    xdotool key ctrl+shift+e
    if ! sheet=$(window_named '^Export$'); then
        fail "File > Export showed no Export sheet (before $close)"
        break
    fi
    activate "$sheet"
    xdotool key "$close"
    program_answers "$doc"
    sleep 0.5
    [ -z "$(xdotool search --all --onlyvisible --pid "$app" --name '^Export$' 2>/dev/null)" ] ||
        fail "the Export sheet is still up after $close"
    xdotool key ctrl+alt+n
    canvases=$((canvases + 1))
    window_named "^Untitled: Canvas $canvases" >/dev/null ||
        fail "after the Export sheet was closed with $close the document took no key: " \
             "$(xdotool search --all --onlyvisible --pid "$app" --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
done

[ "$failed" = 0 ] && echo "the Export sheet closed by Alt+F4 and by Escape left the document taking keys"
exit "$failed"
