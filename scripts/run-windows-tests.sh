#!/bin/sh
# The Windows programs: installs what is missing, builds the windows preset
# (MinGW-w64), runs every test under Wine (the Windows krnsim on loopback
# serving the Windows command-line companions), then makes the zip and
# checks that its programs run from another folder.
#
# lookwell.exe and pacewell.exe come in only when the Qt for Windows that
# scripts/build-qt-windows.sh builds is already on this machine: building it
# takes far longer than a test run, so this script never starts it. With it,
# the desktop programs' tests run under Wine on a virtual display (Xvfb)
# with a window manager, as the programs are looked at on Linux.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh
# ccache takes the paths inside this checkout as relative ones, so a build in
# a fresh clone elsewhere reuses what an earlier build compiled.
CCACHE_BASEDIR=$(pwd)
export CCACHE_BASEDIR
qt_prefix=$(scripts/qt-windows-prefix.sh)
if scripts/qt-windows-prefix.sh --complete >/dev/null; then
  gui=ON
else
  gui=OFF
  echo "Windows desktop programs skipped: no Qt for Windows in $qt_prefix (scripts/build-qt-windows.sh builds it)"
fi
cmake --preset windows -DKRN_GUI=$gui -DKRN_QT_WINDOWS_PREFIX="$qt_prefix"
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
xvfb_pid=""
wm_pid=""
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
if [ "$gui" = ON ]; then
  # The display comes first: Wine's desktop process, started by wineboot,
  # draws on the display it found at its start.
  display_file="$WINEPREFIX.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || { echo "Xvfb did not start"; exit 1; }
  DISPLAY=:$(cat "$display_file")
  export DISPLAY
  rm -f "$display_file"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
fi
"$WINESERVER" -p
"$WINE" wineboot -i >/dev/null 2>&1

ctest --preset windows
scripts/check-windows-zip.sh "$WINE"
