#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the smoke driver natively under a headless Wayland compositor of its own.
# Usage: wayland-smoke.sh <smoke driver>. With VZ_FIT_NODE_DIR naming the folder the FIT SDK
# was installed into, the driver also opens a session the SDK wrote. Exit 77 (skipped) without
# weston or Qt's Wayland plugin.
set -euo pipefail
DRIVER=$1
command -v weston >/dev/null || { echo "skipped: weston missing"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "skipped: Qt's Wayland plugin missing"; exit 77; }
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
PICTURES=$(mktemp -d)
SOCKET=vz-smoke-$$
weston --backend=headless-backend.so --socket="$SOCKET" --idle-time=0 \
  >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
WESTON=$!
trap 'kill $WESTON 2>/dev/null; wait $WESTON 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR" "$PICTURES"' EXIT
for _ in $(seq 1 100); do
  [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$SOCKET" ] || { echo "weston did not start"; cat "$XDG_RUNTIME_DIR/weston.log"; exit 1; }
SESSION=()
if [ -n "${VZ_FIT_NODE_DIR:-}" ]; then
  # Half an hour at 1 Hz through every band, written by the SDK's encoder.
  node "$VZ_FIT_NODE_DIR/fit_tool.mjs" long "$PICTURES/lauf.fit" 1800
  SESSION=("$PICTURES/lauf.fit")
fi
# A headless compositor has no keyboard; the text-input protocol would have nowhere to go.
# Sanitizer runs preload what VZ_DRIVER_PRELOAD names into the driver alone. The file
# dialog's last folder goes into settings of the run's own.
env -u DISPLAY WAYLAND_DISPLAY="$SOCKET" QT_QPA_PLATFORM=wayland QT_IM_MODULE=none \
  XDG_CONFIG_HOME="$XDG_RUNTIME_DIR/config" \
  timeout 60 env ${VZ_DRIVER_PRELOAD:+LD_PRELOAD="$VZ_DRIVER_PRELOAD"} \
  "$DRIVER" "$PICTURES" "${SESSION[@]}" </dev/null
