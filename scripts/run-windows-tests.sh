#!/bin/sh
# The Windows programs: installs what is missing, builds the windows preset
# (MinGW-w64), runs every test under Wine (the Windows krnsim on loopback
# serving the Windows command-line companions), then makes the zip and
# checks that its programs run from another folder.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh
cmake --preset windows
cmake --build --preset windows

# A Wine of its own for this run, with its server kept up while the tests
# start their programs (one start-up instead of one per program).
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/krn-wine.XXXXXX")
export WINEPREFIX
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -p

ctest --preset windows
scripts/check-windows-zip.sh "$WINE"
