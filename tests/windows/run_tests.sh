#!/bin/sh
# Runs the black-box tests (ctest label blackbox) of the native build against
# the Windows programs under Wine:
#
#   tests/windows/run_tests.sh NATIVE_BUILD WINDOWS_BUILD [ctest arguments...]
#
# Wine keeps its own prefix inside WINDOWS_BUILD, made on the first run, so
# that nothing outside the build directory is touched; one wineserver serves
# all the tests and is stopped at the end.
set -eu
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
shift 2

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || wine=$(command -v wine || true)
if [ -z "$wine" ]; then
  echo "test-windows: Wine is not installed (make prereqs-windows installs it)" >&2
  exit 1
fi
# Debian's wineserver wrapper asks for no persistence; the server itself is
# beside the loader.
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX="$windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  "$wineserver" -w  # the registry is saved when the server ends
fi
"$wineserver" -p 2>/dev/null || true
# Wine's service processes start with the first program and outlive it: they
# are started here, away from the pipes through which the tests read what a
# program prints, which would otherwise never reach their end.
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT

sh "$(dirname "$0")/package_test.sh" "$windows" "$(dirname "$0")/../.."
# The platform layer's own test works in a scratch directory of its own.
scratch=$(mktemp -d)
(cd "$scratch" && "$wine" "$windows/kv_windows_platform_test.exe") || status=$?
rm -rf "$scratch"
[ "${status:-0}" -eq 0 ] || exit "$status"
sh "$(dirname "$0")/same_bytes_test.sh" "$native" "$windows" "$(dirname "$0")/../.." "$wine"

export KV_TARGET=windows
export KV_RUNNER="$wine"
export KV_BOOKVERT="$windows/phonebook/bookvert.exe"
export KV_MAPFORGE="$windows/xlt/mapforge.exe"
export KV_TABFLIP="$windows/xlt/tabflip.exe"
ctest --test-dir "$native" -L blackbox --output-on-failure "$@"
