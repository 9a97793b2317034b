#!/usr/bin/env bash
# Sets everything up, builds and starts the game. Extra arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Without a display SDL would still start the game, on a window no one can see.
windowed=1
for arg in "$@"; do
  case "$arg" in --headless | --help | -h | --check-scenes) windowed=0 ;; esac
done
if ((windowed)) && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<'MSG'
play.sh: there is no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
To play anyway:
  - run scripts/play.sh in a terminal of a desktop session (X11 or Wayland) on this machine;
  - or, over ssh, connect with "ssh -X" (or -Y) so the window opens on your own screen;
  - or, on a machine with no screen at all, start it on a virtual one and look at pictures of it:
      xvfb-run -a -s "-screen 0 1280x720x24" scripts/play.sh --screenshot 5:garage.png --seconds 6
    (xvfb-run comes with the package xvfb; scripts/test.sh installs it).
MSG
  exit 1
fi

# The game alone when the folder is new; a folder scripts/test.sh set up keeps its tests.
first=()
[ -f "$here/build/CMakeCache.txt" ] || first=(-DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF)
KELVARO_PACKAGES="build run" "$here/scripts/setup.sh" "$here/build" "${first[@]}"
exec "$here/build/kelvaro-parking" "$@"
