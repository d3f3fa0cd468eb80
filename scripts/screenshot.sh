#!/usr/bin/env bash
# Runs a program under a virtual X display and saves a screenshot of the
# whole screen: scripts/screenshot.sh out.png program [arguments...]
# The program is given a moment to draw; the screenshot is taken while it runs.
set -euo pipefail
out=${1:?usage: screenshot.sh out.png program [args...]}
shift
prog=${1:?usage: screenshot.sh out.png program [args...]}
shift
out=$(realpath -m "$out")
wait_s=${ZD_SCREENSHOT_DELAY:-2}
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" "$@" &
  pid=$!
  sleep '"$wait_s"'
  import -window root '"'$out'"'
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' "$prog" "$@"
echo "saved $out"
