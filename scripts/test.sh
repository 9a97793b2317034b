#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
# Usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
# The tests and benchmarks on, should scripts/play.sh have set up the folder without them.
KELVARO_PACKAGES="build run test" "$here/scripts/setup.sh" "$build" -DKELVARO_TESTS=ON -DKELVARO_BENCH=ON "$@"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
