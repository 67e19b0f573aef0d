#!/bin/sh
# Installs the Debian packages the build and the tests need (run as root, or
# with sudo available). Packages already present are left alone.
set -eu
cd "$(dirname "$0")/.."
scripts/apt-install-missing.sh cmake ninja-build g++ clang clang-format libclang-rt-14-dev \
  ccache pkg-config git libgtest-dev libgmock-dev libbenchmark-dev libasio-dev libcli11-dev \
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core poppler-utils \
  libgit2-dev chromium
