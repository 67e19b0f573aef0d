#!/bin/sh
# Prints the folder of the Qt for Windows that scripts/build-qt-windows.sh
# builds and the `windows` preset links: /var/cache/krn735/qt-mingw-VERSION
# (KRN_QT_WINDOWS_ROOT in place of /var/cache/krn735), VERSION being the
# build machine's Qt (qt6-base-dev). It is complete when it holds
# krn735-complete; --complete exits 1 (printing nothing) when it does not.
set -eu
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/^[0-9]*://; s/[+~-].*//')
prefix=${KRN_QT_WINDOWS_ROOT:-/var/cache/krn735}/qt-mingw-${version:-none}
if [ "${1:-}" = "--complete" ] && { [ -z "$version" ] || [ ! -f "$prefix/krn735-complete" ]; }; then
  exit 1
fi
echo "$prefix"
