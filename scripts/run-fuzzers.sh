#!/usr/bin/env bash
# Runs every libFuzzer target found in a fuzzing build for a fixed time each.
set -euo pipefail
dir=${1:?build dir}
secs=${2:-60}
shopt -s nullglob
found=0
for f in "$dir"/fuzz_*; do
    [ -x "$f" ] || continue
    found=1
    name=$(basename "$f")
    corpus=$(mktemp -d)
    echo "== $name for ${secs}s"
    "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" </dev/null 2>"$dir/$name.log" \
        || { tail -n 60 "$dir/$name.log"; exit 1; }
    grep -E 'stat::number_of_executed_units|Done' "$dir/$name.log" | tail -n 2
    rm -rf "$corpus"
done
[ $found -eq 1 ] || { echo "no fuzz targets in $dir" >&2; exit 1; }
