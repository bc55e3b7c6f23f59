#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A squad that replaces the pages of an earlier one, cut off by a sudden shutdown of its
# filesystem (as after a crash or power loss): once the filesystem is mounted again, every
# page is whole, old or new, and none is empty.  Usage: squad-crash.sh PULSZONEN
set -euo pipefail
pulszonen=$1
skip() { echo "übersprungen: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "nur root kann ein Dateisystem einhängen"
command -v mkfs.xfs >/dev/null && command -v xfs_io >/dev/null ||
  skip "xfsprogs fehlt (scripts/install-deps.sh installiert es)"

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"
cleanup() {
  umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
truncate -s 512M "$work/disk.img"
mkfs.xfs -q "$work/disk.img"
mount -o loop "$work/disk.img" "$mnt" 2>/dev/null ||
  skip "diese Maschine lässt den Test kein Loop-Gerät einhängen"

n=1000
table() {
  echo "name;hfmax;level;gender"
  for i in $(seq 1 $n); do echo "Sportler $i;$((150 + i % 50));$1;m"; done
}
table 3 >"$work/alt.csv"
table 5 >"$work/neu.csv"
"$pulszonen" --csv "$work/alt.csv" --report-dir "$mnt/kader"
sync
touch "$work/mark"
sleep 0.05

"$pulszonen" --csv "$work/neu.csv" --report-dir "$mnt/kader" 2>/dev/null &
pid=$!
# Cut it off once a good part of the pages has been replaced.
while kill -0 $pid 2>/dev/null &&
  [ "$(find "$mnt/kader" -name '*.pdf' -newer "$work/mark" | wc -l)" -lt $((n / 4)) ]; do
  sleep 0.02
done
replaced=$(find "$mnt/kader" -name '*.pdf' -newer "$work/mark" | wc -l)
xfs_io -x -c "shutdown -f" "$mnt"
wait $pid || true
umount "$mnt"
mount -o loop "$work/disk.img" "$mnt"

pages=$(find "$mnt/kader" -name '*.pdf' | wc -l)
empty=$(find "$mnt/kader" -name '*.pdf' -size 0 | wc -l)
broken=0
for f in "$mnt/kader"/*.pdf; do
  tail -c 16 "$f" | grep -q '%%EOF' || broken=$((broken + 1))
done
echo "$replaced von $n Empfehlungen ersetzt, als das Dateisystem stehen blieb;" \
  "danach: $pages Dateien, $empty leer, $broken unvollständig"
[ "$pages" = "$n" ] && [ "$empty" = 0 ] && [ "$broken" = 0 ]
