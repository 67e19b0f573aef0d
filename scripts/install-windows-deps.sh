#!/bin/sh
# Installs the Debian packages the Windows build and its tests need, beside
# those of install-deps.sh: the MinGW-w64 cross compiler (posix threads, for
# std::thread and std::mutex), the GoogleTest sources to build with it, and
# Wine to run the programs and tests. Packages already present are left alone.
set -eu
PKGS="g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest wine64"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q || true
$SUDO apt-get install -y -q --no-install-recommends $missing
