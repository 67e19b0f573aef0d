#!/bin/sh
# Installs the Debian packages the build and the tests need (run as root, or
# with sudo available). Packages already present are left alone. help2man
# makes the manual pages; man-db and systemd (systemd-analyze) check them and
# the units; openssh-server gives the ssh push test its sshd (never started
# as this machine's service). lintian is installed by scripts/check-package.sh
# only.
set -eu
cd "$(dirname "$0")/.."
scripts/apt-install-missing.sh cmake ninja-build g++ clang clang-format libclang-rt-14-dev \
  ccache pkg-config git libgtest-dev libgmock-dev libbenchmark-dev libasio-dev libcli11-dev \
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core poppler-utils \
  libgit2-dev chromium help2man man-db systemd
scripts/install-test-sshd.sh
