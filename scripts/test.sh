#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds with warnings as errors, and runs the whole test suite:
# once as built for users (and then as the Debian package, linted, installed and run), once
# more with AddressSanitizer, UndefinedBehaviorSanitizer and leak detection.
# Set VZ_SKIP_SANITIZE=1 for the first run alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== build and test"
BUILD_DIR=build bash scripts/build.sh -DVZ_WERROR=ON
ctest --test-dir build --output-on-failure -j2 --timeout 600
bash scripts/package.sh build

if [ "${VZ_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== build and test with sanitizers"
  # Line tables (-g1) are all the sanitizers' stack traces need, and build a fifth faster.
  BUILD_DIR=build-asan bash scripts/build.sh -DVZ_WERROR=ON -DVZ_SANITIZE=ON -DVZ_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 900

  echo "== session readers fuzzed under the sanitizers"
  VZ_FUZZ_TARGETS="fuzz_fit fuzz_tcx fuzz_gpx" VZ_FUZZ_MAX_LEN=4096 bash scripts/fuzz.sh 30
fi
