#!/bin/sh
# Runs one test process with its own empty home, configuration, cache, data,
# state, runtime and temporary folders, so that settings, caches and scratch
# files one test writes never reach a test running beside it (or another run
# of the tests on the same machine).
#
# In the sanitizer build (LSAN_OPTIONS set), a run whose only fault is that
# LeakSanitizer's own stop-the-world tracer crashed at exit is run once more:
# that crash comes from the checker under load, after the test has passed and
# before any leak was looked at. Any report of the sanitizers themselves, or
# a failed test, still fails at once.
d=$(mktemp -d "${TMPDIR:-/tmp}/zdtest.XXXXXX") || exit 1
fresh() {
  rm -rf "$d/home" "$d/config" "$d/data" "$d/cache" "$d/state" "$d/runtime" "$d/tmp"
  mkdir -p "$d/home" "$d/config" "$d/data" "$d/cache" "$d/state" "$d/runtime" "$d/tmp"
  chmod 700 "$d/runtime"
}
run() {
  HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" \
  XDG_CACHE_HOME="$d/cache" XDG_STATE_HOME="$d/state" XDG_RUNTIME_DIR="$d/runtime" TMPDIR="$d/tmp" "$@"
}
onlyTheTracerCrashed() {
  grep -q "^Tracer caught signal" "$d/out" &&
  grep -q "LeakSanitizer has encountered a fatal error" "$d/out" &&
  ! grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:\|\[  FAILED  \]" "$d/out"
}
fresh
if [ -z "${LSAN_OPTIONS:-}" ]; then
  run "$@"
  rc=$?
else
  attempt=1
  while :; do
    { run "$@" 2>&1; echo $? >"$d/rc"; } | tee "$d/out"
    rc=$(cat "$d/rc")
    if [ "$rc" = 0 ] || [ $attempt = 2 ] || ! onlyTheTracerCrashed; then break; fi
    echo "isolated.sh: the leak checker's tracer crashed at exit; running the test once more"
    attempt=2
    fresh
  done
fi
rm -rf "$d"
exit $rc
