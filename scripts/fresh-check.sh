#!/usr/bin/env bash
# Follows the README's quick start on a fresh minimal Debian: a debootstrap
# root (--variant=minbase) gets a clone of this repository's HEAD, GNU make
# (the one package the README asks for by hand), then runs `make demo` and
# `make test` as root there, so that the prerequisite step installs the
# rest. Only committed work is checked. /proc and /dev/pts are mounted in
# the root while it runs; the root is removed afterwards.
#
#   scripts/fresh-check.sh [SUITE [MIRROR]]     (default bookworm, deb.debian.org)
# Needs root and debootstrap; takes a minute or two, mostly downloads.
set -euo pipefail
suite=${1:-bookworm}
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  { echo "fresh-check: needs debootstrap: sudo apt-get install debootstrap" >&2; exit 1; }
repo=$(git rev-parse --show-toplevel)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "fresh-check: note: uncommitted changes are not checked, only HEAD"

root=$(mktemp -d /var/tmp/kv-fresh.XXXXXX)
chmod 755 "$root"  # it is /, which every user must be able to enter
cleanup() {
  for mount in "$root/dev/pts" "$root/proc"; do
    if mountpoint -q "$mount"; then umount -l "$mount"; fi
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
started=$SECONDS
phase() { printf '== %s (%ds so far)\n' "$1" $((SECONDS - started)); }

phase "debootstrap --variant=minbase $suite into $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 30 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# What a booted system has: /proc, and pseudo-terminals (a test runs a
# program on one).
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts"
mount --bind /dev/pts "$root/dev/pts"
git clone -q "$repo" "$root/root/korvane-tools"

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    sh -c "cd /root/korvane-tools && $1"
}
phase "apt-get install make"
inside "apt-get -q update >/dev/null && apt-get -q -y install make >/dev/null"
phase "make demo"
inside "make demo"
phase "make test"
inside "make test"
phase "passed"
