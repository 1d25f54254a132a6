#!/usr/bin/env bash
# Runs every libFuzzer target found in a fuzzing build for a fixed time each, as many at once as
# there are cores (each fuzzer is one process on one core). The first to find a fault stops the
# run with its log.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS] [JOBS]
set -euo pipefail
dir=${1:?build dir}
secs=${2:-60}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
shopt -s nullglob
targets=()
for f in "$dir"/fuzz_*; do
    [[ -x "$f" && "$f" != *.log ]] && targets+=("$f")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $dir" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_one() {
    local f=$1 name corpus
    name=$(basename "$f")
    corpus=$(mktemp -d "$scratch/$name.XXXXXX")
    if "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
        </dev/null 2>"$dir/$name.log"; then
        echo "== $name for ${secs}s: $(grep -E 'stat::number_of_executed_units' "$dir/$name.log" | tail -n 1)"
    else
        echo "== $name for ${secs}s: FAILED"
        tail -n 60 "$dir/$name.log"
        return 1
    fi
}

failed=0
running=0
for f in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    [ "$failed" -eq 0 ] || break
    run_one "$f" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
