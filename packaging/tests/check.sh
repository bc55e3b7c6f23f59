#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of what the package ships, each with the tool a distribution checks it with.
#   check.sh desktop FILE.desktop
#   check.sh metainfo FILE.metainfo.xml
#   check.sh icons ICON_FOLDER             (the build's icons/<size>/ folders)
#   check.sh completion COMPLETION PULSZONEN
#   check.sh manpages PAGE.1.gz...
#   check.sh licence SOURCE_FOLDER
#   check.sh names SOURCE_FOLDER
# Exit 77 (skipped) when the checking tool is missing.
set -euo pipefail
what=$1
shift
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
  done
}

case $what in
desktop)
  need desktop-file-validate
  # The validator prints hints too; a clean entry gets no message at all.
  out=$(desktop-file-validate "$1" 2>&1) || true
  [ -z "$out" ] || { echo "$out"; exit 1; }
  ;;

metainfo)
  need appstreamcli
  appstreamcli validate --no-net --pedantic "$1"
  ;;

icons)
  need identify rsvg-convert compare
  dir=$1
  for size in 16 24 32 48 64 128 256 512; do
    file=$dir/$size/vazazadizuzevevadurez.png
    got=$(identify -format '%wx%h' "$file")
    [ "$got" = "${size}x${size}" ] || { echo "$file is $got, not ${size}x${size}"; exit 1; }
    # Up to 32 pixels the icon keeps to a palette of 256 colours.
    if [ "$size" -le 32 ]; then
      colours=$(identify -format '%k' "$file")
      [ "$colours" -le 256 ] || { echo "$file has $colours colours"; exit 1; }
    fi
  done
  # The scalable icon is the same art: drawn by a reader we did not write at 256 pixels it
  # matches the 256-pixel bitmap but for antialiasing.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  rsvg-convert -w 256 -h 256 -o "$work/svg.png" "$dir/scalable/vazazadizuzevevadurez.svg"
  # compare exits 1 for pictures that differ at all; the measure is what counts.
  error=$({ compare -metric RMSE "$dir/256/vazazadizuzevevadurez.png" "$work/svg.png" null: 2>&1 ||
            true; } | sed -E 's/.*\((.*)\).*/\1/')
  echo "SVG against PNG at 256 pixels: normalised RMSE $error"
  awk -v e="$error" 'BEGIN { exit !(e < 0.03) }' || { echo "the SVG does not match the PNG"; exit 1; }
  ;;

completion)
  need bash
  completion=$1 program=$2
  [ -r /usr/share/bash-completion/bash_completion ] || { echo "skipped: bash-completion missing"; exit 77; }
  # Every option the help names is offered, and nothing else.
  from_help=$("$program" --help | grep -oE '(^|[ [])--[a-z-]+' | grep -oE -- '--[a-z-]+' | sort -u)
  complete_line() {   # the words bash offers for the command line "$1" (cursor at its end)
    bash --norc -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      COMP_LINE=$2; COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
      _pulszonen pulszonen "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$1" | sort
  }
  offered=$(complete_line "pulszonen --")
  [ "$offered" = "$from_help" ] || {
    echo "options in --help and in the completion differ:"
    diff <(echo "$from_help") <(echo "$offered") || true
    exit 1
  }
  status=0
  while IFS='|' read -r line expected; do
    got=$(complete_line "$line" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$expected" ] || { echo "'$line' offers '$got', not '$expected'"; status=1; }
  done <<'CASES'
pulszonen --format |BMP EMF GIF JPEG PDF PNG SVG
pulszonen --format J|JPEG
pulszonen --gender |Männlich Weiblich m w
pulszonen --level 5 --gender W|Weiblich
pulszonen --level |0 1 2 3 4 5 6
pulszonen --sport |Laufen
pulszonen --hfmax |
pulszonen --rep|--repeats --report --report-dir
CASES
  exit $status
  ;;

manpages)
  need man
  for page in "$@"; do
    # German headings, and nothing man itself complains about.
    zcat "$page" | grep -q '^\.SH BESCHREIBUNG' || { echo "$page has no German headings"; exit 1; }
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$page: $out"; exit 1; }
  done
  ;;

licence)
  need git
  cd "$1"
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "skipped: not a git checkout"; exit 77; }
  missing=$(git ls-files '*.cpp' '*.h' '*.cmake' '*CMakeLists.txt' '*.sh' '*.bash' .ci/run |
            while read -r f; do
              [ -e "$f" ] || continue
              head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$f"
            done)
  [ -z "$missing" ] || { echo "without a licence line:"; echo "$missing"; exit 1; }
  ;;

names)
  # Two tracked paths that differ only in case cannot both be checked out where file names
  # ignore case: one silently overwrites the other.
  need git
  cd "$1"
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "skipped: not a git checkout"; exit 77; }
  clashes=$(git ls-files | sort -f | uniq -di)
  [ -z "$clashes" ] || { echo "paths that differ only in case:"; git ls-files | grep -ixF "$clashes"; exit 1; }
  ;;

includes)
  # Every include of our own names its layer from the top of the tree ("chart/ChartModel.h"),
  # so a reader sees at each include which layer it reaches into.
  cd "$1"
  bare=$(grep -rnE '^\s*#\s*include\s+"[^/"]+"' --include='*.cpp' --include='*.h' \
           zones platform sessions diary chart charttools report forms cli bench fuzz resources |
         grep -v '\.moc"' || true)
  [ -z "$bare" ] || { echo "includes without their layer:"; echo "$bare"; exit 1; }
  # A library includes only the layers it links (its CMakeLists.txt), never one above it:
  # folder, then the layers its sources may name. Tests may reach further.
  while read -r folder allowed; do
    wrong=$(grep -rnE '^\s*#\s*include\s+"[a-z]+/' --include='*.cpp' --include='*.h' \
              --exclude-dir=tests "$folder" |
            grep -vE "#\s*include\s+\"($allowed)/" || true)
    [ -z "$wrong" ] || {
      echo "$folder/ may include only $allowed (what it links); link the layer in"
      echo "$folder/CMakeLists.txt if it belongs below, or move the code up:"
      echo "$wrong"; exit 1; }
  done <<'LAYERS'
zones zones
platform platform
sessions sessions|platform|zones
diary diary|sessions|platform|zones
chart chart|sessions|platform|zones
charttools charttools|chart|sessions|platform|zones
report report|diary|chart|sessions|platform|zones
forms forms|report|charttools|chart|diary|sessions|platform|zones
cli cli|report|charttools|chart|diary|sessions|platform|zones
LAYERS
  # Features (sessions, workouts, the diary) see the main window through its host interface
  # only; the window itself, its host and the start-up are the ones that know it.
  main=$(grep -rlE '^\s*#\s*include\s+"forms/Main\.h"' --include='*.cpp' --include='*.h' forms |
         grep -vE '^forms/(Main|MainHost|Application|Program)\.cpp$|^forms/tests/' || true)
  [ -z "$main" ] || {
    echo "these include forms/Main.h; a feature takes forms/FeatureHost.h instead:"
    echo "$main"; exit 1; }
  ;;

format)
  # Every source as .clang-format lays it out; the message says how to mend it.
  need clang-format
  cd "$1"
  off=$(find zones platform sessions diary chart charttools report forms cli bench fuzz \
          \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' |
        sort -u)
  [ -z "$off" ] || {
    echo "these files are not laid out as .clang-format says; mend them with:"
    echo "  clang-format -i $(echo $off)"
    exit 1; }
  ;;

widgets)
  # The companion draws charts and pages without any window: neither it nor its drawing
  # module links a widget library.
  need ldd
  for file in "$@"; do
    if ldd "$file" | grep -E 'libQt6(Widgets|PrintSupport)'; then
      echo "$file links a widget library"; exit 1
    fi
  done
  ;;

*)
  echo "unknown check $what" >&2
  exit 2
  ;;
esac
