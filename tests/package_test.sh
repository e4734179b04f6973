#!/bin/sh
# Builds the Debian package into a scratch directory and checks it: exactly
# the three programs in usr/bin, their manual pages compressed in
# usr/share/man/man1, the bash completion under each program's name in
# usr/share/bash-completion/completions and the zsh one in
# usr/share/zsh/vendor-completions, the copyright and changelog in
# usr/share/doc/korvane-tools; the control fields; programs that are
# hardened, carry no .comment section and run once unpacked.
#
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR HARDENED
# HARDENED is ON when the build has the hardening flags (not with the
# sanitizers).
# Exits 77 (skipped) when dpkg-deb is not installed. The checks that need
# readelf (binutils) or dpkg-shlibdeps and file are left out without them.
cpack=$1
build=$2
source=$3
hardened=$4
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb not installed: test skipped"; exit 77; }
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
-rw-r--r-- ./usr/share/bash-completion/completions/bookvert
-rw-r--r-- ./usr/share/bash-completion/completions/mapforge
-rw-r--r-- ./usr/share/bash-completion/completions/tabflip
-rw-r--r-- ./usr/share/doc/korvane-tools/changelog.gz
-rw-r--r-- ./usr/share/zsh/vendor-completions/_korvane_tools
-rw-r--r-- ./usr/share/doc/korvane-tools/copyright
-rw-r--r-- ./usr/share/man/man1/bookvert.1.gz
-rw-r--r-- ./usr/share/man/man1/mapforge.1.gz
-rw-r--r-- ./usr/share/man/man1/tabflip.1.gz
-rwxr-xr-x ./usr/bin/bookvert
-rwxr-xr-x ./usr/bin/mapforge
-rwxr-xr-x ./usr/bin/tabflip
LIST
sort -o "$scratch/expected" "$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || fail "package contents differ (- expected, + packed)"

version=$(dpkg-deb -f "$deb" Version)
for field in Package:korvane-tools Section:utils Architecture:$(dpkg --print-architecture 2>/dev/null || echo amd64); do
  name=${field%%:*}
  want=${field#*:}
  got=$(dpkg-deb -f "$deb" "$name")
  [ "$got" = "$want" ] || fail "$name is '$got', expected '$want'"
done
[ -n "$version" ] || fail "no Version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description"
# The dependencies come from dpkg-shlibdeps, which CPack runs through file.
if command -v dpkg-shlibdeps >/dev/null 2>&1 && command -v file >/dev/null 2>&1; then
  dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' || fail "Depends does not name libc6"
else
  echo "dpkg-shlibdeps or file not installed: Depends not checked"
fi

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
root=$scratch/root
doc=$root/usr/share/doc/korvane-tools
# Compressed without a name or time stamp, and the same text as the sources.
for page in bookvert mapforge tabflip; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$source/man/$page.1" ||
    fail "$page.1.gz is not man/$page.1"
done
for program in bookvert mapforge tabflip; do
  cmp -s "$root/usr/share/bash-completion/completions/$program" \
    "$source/completion/korvane-tools.bash" ||
    fail "completions/$program is not completion/korvane-tools.bash"
done
cmp -s "$root/usr/share/zsh/vendor-completions/_korvane_tools" "$source/completion/_korvane_tools" ||
  fail "vendor-completions/_korvane_tools is not completion/_korvane_tools"
for gz in "$root"/usr/share/man/man1/*.gz "$doc/changelog.gz"; do
  # Bytes 4 to 7 of a gzip header: flags (no FNAME) and a zero time stamp.
  header=$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' \n')
  [ "$header" = 0000000000 ] || fail "$(basename "$gz") holds a name or time stamp ($header)"
done
gzip -dc "$doc/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
  fail "changelog.gz is not packaging/changelog"
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^korvane-tools ($version) " ||
  fail "the changelog's last entry is not version $version"
cmp -s "$doc/copyright" "$source/packaging/copyright" || fail "copyright is not packaging/copyright"
head -n 1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"

bin=$root/usr/bin
if command -v readelf >/dev/null 2>&1; then
  for program in bookvert mapforge tabflip; do
    ! readelf -SW "$bin/$program" | grep -q '\.comment' || fail "$program has a .comment section"
    [ "$hardened" = ON ] || continue
    readelf -h "$bin/$program" | grep -q 'Type:.*DYN' || fail "$program is not PIE"
    readelf -lW "$bin/$program" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
    readelf -d "$bin/$program" | grep -q 'BIND_NOW' || fail "$program is not bound at start-up"
    readelf -sW --dyn-syms "$bin/$program" | grep -q __stack_chk_fail ||
      fail "$program has no stack protector"
  done
else
  echo "readelf not installed: hardening and sections not checked"
fi

# The packed (stripped) programs still run: without arguments each prints
# its banner and usage text.
"$bin/bookvert" >"$scratch/out" 2>&1
[ $? -eq 1 ] && grep -q 'Bookvert v1.1' "$scratch/out" || fail "packed bookvert does not run"
"$bin/mapforge" >"$scratch/out" 2>&1
[ $? -eq 0 ] && grep -q 'Mapforge <xlat###.bin>' "$scratch/out" || fail "packed mapforge does not run"
"$bin/tabflip" >"$scratch/out" 2>&1
[ $? -eq 0 ] && grep -q 'Tabflip 1.0' "$scratch/out" || fail "packed tabflip does not run"
echo "ok   $(basename "$deb")"
