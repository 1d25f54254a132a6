#!/usr/bin/env bash
# Proves the README's two commands on a machine that has none of the project's packages: a
# minimal Debian 12 made with debootstrap, a clean clone of the repository inside it, then
# a scripted `make run`, then `make test`. Then the Debian package, built there with
# `make package`, is installed with apt into a second new machine, run on piped input, removed,
# and the machine is searched for anything it left behind. The base has git and make, which a
# user needs to type the commands. Needs root and debootstrap (apt-get install debootstrap).
#
#   scripts/fresh-machine-check.sh [ROOTDIR]     (default /var/tmp/tallymoor-fresh)
#
# The base system is kept between uses; the clone and everything the commands install are not:
# each check starts from a copy of the untouched base.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "needs debootstrap" >&2; exit 1; }

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
top=${1:-/var/tmp/tallymoor-fresh}
base=$top/base
root=$top/check
pkgroot=$top/package
session=' 10 6 10\nh\r q  '

if [ ! -x "$base/bin/bash" ]; then
    mkdir -p "$base"
    debootstrap --variant=minbase --include=git,ca-certificates,make bookworm "$base" http://deb.debian.org/debian
fi

unmount() {
    for m in dev/pts dev proc; do mountpoint -q "$1/$m" && umount -l "$1/$m"; done
    return 0
}
cleanup() {
    for r in "$root" "$pkgroot"; do
        unmount "$r"
        rm -rf "$r"
    done
}
trap cleanup EXIT
cleanup
# A new machine: a copy of the base with its own /proc, /dev and name service.
new_machine() {
    cp -a "$base" "$1"
    mount -t proc proc "$1/proc"
    mount --bind /dev "$1/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}
new_machine "$root"

git clone -q --no-hardlinks --branch "$(git -C "$repo" rev-parse --abbrev-ref HEAD)" "$repo" "$root/src"
echo "== packages of the project present before: $(chroot "$root" dpkg-query -W -f='${Package}\n' \
    cmake g++ libchafa-dev libvterm-dev libgtest-dev libbenchmark-dev console-setup-linux 2>/dev/null | wc -l)"

# A new user's order: run it first (which sets up only what running needs), then test it.
echo "== make run, scripted"
out=$(printf "$session" | chroot "$root" /bin/bash -c 'cd /src && make run 2>&1')
printf '%s\n' "$out" | tail -n 25
grep -q 'EV stand' <<<"$out" || { echo "FAIL: no chart read-out in the output" >&2; exit 1; }

echo "== make test"
chroot "$root" /bin/bash -c 'cd /src && make test' </dev/null

echo "== make package"
chroot "$root" /bin/bash -c 'cd /src && make package' </dev/null
deb=$(cd "$root/src/build-package/package" && ls tallymoor_*.deb)
dpkg -I "$root/src/build-package/package/$deb"

# The package on a machine that has never built anything: apt brings the libraries it needs.
echo "== apt install $deb on a new machine"
new_machine "$pkgroot"
cp "$root/src/build-package/package/$deb" "$pkgroot/tmp/$deb"
unmount "$root"
rm -rf "$root"
in_pkgroot() { chroot "$pkgroot" /bin/bash -c "$1" </dev/null; }
in_pkgroot 'apt-get update -qq'
# Everything on the machine but what the kernel, apt and dpkg keep for themselves.
files() {
    chroot "$pkgroot" find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /tmp \
        -o -path /var/lib/apt -o -path /var/cache/apt -o -path /var/lib/dpkg \
        -o -path /var/log -o -path /var/cache/debconf \) -prune -o -print | sort
}
files >"$top/files-before.txt"
in_pkgroot "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/$deb"
in_pkgroot 'dpkg -L tallymoor'

echo "== the installed program"
in_pkgroot "/usr/games/tallymoor --version"
out=$(printf "$session" | chroot "$pkgroot" /usr/games/tallymoor 2>&1)
printf '%s\n' "$out" | tail -n 12
grep -q 'EV stand' <<<"$out" || { echo "FAIL: the installed program gave no chart read-out" >&2; exit 1; }
in_pkgroot 'test -s /usr/share/doc/tallymoor/copyright && zcat /usr/share/man/man6/tallymoor.6.gz | head -1'

echo "== apt purge, and what is left"
in_pkgroot 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove tallymoor'
files >"$top/files-after.txt"
if ! diff "$top/files-before.txt" "$top/files-after.txt"; then
    echo "FAIL: the package left the machine changed (lines above: < gone, > left behind)" >&2
    exit 1
fi
in_pkgroot '! dpkg-query -W tallymoor 2>/dev/null' || { echo "FAIL: tallymoor still known to dpkg" >&2; exit 1; }
echo "== nothing left behind: $(wc -l <"$top/files-before.txt") paths as before"
echo "== fresh machine check passed"
