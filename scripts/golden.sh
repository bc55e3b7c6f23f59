#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes everything the two programs make for a fixed table of inputs into one folder:
# pictures in every format, pages, overviews, squad file names, workouts, tables and every
# message with its exit code. Two folders from two builds are compared with diff -r; a PDF is
# kept with its dates taken out, as its text with word boxes and as a picture of each page.
# Usage: scripts/golden.sh <build folder> <new folder>
#        scripts/golden.sh --compare <reference folder> <build folder>
set -uo pipefail
if [ "${1:-}" = --compare ]; then
  NEW=$(mktemp -d)
  trap 'rm -rf "$NEW"' EXIT
  bash "$0" "$3" "$NEW" >/dev/null || exit 1
  diff -r "$2" "$NEW" && echo "golden: no difference ($(find "$2" -type f | wc -l) files)"
  exit
fi
BUILD=$(cd "$1" && pwd)
OUT=$2
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
P=$BUILD/cli/pulszonen
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC QT_HASH_SEED=0
# With faketime every call runs at one fixed moment, so PDFs and workouts carry the same
# dates and compare byte for byte; without it only the dates inside PDFs are taken out.
CLOCK=()
if command -v faketime >/dev/null; then
  export FAKETIME_DONT_FAKE_MONOTONIC=1
  CLOCK=(faketime -f "2026-05-04 10:00:00")
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

n=0
run() {   # run <arguments...>: stdout, stderr and exit code of one companion call
  n=$((n + 1))
  local name
  name=$(printf 'call-%03d' $n)
  printf '%s\n' "${*//$OUT/OUT}" >"$OUT/$name.args"
  "${CLOCK[@]}" "$P" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err" </dev/null
  echo $? >"$OUT/$name.rc"
}
settle_pdf() {   # settle_pdf <file>: replaces a PDF by its dateless bytes, text and pages
  local f=$1
  LC_ALL=C sed -E 's/\(D:[^)]*\)/(D)/g' "$f" >"$f.bytes"
  pdftotext -bbox-layout "$f" - 2>/dev/null | grep -v 'name="CreationDate"' |
    sed -E 's/[0-9]{2}\.[0-9]{2}\.[0-9]{4}/DATE/g' >"$f.txt"
  pdftoppm -r 40 -png "$f" "$f.page" 2>/dev/null
  rm -f "$f"
}

# One athlete.
for args in "--hfmax 190" "--hfmax \$BE --level 0 --gender w" "--age 35 --level 6" \
            "--age 80 --gender w --level 2" "--hfmax 100" "--hfmax 250 --json" "--age 20 --json"; do
  # shellcheck disable=SC2086
  run $args
done
# Wrong calls and bad values.
for args in "--hfmax" "--hfmax abc" "--hfmax 0" "--level 7" "--gender x" "--sport Radfahren" \
            "--chart x.png --format TIFF" "--chart x.png" "--frobnicate" "--size 10x10" \
            "--report" "--csv" "--workout w.fit" "--workout w.fit --plan bergauf" \
            "--workout w.fit --plan ga1 --minutes 500" "--session nichtda.fit" \
            "--chart /nichtda/x.png --format PNG" "--help" "--version"; do
  # shellcheck disable=SC2086
  run $args
done

# Pictures in every format, at the default size and at one other.
for format in BMP GIF JPEG PNG EMF SVG PDF; do
  ext=$(tr 'A-Z' 'a-z' <<<"$format")
  run --hfmax 185 --level 4 --chart "$OUT/chart.$ext" --format "$format"
  run --age 44 --gender w --chart "$OUT/chart-small.$ext" --format "$format" --size 333x222
done
settle_pdf "$OUT/chart.pdf"
settle_pdf "$OUT/chart-small.pdf"

# Recorded sessions written by hand: a GPX and a TCX through every band.
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<gpx version="1.1" creator="golden" xmlns="http://www.topografix.com/GPX/1/1" xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1"><trk><trkseg>'
  for i in $(seq 0 599); do
    hr=$((110 + (i * 80) / 600))
    printf '<trkpt lat="52.5" lon="13.4"><time>2026-05-01T08:%02d:%02dZ</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt>\n' $((i / 60)) $((i % 60)) $hr
  done
  echo '</trkseg></trk></gpx>'
} >lauf.gpx
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"><Activities><Activity Sport="Running"><Id>2026-05-02T07:00:00Z</Id><Lap StartTime="2026-05-02T07:00:00Z"><Track>'
  for i in $(seq 0 299); do
    hr=$((170 - (i * 60) / 300))
    printf '<Trackpoint><Time>2026-05-02T07:%02d:%02dZ</Time><HeartRateBpm><Value>%d</Value></HeartRateBpm></Trackpoint>\n' $((i / 60)) $((i % 60)) $hr
  done
  echo '</Track></Lap></Activity></Activities></TrainingCenterDatabase>'
} >lauf.tcx
gzip -kn lauf.tcx
run --hfmax 190 --session lauf.gpx
run --hfmax 190 --session lauf.gpx lauf.tcx.gz --json
run --age 30 --level 5 --session lauf.tcx

# Pages.
run --hfmax 190 --report "$OUT/report.pdf" --name "Muster, Erika"
run --age 52 --gender w --report "$OUT/report-session.pdf" --name "Öztürk, Ayşe" --session lauf.gpx
settle_pdf "$OUT/report.pdf"
settle_pdf "$OUT/report-session.pdf"

# Workouts for the watch.
for plan in "ga1" "ga12 --minutes 60" "intervalle --repeats 3 --minutes 5 --rest 1"; do
  # shellcheck disable=SC2086
  run --hfmax 188 --workout "$OUT/workout-${plan%% *}.fit" --plan $plan
done

# A squad table with good and bad rows, names that need care, and sessions.
cat >kader.csv <<'CSV'
name;hfmax;age;level;gender;session
Muster, Erika;190;;3;w;lauf.gpx
Öztürk, Ayşe;;35;5;w;lauf.tcx|lauf.gpx
../Böse;200;;6;m;
CON;180;;1;m;
-rf;175;;2;m;
Falsch;abc;;3;m;
Leer;;;3;m;
Doppelt;190;;3;m;
Doppelt;191;;3;m;
CSV
run --csv kader.csv
run --csv kader.csv --json
run --csv kader.csv --report-dir "$OUT/squad" --jobs 1
run --csv kader.csv --report-dir squad2 --jobs 2
run --csv kader.csv --overview "$OUT/overview.pdf"
run --csv kader.csv --overview "$OUT/overview-landscape.pdf" --landscape
run --csv kader.csv --workout-dir "$OUT/workouts" --plan ga1
settle_pdf "$OUT/overview.pdf"
settle_pdf "$OUT/overview-landscape.pdf"
for f in "$OUT"/squad/*.pdf; do settle_pdf "$f"; done
# Every squad run gives the same pages, whatever the number of jobs.
(cd "$WORK/squad2" && for f in *.pdf; do settle_pdf "$f"; done)
diff -r "$OUT/squad" "$WORK/squad2" >"$OUT/squad-jobs.diff"

# The desktop program.
"${CLOCK[@]}" "$BUILD/forms/tests/golden_forms" "$OUT" 2>"$OUT/desktop.err"
echo $? >"$OUT/desktop.rc"
for f in "$OUT"/desktop-*.pdf; do settle_pdf "$f"; done
find "$OUT" -type f | wc -l
