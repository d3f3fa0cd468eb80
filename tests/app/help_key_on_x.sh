#!/usr/bin/env bash
# Starts the real program on a private X server under openbox and presses
# the key that Help > ZorvDravel Help and the keyboard shortcuts card name,
# Ctrl+Shift+? (Ctrl+Shift and the "/" key on a US keyboard): the help
# window must open.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: help_key_on_x.sh PROGRAM
set -u
program=${1:?usage: help_key_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY
start_program "$program"

xdotool windowactivate --sync "$doc" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+shift+slash
help=
for i in $(seq 1 50); do
    help=$(xdotool search --all --onlyvisible --pid "$app" --name 'Help' 2>/dev/null | head -n 1)
    [ -n "$help" ] && break
    sleep 0.2
done
[ -n "$help" ] || fail "Ctrl+Shift+? opened no help window"
[ -n "${ZD_SCREENSHOT:-}" ] && command -v import >/dev/null && import -window root "$ZD_SCREENSHOT"
exit "$failed"
