#!/bin/sh
# Installs Debian's sshd for the test of the history's push over ssh, which
# starts its own sshd on a loopback port with a configuration of its own.
# This machine is not to become an ssh server by it: when openssh-server is
# not installed yet, it is installed with its service neither started nor
# enabled. An openssh-server already there is left as it is.
set -eu
dpkg-query -W -f='${Status}' openssh-server 2>/dev/null | grep -q "ok installed" && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
guard=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  # invoke-rc.d asks this file whether a package may start its service.
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  guard=/usr/sbin/policy-rc.d
fi
"$(dirname "$0")/apt-install-missing.sh" openssh-server || { [ -n "$guard" ] && $SUDO rm -f "$guard"; exit 1; }
[ -n "$guard" ] && $SUDO rm -f "$guard"
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true
fi
exit 0
