#!/bin/sh
# Runs one test process with its own empty home, configuration, cache, data,
# state and runtime folders, so that settings and caches one test writes never
# reach a test running beside it.
d=$(mktemp -d "${TMPDIR:-/tmp}/zdtest.XXXXXX") || exit 1
mkdir -p "$d/home" "$d/config" "$d/data" "$d/cache" "$d/state" "$d/runtime"
chmod 700 "$d/runtime"
HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" \
XDG_CACHE_HOME="$d/cache" XDG_STATE_HOME="$d/state" XDG_RUNTIME_DIR="$d/runtime" "$@"
rc=$?
rm -rf "$d"
exit $rc
