#!/usr/bin/env bash
# Installs the Debian packages the game needs (only those missing) and builds it.
# Usage: scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
# The package lists are scripts/packages/build.txt, run.txt and test.txt; KELVARO_PACKAGES
# names others ("build run" for the game alone, with -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

# shellcheck disable=SC2086  # the lists are words
"$here/scripts/install_packages.sh" ${KELVARO_PACKAGES:-build run test}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build"
