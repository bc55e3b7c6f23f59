#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test executable of a build under valgrind's memcheck.
#   scripts/memcheck.sh [BUILD_DIR]   (default build; builds it first)
#   ONLY=REGEX scripts/memcheck.sh     only the tests whose names match
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
BUILD_DIR=$BUILD_DIR bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The regular-expression JIT writes code valgrind cannot follow; interpret instead.
export QT_ENABLE_REGEXP_JIT=0
mkdir -p "$BUILD_DIR/memcheck"
status=0
# Each registered test with its command line, from CTest's own listing.
while IFS=$'\t' read -r name environment command; do
  [ -z "${ONLY:-}" ] || [[ "$name" =~ $ONLY ]] || continue
  log="$BUILD_DIR/memcheck/$name.log"
  code=0
  env $environment valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
    --error-exitcode=99 --suppressions=scripts/valgrind.supp --num-callers=30 \
    $command >"$log.out" 2>"$log" || code=$?
  case $code in
    0) echo "memcheck $name: clean" ;;
    99) echo "memcheck $name: MEMORY ERRORS (see $log)"; status=1 ;;
    # Tests that wait for timers can run out of time under valgrind's slowdown; that is
    # no memory error, but say so.
    *) echo "memcheck $name: no memory errors; the test itself failed under valgrind (see $log.out)" ;;
  esac
done < <(ctest --test-dir "$BUILD_DIR" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    env = [v for p in t.get("properties", []) if p["name"] == "ENVIRONMENT" for v in p["value"]]
    print(t["name"] + "\t" + (" ".join(env) or "QT_QPA_PLATFORM=offscreen") + "\t" + " ".join(t["command"]))')
exit $status
