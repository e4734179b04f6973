#!/bin/sh
# Makes sure the Debian packages that Makefile goals need are installed.
#
#   scripts/prereqs.sh GOAL...
#
# Missing packages are installed with apt-get when the script runs as root
# on a system that has apt-get; otherwise it prints the one command that
# installs them and exits with status 1. On a system without dpkg it only
# names the packages it would want and carries on: the build says what is
# missing there. KV_SKIP_PREREQS=1 skips the check altogether.

# The packages of each goal, one list per goal; add to them here.
pkgs_build="build-essential cmake libgtest-dev libacl1-dev"
pkgs_demo="$pkgs_build"
pkgs_test="$pkgs_build zsh python3 python3-vobject python3-radicale vdirsyncer khard"  # zsh: the test of its completion; python3-vobject: the export tests' independent parser; python3-radicale (the server alone, no system service), vdirsyncer, khard: the round trip through a contact server and client
pkgs_sanitize="$pkgs_build"  # g++'s own sanitizer runtimes come with it
pkgs_fuzz="$pkgs_build clang CLANG_RT"
pkgs_docs="groff-base mandoc"
pkgs_package="$pkgs_build dpkg-dev file lintian"
pkgs_format="clang-format git"
pkgs_tidy="$pkgs_build clang-tidy"
pkgs_windows="g++-mingw-w64-x86-64-posix wine wine64 zip"

set -eu
me=scripts/prereqs.sh
[ "${KV_SKIP_PREREQS:-}" = 1 ] && exit 0
[ $# -gt 0 ] || { echo "usage: $me GOAL..." >&2; exit 2; }

# The sanitizer and fuzzer runtime of the installed clang, or of the clang
# that apt is about to install (the distribution's default).
clang_rt() {
  if command -v clang >/dev/null 2>&1; then
    echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  else
    echo libclang-rt-dev
  fi
}

wanted=""
for goal in "$@"; do
  case $goal in *[!a-z0-9_]*) echo "$me: no package list for goal '$goal'" >&2; exit 2 ;; esac
  eval "list=\${pkgs_$goal-UNKNOWN}" 2>/dev/null || list=UNKNOWN
  [ "$list" != UNKNOWN ] || { echo "$me: no package list for goal '$goal'" >&2; exit 2; }
  for pkg in $list; do
    [ "$pkg" = CLANG_RT ] && pkg=$(clang_rt)
    case " $wanted " in *" $pkg "*) ;; *) wanted="$wanted $pkg" ;; esac
  done
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "$me: not a Debian-like system; make sure you have the equivalents of:$wanted"
  exit 0
fi

missing() {
  for pkg in $wanted; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [ "$status" = "ii " ] || printf ' %s' "$pkg"
  done
}
absent=$(missing)
[ -z "$absent" ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "$me: the goal '$*' needs packages that are not installed. Install them with:"
  echo "    sudo apt-get install$absent"
  exit 1
fi

echo "$me: installing$absent"
export DEBIAN_FRONTEND=noninteractive
apt() { apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
# A fresh system has no package lists yet; stale lists make an install fail.
if ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
  apt update
fi
# shellcheck disable=SC2086
if ! apt install --no-install-recommends $absent; then
  apt update
  # shellcheck disable=SC2086
  apt install --no-install-recommends $absent
fi
# A clang installed just now may bring a runtime of another version than
# the one guessed above.
case "$absent" in
  *" clang"*) wanted=$(clang_rt); absent=$(missing)
    # shellcheck disable=SC2086
    [ -z "$absent" ] || apt install --no-install-recommends $absent ;;
esac
