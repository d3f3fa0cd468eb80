#!/usr/bin/env bash
# Drives the real program as a user would, with a watchdog (crash, hang,
# window storm, memory, sanitizer reports):
#   bash scripts/robot.sh SECONDS [SEED] [options]   (--sanitize, --jobs N, --help)
#   bash scripts/robot.sh --replay LOG | --reduce LOG | --scenarios | --show LOG
# Exits non-zero on any finding; logs are under $ZD_ROBOT_OUT (/tmp/zd-robot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
# The program and the plug-ins it loads (the Graphviz and Visio imports open the test documents).
target=(--target ZorvDravel VisioImportBundle GraphvizImport PDFImport TessaryImport DiagramImport XcodeImport
        EOModelImport NibImport FolderImport PresentationPrefs)
for a in "$@"; do [ "$a" = --sanitize ] && sanitize=--sanitize; done
if [ -z "${ZD_ROBOT_NO_BUILD:-}" ]; then
  log=$(mktemp)
  if ! bash "$root/scripts/build.sh" ${sanitize:-} "${target[@]}" >"$log" 2>&1; then
    tail -30 "$log" >&2
    rm -f "$log"
    echo "robot: the build failed" >&2
    exit 2
  fi
  rm -f "$log"
fi
exec /usr/bin/python3 "$root/tests/robot/robot.py" "$@"
