#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a real window manager (openbox) on a virtual X display:
#  - at 125 %, 150 % and 200 % scaling on a 1280 x 1024 screen the main window fits the
#    screen with its title bar on it;
#  - the main window and the age dialog open with their frames centred on the screen;
#  - the age dialog's title is empty for the window manager;
#  - over the accessibility bus the inputs are named and the chart reads out the zones.
# Usage: desktop-checks.sh <program> <tree file>. Exit 77 (skipped) when a tool is missing.
set -euo pipefail
APP=$1
TREE=${2:-/dev/null}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool xwininfo xprop dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "skipped: python3-pyatspi missing"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core missing"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
APP=$1; HERE=$2; TREE=$3
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
sleep 1
status=0
main_window() { xdotool search --onlyvisible --pid "$1" --name "Quillmaren" 2>/dev/null | head -n1; }
start() {   # start <scale>: starts the program, prints its pid once the main window is up
  QT_SCALE_FACTOR=$1 "$APP" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 100); do [ -n "$(main_window $pid)" ] && break; sleep 0.1; done
  sleep 1.2   # past the splash's half second
  echo $pid
}

for scale in 1.25 1.5 2; do
  pid=$(start $scale)
  win=$(main_window $pid)
  if [ -z "$win" ]; then echo "FAILED: no main window at $scale"; status=1; kill $pid; continue; fi
  # The frame (title bar included) lies on the 1280 x 1024 screen.
  parent=$(xwininfo -id "$win" -children | awk '/Parent window id/ {print $4}')
  frame=$(xwininfo -id "$parent")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$frame"); y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$frame")
  w=$(awk '/Width:/ {print $2}' <<<"$frame"); h=$(awk '/Height:/ {print $2}' <<<"$frame")
  if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ]; then
    echo "ok: main window at ${scale}: ${w}x${h}+${x}+${y}"
  else
    echo "FAILED: main window at ${scale} off the screen: ${w}x${h}+${x}+${y}"; status=1
  fi
  kill $pid; wait $pid 2>/dev/null
done

# The frame of a window (title bar included): x y width height.
frame_of() {
  local id=$1 parent frame
  # Up to the window manager's frame: the ancestor right below the root window.
  while parent=$(xwininfo -id "$id" -children | awk '/Parent window id/ {print $4}') &&
        ! xwininfo -id "$parent" | grep -q '(the root window)'; do
    id=$parent
  done
  frame=$(xwininfo -id "$id")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$frame") $(awk '/Absolute upper-left Y/ {print $4}' <<<"$frame") $(awk '/Width:/ {print $2}' <<<"$frame") $(awk '/Height:/ {print $2}' <<<"$frame")"
}
# centred <name> <window>: its frame's centre is the screen's, to a pixel of rounding.
centred() {
  local x y w h dx dy
  read -r x y w h <<<"$(frame_of "$2")"
  dx=$((2 * x + w - 1280)); dy=$((2 * y + h - 1024))
  if [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]; then
    echo "ok: $1 centred: ${w}x${h}+${x}+${y}"
  else
    echo "FAILED: $1 off centre by $((dx / 2)), $((dy / 2)): ${w}x${h}+${x}+${y}"; status=1
  fi
}

# The age dialog, opened with the keyboard: Tab to "Faustformel anwenden", Enter.
pid=$(start 1)
win=$(main_window $pid)
centred "the main window" "$win"
xdotool key Return   # the splash, active with its OK focused
sleep 0.5
xdotool windowactivate --sync "$win" 2>/dev/null; sleep 0.3
xdotool key Tab Return
dialog=""
for _ in $(seq 1 50); do
  for id in $(xdotool search --onlyvisible --pid $pid --name '' 2>/dev/null); do
    xdotool getwindowgeometry "$id" | grep -q "Geometry: 209x121$" && dialog=$id
  done
  [ -n "$dialog" ] && break; sleep 0.1
done
if [ -z "$dialog" ]; then
  echo "FAILED: the age dialog did not open"; status=1
else
  centred "the age dialog" "$dialog"
  title=$(xprop -id "$dialog" _NET_WM_NAME WM_NAME)
  # Nothing visible: empty, or the zero-width space that stands for "no title" (xprop prints
  # it as octal escapes or as the character itself, as the locale has it).
  visible=$(sed -e 's/\\342\\200\\213//g' -e $'s/\xe2\x80\x8b//g' <<<"$title")
  if ! grep -q '= "..*"' <<<"$visible"; then
    echo "ok: the age dialog has an empty title"
  else
    echo "FAILED: the age dialog's title: $title"; status=1
  fi
fi
kill $pid; wait $pid 2>/dev/null

# The accessibility bus: a screen reader's view of the main window.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" >/dev/null 2>&1 &
  pid=$!
  /usr/bin/python3 "$2/atspi_tree.py" >"$3"; s=$?
  kill $pid; exit $s' _ "$APP" "$HERE" "$TREE.part" || status=1
cat "$TREE.part"; mv "$TREE.part" "$TREE" 2>/dev/null || true
exit $status
INNER
chmod +x "$WORK/inner.sh"
bash "$(dirname "$0")/virtual-display.sh" "$WORK/inner.sh" "$APP" "$HERE" "$TREE"
