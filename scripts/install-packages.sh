#!/usr/bin/env bash
# Installs the Debian packages needed to build and run Quendal and Sorvane; with --tests also
# those the test suite needs (GoogleTest, sound encoders for its sound files).
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libcurl4-openssl-dev libssl-dev openssl libsdl2-dev libsdl2-mixer-dev
  fonts-dejavu-core fonts-liberation
  xvfb xauth imagemagick iproute2 procps
)
if [ "${1:-}" = "--tests" ]; then
  PKGS+=(libgtest-dev x11-utils libxcb1-dev libxcb-shm0-dev lame flac vorbis-tools)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
# The server package would start a system service; we run our own server instead. The blocker
# goes again whatever happens, or it would stop every service start on this machine.
created_policy=0
remove_policy() { if [ $created_policy -eq 1 ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi; }
trap remove_policy EXIT
if [ ! -e /usr/sbin/policy-rc.d ]; then
  created_policy=1
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
fi
env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP $SUDO apt-get update -qq
env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP DEBIAN_FRONTEND=noninteractive \
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
