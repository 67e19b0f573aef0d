#!/bin/sh
# The Windows programs: installs what is missing, builds the windows preset
# (MinGW-w64), runs every test under Wine (the Windows krnsim on loopback
# serving the Windows command-line companions), then makes the zip and
# checks that its programs run from another folder.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh
# ccache takes the paths inside this checkout as relative ones, so a build in
# a fresh clone elsewhere reuses what an earlier build compiled.
CCACHE_BASEDIR=$(pwd)
export CCACHE_BASEDIR
cmake --preset windows
cmake --build --preset windows

# A Wine of its own for this run, its server started first and kept up
# while the tests start their programs (one start-up instead of one per
# program, and no server ending between two of them).
# No Mono or Gecko: the tests need neither, and Wine would offer to fetch them.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/krn-wine.XXXXXX")
export WINEPREFIX
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$WINESERVER" -p
"$WINE" wineboot -i >/dev/null 2>&1

ctest --preset windows
scripts/check-windows-zip.sh "$WINE"
