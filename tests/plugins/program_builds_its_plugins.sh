#!/usr/bin/env bash
# Building only the program (as ./run does) must build every plug-in it
# loads and the helper programs they run: asks ninja for the commands that
# build the program and looks for each bundle's library and helper among
# them, then asks the program itself whether each plug-in loads.
# Exits 77 (skipped) when the build is not a Ninja build.
# usage: program_builds_its_plugins.sh BUILD_DIR PROGRAM
set -u
build=${1:?usage: program_builds_its_plugins.sh BUILD_DIR PROGRAM}
program=${2:?usage: program_builds_its_plugins.sh BUILD_DIR PROGRAM}
if [ ! -f "$build/build.ninja" ] || ! command -v ninja >/dev/null 2>&1; then
    echo "skipped: not a Ninja build"
    exit 77
fi
commands=$(ninja -C "$build" -t commands ZorvDravel) || { echo "FAILED: ninja knows no target ZorvDravel"; exit 1; }
failed=0
bundles=0
for bundle in "$build"/app/plug-ins/*.zdplugin; do
    [ -f "$bundle/Info.plist" ] || continue
    bundles=$((bundles + 1))
    name=$(basename "$bundle")
    # Old-style (BundleExecutable = "x.so";) or XML (<key>, then <string>).
    executable=$(sed -n -e 's/.*BundleExecutable *= *"\{0,1\}\([^";]*\)"\{0,1\};.*/\1/p' \
        -e '/<key>BundleExecutable<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p}' "$bundle/Info.plist" | head -n 1)
    if [ -z "$executable" ]; then
        echo "FAILED: $name/Info.plist names no BundleExecutable"
        failed=1
        continue
    fi
    if ! grep -qF -- "-o app/plug-ins/$name/$executable" <<<"$commands"; then
        echo "FAILED: building ZorvDravel does not build $name/$executable"
        failed=1
    fi
    # Helper programs laid into the bundle (everything executable but the library).
    for helper in "$bundle"/*; do
        [ -f "$helper" ] && [ -x "$helper" ] || continue
        h=$(basename "$helper")
        case "$h" in *.so) continue ;; esac
        if ! grep -qF -- "-o app/plug-ins/$name/$h" <<<"$commands"; then
            echo "FAILED: building ZorvDravel does not build the helper $name/$h"
            failed=1
        fi
    done
done
if [ "$bundles" = 0 ]; then
    echo "FAILED: no plug-in bundles under $build/app/plug-ins"
    exit 1
fi
# Each plug-in the program finds loads.
report=$(env ZD_INSTALLATION_REPORT=1 "$program" 2>&1)
if grep -P '^plug-in\tfailed' <<<"$report"; then
    failed=1
fi
if [ "$failed" != 0 ]; then exit 1; fi
echo "building ZorvDravel builds all $bundles plug-in bundles and their helpers; each loads"
exit 0
