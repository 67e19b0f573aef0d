#!/bin/sh
# Starts a desktop program of the Windows build under Wine on a virtual
# display with a window manager, as a user would see it, and takes a
# screenshot once its window is painted:
#
#   scripts/look-windows-program.sh [-o SHOT.png] [-k SECONDS] lookwell|pacewell [ARGS...]
#
# It prints how long the program took from its start to a painted main
# window (one that shows more than a few colours: menu, toolbar and tree
# drawn). -k keeps the program and the display up that many seconds more
# (DISPLAY is printed, for xdotool or further screenshots); then both end.
# Needs build-windows/bin/PROGRAM.exe (scripts/build-qt-windows.sh, then the
# windows preset) and Xvfb, openbox, xdotool and ImageMagick.
set -eu
cd "$(dirname "$0")/.."
shot=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -o) shot=$2; shift 2 ;;
    -k) keep=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
program=$1
shift
exe=build-windows/bin/$program.exe
[ -f "$exe" ] || { echo "no $exe: build the windows preset with Qt for Windows first" >&2; exit 1; }
case "$program" in
  lookwell) title="Lookwell" ;;
  pacewell) title="Pacewell" ;;
  *) echo "look-windows-program.sh: lookwell or pacewell, not $program" >&2; exit 2 ;;
esac
[ -n "$shot" ] || shot=$program-wine.png
scripts/apt-install-missing.sh xvfb openbox xdotool imagemagick

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
own_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/krn-wine.XXXXXX")
  own_prefix=$WINEPREFIX
fi
export WINEPREFIX
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
xvfb_pid="" wm_pid="" program_pid=""
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -f "$WINEPREFIX.display"
  [ -n "$own_prefix" ] && rm -rf "$own_prefix"
  return 0
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WINEPREFIX.display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$WINEPREFIX.display" ] && break
  sleep 0.1
done
[ -s "$WINEPREFIX.display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$WINEPREFIX.display")
export DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
"$WINESERVER" -p
"$WINE" wineboot -i >/dev/null 2>&1

start=$(date +%s.%N)
"$WINE" "$exe" "$@" >/dev/null 2>&1 &
program_pid=$!
painted=""
for _ in $(seq 1 1200); do
  window=$(xdotool search --onlyvisible --name " - $title\$" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    colours=$(import -window "$window" png:- 2>/dev/null | convert - -format %k info: 2>/dev/null || echo 0)
    if [ "${colours:-0}" -gt 16 ]; then
      painted=$(date +%s.%N)
      break
    fi
  fi
  sleep 0.05
done
[ -n "$painted" ] || { echo "$program.exe: no painted window within 60 s" >&2; exit 1; }
seconds=$(awk "BEGIN { printf \"%.2f\", $painted - $start }")
sleep 1 # what follows the first paint (the tree, the status bar) settles
import -window root "$shot"
echo "$program.exe: window painted $seconds s after the start; screenshot in $shot (display $DISPLAY)"
[ "$keep" -gt 0 ] && sleep "$keep"
exit 0
