#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian 12 package the program, its tests and its benchmarks need.
# Safe to run repeatedly; needs root (or sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n qt6-l10n-tools
  libgl-dev libxkbcommon-dev
  qt6-qpa-plugins libqt6svg6
  libgif-dev libcups2-dev
  fonts-liberation2 fonts-wine fontconfig
  poppler-utils emf2svg librsvg2-bin pngquant xvfb faketime xauth x11-utils imagemagick
  cups-daemon cups-client
  libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  locales
  dpkg-dev file lintian desktop-file-utils appstream help2man man-db bash-completion
  librsvg2-bin xdotool
  qt6-wayland weston openbox at-spi2-core python3-pyatspi dbus-daemon
  zlib1g-dev xfsprogs cups-ipp-utils gpsbabel qpdf
  libqt6sql6-sqlite libqt6sql6-psql libarchive-dev libpq-dev libsqlite3-dev libarchive-tools zip postgresql-15
  libssl-dev
)

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  # Other builds on the machine may hold apt's lock for a while.
  $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
  $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi

# Node.js runs the FIT reference decoder in the tests. A machine that already has node and npm
# (from another source than Debian) keeps them; Debian's npm would conflict with that node.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
  $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends nodejs npm
fi

# The manual pages get their German headings from help2man in the German locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
