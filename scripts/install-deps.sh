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
  poppler-utils emf2svg xvfb xauth x11-utils imagemagick
  cups-daemon cups-client
  libbenchmark-dev
  clang libclang-rt-14-dev
  locales
)

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
