#!/usr/bin/env bash
# The link-layer check passes a tree whose libraries and tests link downward
# and reports a library or a test program that links a higher layer, or
# another group of its own layer.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
make_tree() {
    local t="$scratch/$1"
    mkdir -p "$t/canvas" "$t/sidebar" "$t/export" "$t/control.subproj/core" "$t/tests/canvas"
    echo 'zd_library(controlcore DEPS kit)' >"$t/control.subproj/core/CMakeLists.txt"
    echo 'zd_library(canvas DEPS kit controlcore)' >"$t/canvas/CMakeLists.txt"
    printf '# a comment naming control\nzd_library(sidebar DEPS canvas\n  controlcore PKG glib-2.0)\n' >"$t/sidebar/CMakeLists.txt"
    echo 'zd_library(export DEPS canvas)' >"$t/export/CMakeLists.txt"
    echo 'zd_library(control DEPS sidebar export canvas)' >"$t/control.subproj/CMakeLists.txt"
    echo 'zd_test(canvas DEPS canvas controlcore kit)' >"$t/tests/canvas/CMakeLists.txt"
    echo "$t"
}
expect() {  # expect NAME WANTED-STATUS WANTED-TEXT
    local out rc
    out=$(python3 "$here/check_link_layers.py" "$scratch/$1" 2>&1)
    rc=$?
    if [ "$rc" != "$2" ] || { [ -n "$3" ] && [[ "$out" != *"$3"* ]]; }; then
        echo "selftest: $1: status $rc, wanted $2 with '$3'; output: $out"
        status=1
    fi
}
make_tree clean >/dev/null
expect clean 0 ""
t=$(make_tree up)
echo 'zd_library(canvas DEPS kit control)' >"$t/canvas/CMakeLists.txt"
expect up 1 "canvas/CMakeLists.txt:1: library canvas (layer 2, canvas) links control (layer 8, control)"
t=$(make_tree sideways)
printf 'zd_library(export DEPS canvas\n  sidebar)\n' >"$t/export/CMakeLists.txt"
expect sideways 1 "export/CMakeLists.txt:1: library export (layer 7, export) links sidebar"
t=$(make_tree test)
echo 'zd_test(canvas DEPS canvas sidebar)' >"$t/tests/canvas/CMakeLists.txt"
expect test 1 "tests/canvas/CMakeLists.txt:1: test canvas (layer 2, canvas) links sidebar"
exit $status
