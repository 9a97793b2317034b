#!/usr/bin/env bash
# Kills the game N times (default 1000) at random moments of runs that write, win levels and close
# with a large checkpoint, reopening the store after each: it fails on the first acknowledged
# write or ghost lost, the first warning, or a fresh start. The test suite runs a few rounds.
# The programs are copied first, so the build may change while it runs.
# Usage: scripts/crash_test.sh [N] [BUILD_DIR]   (BUILD_DIR built, default build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1000}
build=${2:-$here/build}
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/tests"
cp "$build/kelvaro-parking" "$copy/"
cp "$build/tests/kelvaro_tests" "$build/tests/career_autopilot" "$copy/tests/"
KELVARO_CRASH_ROUNDS=$rounds "$copy/tests/kelvaro_tests" \
  --gtest_filter='Durability.KillsThroughWinsAndClosingCheckpointsLoseNothing'
