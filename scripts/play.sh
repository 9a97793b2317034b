#!/usr/bin/env bash
# Sets everything up, builds and starts the game. Extra arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/kelvaro-parking" "$@"
