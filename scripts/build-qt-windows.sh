#!/bin/sh
# Builds the Qt for Windows that the desktop programs' Windows build links:
# Debian's own qt6-base sources (apt-get source, from the archive this
# machine already uses), cross-compiled with the MinGW-w64 toolchain of the
# `windows` preset against this machine's Qt of the same version (its moc,
# rcc and uic run here), as static libraries with only Core, Gui, Widgets,
# PrintSupport and the Windows platform plug-in (and QtTest, for the
# widget tests under Wine).
#
#   scripts/build-qt-windows.sh [-j JOBS]
#
# The prefix is /var/cache/krn735/qt-mingw-VERSION (KRN_QT_WINDOWS_ROOT
# changes /var/cache/krn735); the sources and the build tree sit beside it,
# never in the checkout. A prefix that is complete (it holds the stamp this
# script writes last) is left as it is and the script does nothing. It
# compiles about 1,070 files (from nothing on two cores: 35 minutes, 58 of
# processor time; hours on a busy machine); .ci/run never starts it.
#
# Static, not shared: each program stays one .exe that carries Qt, as the
# command-line programs carry their C++ runtime, so the zip has no Qt DLLs or
# plug-in folders to keep in step and no Qt DLL of another version on PATH
# can be picked up instead.
set -eu
cd "$(dirname "$0")/.."
checkout=$(pwd)
jobs=2
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -h | --help) sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-qt-windows.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
scripts/install-windows-deps.sh
scripts/apt-install-missing.sh dpkg-dev perl

# The Windows Qt must be the host Qt's version: its build runs the host's
# tools, and the programs' build finds both.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
version=$(echo "$host_version" | sed 's/^[0-9]*://; s/[+~-].*//')
root=${KRN_QT_WINDOWS_ROOT:-/var/cache/krn735}
prefix=$(scripts/qt-windows-prefix.sh)
stamp=$prefix/krn735-complete
if [ -f "$stamp" ]; then
  echo "Qt $version for Windows is already built in $prefix"
  exit 0
fi
case "$prefix" in
  "$checkout"/*) echo "build-qt-windows.sh: $prefix lies inside the checkout; choose another KRN_QT_WINDOWS_ROOT" >&2; exit 2 ;;
esac

# A deb-src entry for each archive apt already uses, unless one is there.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  src_list=/etc/apt/sources.list.d/krn735-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # deb822: the same stanzas with Types: deb-src.
    sed -n 's/^Types:.*/Types: deb-src/; /^#/d; p' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee "$src_list.sources" >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee "$src_list.list" >/dev/null
  fi
  $SUDO apt-get update -q
fi

source_root=$root/src
build=$root/build/qt-mingw-$version
mkdir -p "$source_root"
source_dir=$(ls -d "$source_root"/qt6-base-"$version"* 2>/dev/null | head -n 1 || true)
if [ -z "$source_dir" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
  (cd "$source_root" && apt-get source "qt6-base=$host_version")
  source_dir=$(ls -d "$source_root"/qt6-base-"$version"* | head -n 1)
fi

# Every module and feature the programs do not use is off: no network, SQL,
# D-Bus, OpenGL, Vulkan, XML, concurrency module, tools, examples or
# documentation. The test library stays: the widget tests run under Wine. The third-party libraries that remain (zlib,
# libpng, PCRE2, HarfBuzz, FreeType, double-conversion, md4c) are Qt's own
# bundled copies, built with it.
# Direct2D stays on: Qt 6.4's Windows font database and print engine use the
# DirectWrite code that Qt builds only with Direct2D, and fail to link
# without it.
# Tablet events are off: Debian's sources leave out the Wintab headers
# (their licence forbids changes) that the Windows platform's tablet support
# is built from, and the programs take no pen input.
# A build that was stopped goes on where it stopped: the same options on the
# same tree leave what was compiled in place.
start=$(date +%s)
mkdir -p "$build"
# The toolchain file is copied beside the trees: the build tree records its
# path, and a later run from another checkout must still find it.
cp "$checkout/cmake/mingw-w64.cmake" "$root/mingw-w64.cmake"
cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF \
  -DFEATURE_static_runtime=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DQT_NO_MAKE_TOOLS=ON \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=ON \
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d=ON \
  -DFEATURE_sql_sqlite=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_pkg_config=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF \
  -DFEATURE_printsupport=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON \
  -DFEATURE_printdialog=ON -DFEATURE_printpreviewdialog=ON -DFEATURE_printpreviewwidget=ON \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_sessionmanager=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF \
  -DFEATURE_qmake=OFF -DFEATURE_linguist=OFF -DFEATURE_designer=OFF
nice -n 19 cmake --build "$build" --parallel "$jobs"
cmake --install "$build"

# Marks the prefix complete, with what it was built from; a later run and
# the `windows` preset look for this file.
# The processor time tells the cost apart from what else ran on the machine.
seconds=$(($(date +%s) - start))
# `times` in a command substitution would report the subshell's children.
times >"$root/times.txt"
cpu=$(sed -n 2p "$root/times.txt")
{
  echo "qt6-base $host_version (Debian sources), static, MinGW-w64 $(x86_64-w64-mingw32-g++-posix -dumpversion)"
  echo "built in ${seconds}s with $jobs jobs, processor time (user, system) $cpu"
  echo "(the last run only, when an earlier one was stopped)"
} >"$stamp"
echo "Qt $version for Windows built in $prefix: ${seconds}s, processor time $cpu, $(du -sh "$prefix" | cut -f1)"
