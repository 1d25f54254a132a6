#!/bin/sh
# Checks manual pages as mandoc and groff read them: any message from either is a failure.
#   scripts/check-man.sh PAGE...
status=0
for page in "$@"; do
    out=$(mandoc -T lint -W style "$page" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
        printf '%s\n' "$out"
        echo "FAIL: mandoc -T lint $page (status $rc)"
        status=1
    fi
    out=$(groff -man -ww -z -t "$page" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
        printf '%s\n' "$out"
        echo "FAIL: groff -man -ww $page (status $rc)"
        status=1
    fi
done
exit $status
