#!/bin/sh
# Installs the Debian packages the Windows build and its tests need, beside
# those of install-deps.sh: the MinGW-w64 cross compiler (posix threads, for
# std::thread and std::mutex), the GoogleTest sources to build with it,
# Wine to run the programs and tests, and a virtual display with a window
# manager (Xvfb, openbox) for the desktop programs under Wine. Packages
# already present are left alone.
set -eu
cd "$(dirname "$0")/.."
scripts/apt-install-missing.sh g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest wine64 \
  xvfb openbox
