#!/bin/sh
# Two runs of the image-export checks at once in one temporary folder, as a
# flaky-check or a second checkout on the same machine runs them: each hands
# its files to the readers under names of its own, so both pass, and neither
# leaves a file behind.
# Usage: image_export_two_at_once.sh TEST_BINARY GTEST_FILTER
bin=$1
filter=$2
d=$(mktemp -d "${TMPDIR:-/tmp}/zd-two-at-once.XXXXXX") || exit 1
trap 'rm -rf "$d"' EXIT
mkdir "$d/tmp"
TEST_TMPDIR="$d/tmp" TMPDIR="$d/tmp" "$bin" --gtest_filter="$filter" >"$d/out1" 2>&1 &
first=$!
TEST_TMPDIR="$d/tmp" TMPDIR="$d/tmp" "$bin" --gtest_filter="$filter" >"$d/out2" 2>&1 &
second=$!
wait $first
rc1=$?
wait $second
rc2=$?
status=0
for i in 1 2; do
  eval rc=\$rc$i
  if [ "$rc" -ne 0 ]; then
    echo "run $i failed ($rc):"
    grep -A8 "Failure\|FAILED" "$d/out$i" | head -60
    status=1
  elif ! grep -q "^\[  PASSED  \]" "$d/out$i"; then
    echo "run $i ran no test"
    status=1
  fi
done
left=$(ls -A "$d/tmp")
if [ -n "$left" ]; then
  echo "left in the temporary folder:"
  echo "$left"
  status=1
fi
exit $status
