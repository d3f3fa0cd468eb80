#!/bin/sh
# Runs the key-window tests of the kit test program on a real X server: a
# private Xvfb without a window manager, then again under openbox or icewm
# when one is installed (window managers send activations of their own).
# Exits 77 (skipped) when no X server can be started. A second argument
# names other tests to run there (a gtest filter) in place of the key-window ones.
# usage: key_window_settles_on_x.sh TEST_PROGRAM [FILTER]
program=$1
filter=${2:-KeyWindowSettle.*}
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "skipped: Xvfb is not installed"
    exit 77
fi
# A display of our own: the server picks a free number and writes it to
# the descriptor we give it, so tests started beside this one (this script
# runs for more than one test at once) never share a display.
dispfile=$(mktemp "${TMPDIR:-/tmp}/zdkitx.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dispfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$dispfile"' EXIT INT TERM
# Wait (at most ten seconds) for the server to take connections.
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
# The real platform: not the offscreen one, and not the test mode that
# keeps windows from being activated. One test per process, as under ctest.
tests=$(env QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests --gtest_filter="$filter" |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
if [ -z "$tests" ]; then
    echo "no $filter tests in $program"
    exit 1
fi
run_tests() {
    for t in $tests; do
        env -u ZD_RUNNING_TESTS DISPLAY="$display" QT_QPA_PLATFORM=xcb \
            timeout -k 2 60 "$program" --gtest_filter="$t" || status=1
    done
}
status=0
echo "== $display without a window manager"
run_tests
wm=
for candidate in openbox icewm; do
    if command -v "$candidate" >/dev/null 2>&1; then wm=$candidate; break; fi
done
if [ -n "$wm" ]; then
    echo "== $display under $wm"
    DISPLAY="$display" "$wm" >/dev/null 2>&1 &
    wmpid=$!
    # A window shown before the window manager has taken the screen is
    # placed and framed by it later, under the test's feet: wait (up to 30 s
    # on a loaded machine) until it says it manages the screen.
    if command -v xprop >/dev/null 2>&1; then
        tries=0
        until DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            tries=$((tries + 1))
            [ "$tries" -gt 300 ] && break
            sleep 0.1
        done
    fi
    sleep 1
    run_tests
    kill "$wmpid" 2>/dev/null
    wait "$wmpid" 2>/dev/null
else
    echo "(no openbox or icewm installed: the run under a window manager is left out)"
fi
exit $status
