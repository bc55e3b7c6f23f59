#!/usr/bin/env bash
# Runs every test executable of a build under valgrind's memcheck.
#   scripts/memcheck.sh [BUILD_DIR]   (default build; builds it first)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
BUILD_DIR=$BUILD_DIR bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
mkdir -p "$BUILD_DIR/memcheck"
status=0
# Each registered test with its command line, from CTest's own listing.
while IFS=$'\t' read -r name environment command; do
  log="$BUILD_DIR/memcheck/$name.log"
  if env $environment valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
       --error-exitcode=99 --suppressions=scripts/valgrind.supp --num-callers=30 \
       $command >"$log.out" 2>"$log"; then
    echo "memcheck $name: clean"
  else
    echo "memcheck $name: FAILED (see $log)"
    status=1
  fi
done < <(ctest --test-dir "$BUILD_DIR" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    env = [v for p in t.get("properties", []) if p["name"] == "ENVIRONMENT" for v in p["value"]]
    print(t["name"] + "\t" + (" ".join(env) or "QT_QPA_PLATFORM=offscreen") + "\t" + " ".join(t["command"]))')
exit $status
