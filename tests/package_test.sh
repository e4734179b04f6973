#!/bin/sh
# Builds the Debian package into a scratch directory and checks it: exactly
# the three programs in usr/bin and their manual pages in usr/share/man/man1,
# the control fields, and programs that run once unpacked.
#
#   package_test.sh CPACK BUILD_DIR
# Exits 77 (skipped) when dpkg-deb is not installed.
cpack=$1
build=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb not installed"; exit 77; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" -G DEB -B "$scratch" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
set -- "$scratch"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb, got: $*"
deb=$1

# Every file (directories left out) with its mode, sorted.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$scratch/files" ||
  fail "dpkg-deb -c failed"
cat >"$scratch/expected" <<'LIST'
-rw-r--r-- ./usr/share/man/man1/bookvert.1
-rw-r--r-- ./usr/share/man/man1/mapforge.1
-rw-r--r-- ./usr/share/man/man1/tabflip.1
-rwxr-xr-x ./usr/bin/bookvert
-rwxr-xr-x ./usr/bin/mapforge
-rwxr-xr-x ./usr/bin/tabflip
LIST
sort -o "$scratch/expected" "$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || fail "package contents differ (- expected, + packed)"

for field in Package:korvane-tools Section:utils Architecture:$(dpkg --print-architecture 2>/dev/null || echo amd64); do
  name=${field%%:*}
  want=${field#*:}
  got=$(dpkg-deb -f "$deb" "$name")
  [ "$got" = "$want" ] || fail "$name is '$got', expected '$want'"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description"

# The packed (stripped) programs still run: without arguments each prints
# its banner and usage text.
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
bin=$scratch/root/usr/bin
"$bin/bookvert" >"$scratch/out" 2>&1
[ $? -eq 1 ] && grep -q 'Bookvert v1.1' "$scratch/out" || fail "packed bookvert does not run"
"$bin/mapforge" >"$scratch/out" 2>&1
[ $? -eq 0 ] && grep -q 'Mapforge <xlat###.bin>' "$scratch/out" || fail "packed mapforge does not run"
"$bin/tabflip" >"$scratch/out" 2>&1
[ $? -eq 0 ] && grep -q 'Tabflip 1.0' "$scratch/out" || fail "packed tabflip does not run"
echo "ok   $(basename "$deb")"
