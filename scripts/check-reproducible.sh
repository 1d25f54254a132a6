#!/usr/bin/env bash
# Builds the Debian package of the committed tree (HEAD) twice from scratch, in two folders of
# different paths, and checks that the two packages are the same bytes. Changes not committed
# are not in either build. With --against DEB, builds it once and compares it with DEB (the
# package `make package` made of the same commit in a clean checkout, as CI has it).
#   scripts/check-reproducible.sh [--against DEB] [JOBS]
set -euo pipefail
against=
if [ "${1:-}" = --against ]; then
    against=$(realpath "${2:?a .deb to compare with}")
    shift 2
fi
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The time stamps are the last commit's, as make package takes them in a clone.
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)

sums=()
builds=("$scratch/one" "$scratch/second-build")
if [ -n "$against" ]; then
    sums+=("$(sha256sum <"$against" | cut -d' ' -f1)")
    echo "${sums[0]}  $against"
    builds=("$scratch/second-build")
fi
for dir in "${builds[@]}"; do
    mkdir -p "$dir"
    git archive HEAD | tar -x -C "$dir"
    make -C "$dir" package JOBS="$jobs" >"$dir.log" 2>&1 || {
        cat "$dir.log" >&2
        echo "FAIL: make package in $dir" >&2
        exit 1
    }
    deb=$(ls "$dir"/build-package/package/*.deb)
    sums+=("$(sha256sum <"$deb" | cut -d' ' -f1)")
    echo "${sums[-1]}  $dir/${deb##*/}"
done
if [ "${sums[0]}" != "${sums[1]}" ]; then
    echo "FAIL: the two packages differ" >&2
    exit 1
fi
echo "reproducible: both packages are ${sums[0]}"
