#!/bin/sh
# The programs from the Windows zip, run under Wine on the bundled examples,
# print and write the same bytes as the POSIX programs and end with the same
# statuses:
#
#   tests/windows/same_bytes_test.sh NATIVE_BUILD WINDOWS_BUILD SOURCE_DIR WINE
set -eu
native=$(cd "$1" && pwd) windows=$(cd "$2" && pwd) source=$(cd "$3" && pwd) wine=$4
# Tabflip's usage: code page 866 from both (the POSIX one by the locale, the
# Windows one for want of a console).
export LC_ALL=C
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir "$work/zip" "$work/posix" "$work/windows"
(cd "$work/zip" && unzip -q "$windows"/korvane-tools-*-win64.zip)

# run SIDE PROGRAM ARGS...: one step in SIDE's directory, its console and
# status appended to SIDE/console.
run() {
  side=$1 program=$2
  shift 2
  if [ "$side" = posix ]; then
    set -- "$native/$program" "$@"
  else
    set -- "$wine" "$work/zip/$(basename "$program").exe" "$@"
  fi
  status=0
  (cd "$work/$side" && "$@" >>console 2>>screen) || status=$?
  echo "status $status" >>"$work/$side/console"
}

for side in posix windows; do
  cp "$source/examples/kv.phn" "$source/examples/xlat866.bin" "$work/$side/"
  run "$side" phonebook/bookvert kv.phn
  run "$side" phonebook/bookvert -R kvphn.lst compiled.phn
  run "$side" phonebook/bookvert missing.phn
  run "$side" xlt/mapforge xlat866.bin
  run "$side" xlt/tabflip win866.xlt 866win.xlt
  run "$side" xlt/tabflip
done
status=0
for file in console screen kvphn.lst compiled.phn win866.xlt 866win.xlt; do
  if ! cmp -s "$work/posix/$file" "$work/windows/$file"; then
    echo "FAIL: $file differs between the POSIX and the Windows programs"
    status=1
  fi
done
[ $status -eq 0 ] && echo "same bytes on the examples: ok"
exit $status
