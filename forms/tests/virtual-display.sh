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
SERVER=
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null; rm -rf "$HERE"' EXIT
# Starts a server and waits until a client can reach it. The number arrives with a line end
# once the server listens; a server that then cannot be reached (as happened once in a
# sanitizer run, with no log kept to say why) is replaced by a fresh one, three times at most.
start_server() {
  : >"$HERE/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$HERE/display" \
    >"$HERE/xvfb.log" 2>&1 &
  SERVER=$!
  for _ in $(seq 1 200); do
    grep -q '^[0-9][0-9]*$' "$HERE/display" 2>/dev/null && break
    kill -0 $SERVER 2>/dev/null || return 1
    sleep 0.05
  done
  grep -q '^[0-9][0-9]*$' "$HERE/display" 2>/dev/null || return 1
  export DISPLAY=:$(head -n 1 "$HERE/display")
  for _ in $(seq 1 100); do
    kill -0 $SERVER 2>/dev/null || return 1
    ! command -v xwininfo >/dev/null && return 0
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
started=
for attempt in 1 2 3; do
  if start_server; then started=1; break; fi
  echo "virtual display, attempt $attempt: the server could not be reached" >&2
  cat "$HERE/xvfb.log" >&2
  kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null
done
[ -n "$started" ] || { echo "the virtual display did not start"; exit 1; }
unset XAUTHORITY
"$@"
