#!/usr/bin/env bash
# Proves the README's two commands on a machine that has none of the project's packages: a
# minimal Debian 12 made with debootstrap, a clean clone of the repository inside it, then
# a scripted `make run`, then `make test`. The base has git and make, which a user needs to type them. Needs root and debootstrap (apt-get install debootstrap).
#
#   scripts/fresh-machine-check.sh [ROOTDIR]     (default /var/tmp/tallymoor-fresh)
#
# The base system is kept between uses; the clone and everything the commands install are not:
# each check starts from a copy of the untouched base.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "needs debootstrap" >&2; exit 1; }

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
base=${1:-/var/tmp/tallymoor-fresh}/base
root=${1:-/var/tmp/tallymoor-fresh}/check

if [ ! -x "$base/bin/bash" ]; then
    mkdir -p "$base"
    debootstrap --variant=minbase --include=git,ca-certificates,make bookworm "$base" http://deb.debian.org/debian
fi

cleanup() {
    for m in dev/pts dev proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
    rm -rf "$root"
}
trap cleanup EXIT
cleanup
cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"

git clone -q --no-hardlinks --branch "$(git -C "$repo" rev-parse --abbrev-ref HEAD)" "$repo" "$root/src"
echo "== packages of the project present before: $(chroot "$root" dpkg-query -W -f='${Package}\n' \
    cmake g++ libchafa-dev libvterm-dev libgtest-dev libbenchmark-dev console-setup-linux 2>/dev/null | wc -l)"

# A new user's order: run it first (which sets up only what running needs), then test it.
echo "== make run, scripted"
out=$(printf ' 10 6 10\nh\r q  ' | chroot "$root" /bin/bash -c 'cd /src && make run 2>&1')
printf '%s\n' "$out" | tail -n 25
grep -q 'EV stand' <<<"$out" || { echo "FAIL: no chart read-out in the output" >&2; exit 1; }

echo "== make test"
chroot "$root" /bin/bash -c 'cd /src && make test' </dev/null
echo "== fresh machine check passed"
