#!/bin/sh
# Runs a program with --quit-after SECONDS RUNS times; each run must exit 0
# within LIMIT seconds (it is killed after that).
# usage: quits_on_time.sh PROGRAM RUNS SECONDS LIMIT
program=$1 runs=$2 seconds=$3 limit=$4
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=0
i=1
while [ "$i" -le "$runs" ]; do
    timeout -k 2 "$limit" "$program" --quit-after "$seconds" >/dev/null 2>&1
    status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "run $i: did not quit within $limit s"
        failed=$((failed + 1))
    elif [ "$status" -ne 0 ]; then
        echo "run $i: exit status $status"
        failed=$((failed + 1))
    fi
    i=$((i + 1))
done
if [ "$failed" -ne 0 ]; then
    echo "$failed of $runs runs failed"
    exit 1
fi
echo "all $runs runs quit in time"
