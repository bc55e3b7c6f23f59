#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program on a virtual X display, waits for its main window, takes a
# screenshot of the screen and checks that something was drawn.
# Usage: smoke.sh <program>. Exit 77 (skipped) when no virtual display is available.
set -euo pipefail
APP=$1
for tool in xvfb-run import xwininfo convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
APP=$1; SHOT=$2
unset QT_QPA_PLATFORM
"$APP" &
PID=$!
TITLE="Vazazadizuzevevadurez nach Prof. Dr. Quillmaren Version 1.2"
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q "$TITLE"; then break; fi
  if ! kill -0 "$PID" 2>/dev/null; then echo "program ended early"; exit 1; fi
  sleep 0.1
done
xwininfo -root -tree | grep -q "$TITLE" || { echo "main window did not appear"; kill "$PID"; exit 1; }
sleep 1.5   # past the splash's half second
import -window root "$SHOT"
kill -0 "$PID" 2>/dev/null || { echo "program ended while running"; exit 1; }
kill "$PID"
wait "$PID" 2>/dev/null
exit 0
INNER
chmod +x "$WORK/inner.sh"

xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/inner.sh" "$APP" "$WORK/shot.png"

# A blank screen has one colour; the program's windows bring many.
COLOURS=$(convert "$WORK/shot.png" -format "%k" info:)
echo "colours on screen: $COLOURS"
[ "$COLOURS" -gt 200 ] || { echo "screenshot looks blank"; exit 1; }
# The splash's title band and the chart's blue must both be there.
BLUE=$(convert "$WORK/shot.png" -fx "(b > 0.45 && r < 0.35) ? 1 : 0" -format "%[fx:mean]" info:)
echo "share of blue: $BLUE"
awk -v b="$BLUE" 'BEGIN { exit !(b > 0.02) }' || { echo "no chart or title band drawn"; exit 1; }
