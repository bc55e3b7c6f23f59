#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program on a virtual X display, waits for its main window, takes a
# screenshot of the screen and checks that something was drawn.
# Usage: smoke.sh <program> [<chart picture>]. With a chart picture, the run also closes the
# splash, prints a recommendation through the athlete dialog and expects the print preview and
# the chart picture at that path. Without one, and with VZ_FIT_NODE_DIR naming the folder the
# FIT SDK was installed into, the run opens a recorded session the SDK wrote (Ctrl+O, typed
# into the file dialog) and checks the session window and its zone bands on the screen.
# Exit 77 (skipped) when no virtual display is available.
set -euo pipefail
APP=$1
PICTURE=${2:-}
TOOLS=(Xvfb import xwininfo convert)
[ -z "$PICTURE" ] || TOOLS+=(xdotool identify)
SESSION=
if [ -z "$PICTURE" ] && [ -n "${VZ_FIT_NODE_DIR:-}" ]; then
  TOOLS+=(xdotool node)
fi
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ -z "$PICTURE" ] && [ -n "${VZ_FIT_NODE_DIR:-}" ]; then
  # Half an hour at 1 Hz through every band, written by the SDK's encoder.
  SESSION=$WORK/lauf.fit
  node "$VZ_FIT_NODE_DIR/fit_tool.mjs" long "$SESSION" 1800
fi

cat >"$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
APP=$1; SHOT=$2; PICTURE=$3; SESSION=$4
unset QT_QPA_PLATFORM
if [ -n "$SESSION" ]; then
  # A home of its own: the file dialog's last folder is not left in the user's settings.
  export HOME=$(dirname "$SHOT")/home XDG_CONFIG_HOME=$(dirname "$SHOT")/home/.config
  mkdir -p "$XDG_CONFIG_HOME"
fi
"$APP" </dev/null &
PID=$!
TITLE="Vazazadizuzevevadurez nach Prof. Dr. Quillmaren Version 1.2"
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q "$TITLE"; then break; fi
  if ! kill -0 "$PID" 2>/dev/null; then echo "program ended early"; exit 1; fi
  sleep 0.1
done
xwininfo -root -tree | grep -q "$TITLE" || { echo "main window did not appear"; kill "$PID"; exit 1; }
sleep 1.5   # past the splash's half second
if [ -n "$PICTURE$SESSION" ]; then
  # Windows are found by title and size, buttons clicked where the windows lay them out.
  window() {   # window <title regex> [<width>x<height>]: the visible window of the program
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$PID" --name "$1" 2>/dev/null); do
      [ -z "${2:-}" ] || xdotool getwindowgeometry "$id" | grep -q "Geometry: $2\$" || continue
      echo "$id"
      return 0
    done
    return 1
  }
  click() {    # click <window> <x> <y>, relative to the window's client area
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --sync $((X + $2)) $((Y + $3)) click 1
  }
  await() {    # await <title regex> [<size>]: waits up to ten seconds for the window
    for _ in $(seq 1 100); do window "$@" && return 0; sleep 0.1; done
    echo "window '$1' did not appear"; kill "$PID"; exit 1
  }
  SPLASH=$(await "" 421x346)
  click "$SPLASH" 221 325                    # the splash's OK
  MAIN=$(window "Quillmaren")
fi
if [ -n "$PICTURE" ]; then
  click "$MAIN" 158 436                      # "Empfehlung drucken"
  DIALOG=$(await "^Stammdaten$")
  click "$DIALOG" 53 204                     # the athlete dialog's OK
  await "^Druckvorschau$" >/dev/null
  sleep 1
fi
if [ -n "$SESSION" ]; then
  # The main window as it is before the session window opens over its middle.
  import -window root "$SHOT"
  # Without a window manager the keyboard goes where the focus is put.
  timeout 10 xdotool windowfocus --sync "$MAIN" || echo "focus on the main window not confirmed"
  xdotool key ctrl+o
  DIALOG=$(await "^Training auswerten$")
  timeout 10 xdotool windowfocus --sync "$DIALOG" || echo "focus on the file dialog not confirmed"
  sleep 0.5
  xdotool type --delay 10 "$SESSION"
  xdotool key Return
  WINDOW=$(await "^Trainingsauswertung .* lauf\.fit$")
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  echo "${WIDTH}x${HEIGHT}+${X}+${Y}" >"$(dirname "$SHOT")/session-window"
  import -window root "$(dirname "$SHOT")/session-shot.png"
else
  import -window root "$SHOT"
fi
kill -0 "$PID" 2>/dev/null || { echo "program ended while running"; exit 1; }
kill "$PID"
wait "$PID" 2>/dev/null
exit 0
INNER
chmod +x "$WORK/inner.sh"

bash "$(dirname "$0")/virtual-display.sh" "$WORK/inner.sh" "$APP" "$WORK/shot.png" "$PICTURE" \
  "$SESSION" </dev/null

# A blank screen has one colour; the program's windows bring many.
COLOURS=$(convert "$WORK/shot.png" -format "%k" info:)
echo "colours on screen: $COLOURS"
[ "$COLOURS" -gt 200 ] || { echo "screenshot looks blank"; exit 1; }
# The splash's title band and the chart's blue must both be there.
# Blue above 45 % and red below 35 %: two thresholded channels multiplied.
BLUE=$(convert "$WORK/shot.png" -alpha off \( -clone 0 -channel B -separate +channel -threshold 45% \) \
  \( -clone 0 -channel R -separate +channel -threshold 35% -negate \) -delete 0 \
  -compose multiply -composite -format "%[fx:mean]" info:)
echo "share of blue: $BLUE"
awk -v b="$BLUE" 'BEGIN { exit !(b > 0.02) }' || { echo "no chart or title band drawn"; exit 1; }

if [ -n "$PICTURE" ]; then
  # The report's chart went where the program was expected to put it, as an 800 x 600 BMP.
  [ -f "$PICTURE" ] || { echo "no chart picture at $PICTURE"; exit 1; }
  FORMAT=$(identify -format "%m %wx%h" "$PICTURE")
  echo "chart picture: $PICTURE ($FORMAT)"
  [[ $FORMAT == BMP*" 800x600" ]] || { echo "the chart picture is not an 800 x 600 BMP"; exit 1; }
fi

if [ -n "$SESSION" ]; then
  # The session window on the screen shows the three zones as tints of their colours behind
  # the curve, as the chart paints them (each a step apart in grey as well).
  GEOMETRY=$(cat "$WORK/session-window")
  echo "session window: $GEOMETRY"
  convert "$WORK/session-shot.png" -crop "$GEOMETRY" +repage "$WORK/session.png"
  for tint in "zone 1:115,255,115" "zone 2:255,255,13" "zone 3:255,76,76"; do
    IFS=, read -r R G B <<<"${tint#*:}"
    # Pixels within about 6 of the tint in each channel turn white, the rest black; the mean
    # is their share (an -fx expression per pixel took most of a minute on a busy machine).
    SHARE=$(convert "$WORK/session.png" -alpha off -fuzz 2.3% -fill black +opaque "rgb($R,$G,$B)" \
      -fill white -opaque "rgb($R,$G,$B)" -colorspace gray -format "%[fx:mean]" info:)
    echo "share of the ${tint%%:*} band: $SHARE"
    awk -v s="$SHARE" 'BEGIN { exit !(s > 0.01) }' || { echo "no ${tint%%:*} band drawn"; exit 1; }
  done
fi
