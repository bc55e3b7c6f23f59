#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
#   VZ_FUZZ_ASAN=OFF scripts/fuzz.sh ...   without the sanitizers: several times the inputs
#   VZ_FUZZ_TARGETS="fuzz_fit fuzz_gpx" scripts/fuzz.sh ...   only these targets
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
SECONDS_PER_TARGET=${1:-60}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DVZ_FUZZ=ON -DVZ_FUZZ_ASAN="${VZ_FUZZ_ASAN:-ON}" -DVZ_BENCH=OFF >/dev/null
# The list of targets is read whole first: a grep that stops at its first match would leave
# the build tool writing into a closed pipe, and with pipefail that ends the script.
TARGET_LIST=$(cmake --build "$BUILD_DIR" --target help)
ALL_TARGETS="fuzz_number fuzz_table fuzz_fit fuzz_tcx fuzz_gpx fuzz_gzip $(grep -q fuzz_emf <<<"$TARGET_LIST" && echo fuzz_emf || true)"
TARGETS=${VZ_FUZZ_TARGETS:-$ALL_TARGETS}
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" --target $TARGETS
export QT_QPA_PLATFORM=offscreen
# Font caches live as long as the process; they are not leaks of ours.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
status=0
for target in $TARGETS; do
  [ -x "$BUILD_DIR/fuzz/$target" ] || continue
  name=${target#fuzz_}
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "== $target for ${SECONDS_PER_TARGET}s"
  log="$BUILD_DIR/fuzz/$name.log"
  if ! "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=${VZ_FUZZ_MAX_LEN:-512} -print_final_stats=1 \
       -artifact_prefix="$BUILD_DIR/fuzz/$name-" "$work" >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
  fi
  grep -E 'stat::number_of_executed_units' "$log" || true
  rm -rf "$work"
done
exit $status
