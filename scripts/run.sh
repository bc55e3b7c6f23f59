#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds, and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
APP=build/forms/vazazadizuzevevadurez
if [ -x "$APP" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$APP"
fi
if [ -x "$APP" ]; then
  echo "Keine grafische Anzeige gefunden (DISPLAY ist nicht gesetzt); hier die Zonen aus build/cli/pulszonen:" >&2
else
  echo "Das Programm ist noch nicht gebaut; hier die Zonen aus build/cli/pulszonen:" >&2
fi
exec build/cli/pulszonen
