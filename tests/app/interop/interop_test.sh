#!/usr/bin/env bash
# Runs interop_clipboard under an Xvfb of its own. Skips (77) when Xvfb or
# xclip is missing. Usage: interop_test.sh <interop_clipboard binary>
set -u
program=$1
command -v Xvfb >/dev/null && command -v xclip >/dev/null || { echo "Xvfb or xclip missing"; exit 77; }
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && { display=:$(head -n 1 "$work/display"); break; }
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.1
done
[ -n "${display:-}" ] || { echo "no Xvfb display"; exit 1; }
export DISPLAY=$display HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM ZD_RUNNING_TESTS
timeout 120 "$program" "$work"
