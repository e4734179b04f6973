#!/bin/sh
# Checks what `make windows` made:
#
#   tests/windows/package_test.sh WINDOWS_BUILD SOURCE_DIR
#
# - each program is a 64-bit Windows program that imports no DLL beyond
#   Windows' own (the C and C++ runtimes are linked in);
# - the zip holds the three programs, the README, the LICENSE when the tree
#   has one, the three manual pages as plain text (no overstrike
#   backspaces, no escape sequences, CR LF line ends), and the sample files
#   the README's first steps use, byte for byte.
set -eu
build=$1 source=$2
objdump=x86_64-w64-mingw32-objdump
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# The DLLs every Windows installation has.
system_dlls=" kernel32.dll msvcrt.dll shell32.dll user32.dll advapi32.dll "
for program in phonebook/bookvert.exe xlt/mapforge.exe xlt/tabflip.exe; do
  file="$build/$program"
  [ -f "$file" ] || { fail "$program was not built"; continue; }
  "$objdump" -f "$file" | grep -q "file format pei-x86-64" || fail "$program is not x86-64"
  for dll in $("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case $system_dlls in *" $dll "*) ;; *) fail "$program needs $dll" ;; esac
  done
done

zip=$(ls "$build"/korvane-tools-*-win64.zip)
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
wanted="README.md bookvert.exe bookvert.txt mapforge.exe mapforge.txt tabflip.exe tabflip.txt"
wanted="$wanted examples/kv.phn examples/xlat866.bin"
[ -f "$source/LICENSE" ] && wanted="LICENSE.txt $wanted"
wanted=$(printf '%s\n' $wanted | sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] || fail "the zip holds: $listed; expected: $wanted"
for sample in kv.phn xlat866.bin; do
  unzip -p "$zip" "examples/$sample" | cmp -s - "$source/examples/$sample" ||
    fail "examples/$sample differs from the source tree's"
done
for page in bookvert.txt mapforge.txt tabflip.txt; do
  text=$(unzip -p "$zip" "$page" | od -An -c)
  case $text in *'\b'* | *033*) fail "$page has overstrike or escape sequences" ;; esac
  lines=$(unzip -p "$zip" "$page" | wc -l)
  crlf=$(unzip -p "$zip" "$page" | grep -c "$(printf '\r')\$" || true)
  [ "$lines" -gt 20 ] && [ "$lines" = "$crlf" ] || fail "$page: $crlf of $lines lines end with CR LF"
  unzip -p "$zip" "$page" | grep -q "^NAME" || fail "$page has no NAME section"
done
[ $status -eq 0 ] && echo "windows package: ok"
exit $status
