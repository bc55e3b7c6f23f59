#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual X display of its own, 1280 x 1024 at 24 bits, and ends the
# display with it. The X server picks the display number itself and names it once it listens
# (-displayfd), so two runs started at the same moment never meet on one display, as they
# could when each guessed a free number from the lock files.
# Usage: virtual-display.sh <command> [<argument>...]. Exit 77 (skipped) without Xvfb.
set -u
command -v Xvfb >/dev/null || { echo "skipped: Xvfb missing"; exit 77; }
HERE=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$HERE/display" \
  >"$HERE/xvfb.log" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null; rm -rf "$HERE"' EXIT
# The number arrives with a line end once the server accepts connections.
for _ in $(seq 1 200); do
  grep -q '^[0-9][0-9]*$' "$HERE/display" 2>/dev/null && break
  kill -0 $SERVER 2>/dev/null || break
  sleep 0.05
done
if ! grep -q '^[0-9][0-9]*$' "$HERE/display" 2>/dev/null; then
  echo "the virtual display did not start"; cat "$HERE/xvfb.log"; exit 1
fi
export DISPLAY=:$(head -n 1 "$HERE/display")
unset XAUTHORITY
"$@"
