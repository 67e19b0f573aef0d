#!/bin/sh
# Makes the Debian package from the default build and checks it as Debian
# does: lintian must find no error (its warnings and notes are printed). Then
# lists what the package holds. lintian is installed here, not by
# install-deps.sh: the normal build and tests do not need it.
set -eu
cd "$(dirname "$0")/.."
scripts/apt-install-missing.sh lintian
nice -n 10 cmake --preset default >/dev/null
nice -n 10 cmake --build --preset default
rm -f build/krn735-configurators_*.deb
(cd build && nice -n 10 cpack -G DEB >/dev/null)
deb=$(ls build/krn735-configurators_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\): /  \1: /p'
lintian --fail-on error --display-info "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
echo "lintian: no errors"
