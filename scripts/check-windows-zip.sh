#!/bin/sh
# Makes the Windows zip (cpack in build-windows) and checks it as a user
# would: unpacked into a fresh folder, its programs run under Wine from
# another folder, the companions work on files there and, through the
# zip's own krnsim on loopback, on a module. With the desktop programs, the
# zip holds them, their help pages and the PDF renderer, they import no DLL
# but Windows' own, and the companions write a PDF I/O list with the zip's
# renderer. Needs a built windows preset and a Wine (its path as the first
# argument; WINEPREFIX as set up by run-windows-tests.sh).
set -eu
cd "$(dirname "$0")/.."
WINE=${1:-wine64}
root=$(pwd)
# A zip of an earlier version would be checked in place of this one.
rm -f build-windows/krn735-tools-*-win64.zip
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/krn735-tools-*-win64.zip)
work=$(mktemp -d "${TMPDIR:-/tmp}/krn-zip.XXXXXX")
sim_pid=""
finish() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
mkdir "$work/unpacked" "$work/elsewhere"
(cd "$work/unpacked" && cmake -E tar xf "$root/$zip")
bin=$(ls -d "$work"/unpacked/krn735-tools-*-win64/bin)
for f in lookwell-cli.exe pacewell-cli.exe krnsim.exe; do
  [ -f "$bin/$f" ] || { echo "$zip: no bin/$f"; exit 1; }
done
[ -f "$bin/../README.txt" ] || { echo "$zip: no README.txt"; exit 1; }
fail() { echo "zip check: $*"; exit 1; }
grep -q 'schtasks /create' "$bin/../README.txt" || fail "README.txt does not tell how to schedule the nightly runs"
desktop=""
if [ -f build-windows/bin/lookwell.exe ]; then
  desktop=" and the desktop programs"
  for f in bin/lookwell.exe bin/pacewell.exe bin/krn-io-list-pdf.dll \
    share/lookwell/help/Lookwell.htm share/pacewell/help/Pacewell.htm; do
    [ -f "$bin/../$f" ] || fail "$zip: no $f"
  done
  grep -q 'bin\\lookwell.exe' "$bin/../README.txt" || fail "README.txt does not tell how to start Lookwell"
  # Qt is inside the programs: only Windows' own DLLs are imported.
  for f in lookwell.exe pacewell.exe krn-io-list-pdf.dll; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$bin/$f" | sed -n 's/^[[:space:]]*DLL Name: //p' |
      grep -viE '^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comdlg32|winspool\.drv|winmm|ws2_32|imm32|dwmapi|uxtheme|version|netapi32|userenv|mpr|shlwapi|shcore|uuid|d3d9|d3d11|dxgi|dwrite|setupapi|wtsapi32|authz|msvcrt|api-ms-win-[a-z0-9-]*)\.dll$|winspool\.drv$' || true)
    [ -z "$foreign" ] || fail "$f needs DLLs the zip does not hold: $foreign"
  done
  # Each program carries its icon for Explorer and shortcuts (resources).
  for f in lookwell.exe pacewell.exe; do
    x86_64-w64-mingw32-objdump -h "$bin/$f" | grep -q ' \.rsrc ' || fail "$f carries no icon resource"
  done
fi
cd "$work/elsewhere"
# A program's stdout without the CR of its CR LF lines; its exit status.
run() {
  rc=0
  "$WINE" "$@" >run.out || rc=$?
  tr -d '\r' <run.out
  return $rc
}

# Offline, with a path from the folder it runs in.
run "$bin/lookwell-cli.exe" new -o plant.lkw
[ "$(run "$bin/lookwell-cli.exe" signature plant.lkw)" = "ffffffff" ] || fail "signature of the empty configuration"

# Online: the zip's krnsim on a free loopback port, the scanner's companion.
"$WINE" "$bin/krnsim.exe" --variant scanner --slot 4 --listen 127.0.0.1:0 >sim.out 2>sim.err &
sim_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' sim.out)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "krnsim.exe did not start: $(cat sim.err)"
path="ENET\\127.0.0.1:$port\\Backplane\\4"
run "$bin/pacewell-cli.exe" browse --device "127.0.0.1:$port" | grep -qF 'Backplane\4' ||
  fail "browse does not list the scanner in slot 4"
run "$bin/pacewell-cli.exe" autoconfig --path "$path" -o line.pcw --yes >/dev/null 2>&1 ||
  fail "autoconfig"
run "$bin/pacewell-cli.exe" show line.pcw | grep -q "Rack Address: 128" ||
  fail "show after autoconfig"
if [ -n "$desktop" ]; then
  run "$bin/pacewell-cli.exe" report line.pcw -o line.pdf >/dev/null 2>&1 || fail "PDF I/O list with the zip's renderer"
  head -c 5 line.pdf | grep -q '%PDF-' || fail "the PDF I/O list is no PDF"
fi
echo "zip check: $zip runs from another folder (offline and against its krnsim on port $port)$desktop"
