#!/bin/sh
# Runs the real-drag tests of the canvas commands on a private X server
# under openbox (a drag needs a window manager placing the windows as on a
# desktop). Exits 77 (skipped) when Xvfb or openbox is missing.
# usage: drop_feedback_on_x.sh TEST_PROGRAM
program=$1
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
dispfile=$(mktemp "${TMPDIR:-/tmp}/zddropx.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dispfile" >/dev/null 2>&1 &
xvfb=$!
wmpid=
trap 'kill $wmpid "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -f "$dispfile"' EXIT INT TERM
tries=0
until [ -s "$dispfile" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "skipped: Xvfb did not start"
        exit 77
    fi
    sleep 0.1
done
display=":$(head -n 1 "$dispfile")"
DISPLAY="$display" openbox >/dev/null 2>&1 &
wmpid=$!
sleep 1
env -u ZD_RUNNING_TESTS DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    timeout -k 2 60 "$program" --gtest_filter='DropFeedbackOnX.*'
