#!/usr/bin/env bash
# Runs interop_clipboard under an Xvfb of its own. Skips (77) when Xvfb or
# xclip is missing. Usage: interop_test.sh <interop_clipboard binary>
set -u
program=$1
command -v Xvfb >/dev/null && command -v xclip >/dev/null || { echo "Xvfb or xclip missing"; exit 77; }
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for n in $(seq 90 140); do
  [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  sleep 0.5
  if kill -0 $xvfb 2>/dev/null; then display=:$n; break; fi
done
[ -n "${display:-}" ] || { echo "no Xvfb display"; exit 1; }
export DISPLAY=$display HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM ZD_RUNNING_TESTS
timeout 120 "$program" "$work"
