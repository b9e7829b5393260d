#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; skips what is present.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
  libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n libxlsxwriter-dev libfreexl-dev libzip-dev
  fonts-noto-cjk xvfb xauth imagemagick poppler-utils postgresql libsqlite3-dev
  libcadical-dev)
PACKAGES+=(libical-dev desktop-file-utils dpkg-dev lintian)  # calendar tests; the package test
PACKAGES+=(mold)  # the faster linker the build uses when it is present
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
