#!/usr/bin/env bash
# The game for the browser: WebAssembly through Debian's emscripten.
# Usage: scripts/web.sh [build]   installs what is missing, builds the libraries once into
#                                 the cache, builds the game into build-web/
#        scripts/web.sh serve [PORT]   serves build-web/ on 127.0.0.1 (threads need the
#                                 cross-origin isolation headers) and prints the address
#        scripts/web.sh test      builds, then runs the browser test in tests/web/
# KELVARO_WEB_CACHE picks the cache folder (default /var/cache/kelvaro-parking/web when it can
# be written, else ~/.cache/kelvaro-parking/web); KELVARO_WEB_BUILD the build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVARO_WEB_BUILD:-$here/build-web}
jobs=$(nproc)

if [ -z "${KELVARO_WEB_CACHE:-}" ]; then
  if mkdir -p /var/cache/kelvaro-parking/web 2>/dev/null && [ -w /var/cache/kelvaro-parking/web ]; then
    KELVARO_WEB_CACHE=/var/cache/kelvaro-parking/web
  else
    KELVARO_WEB_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/kelvaro-parking/web
  fi
fi
cache=$KELVARO_WEB_CACHE
mkdir -p "$cache"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  # Header-only libraries come from the same Debian packages as on the desktop; tclsh makes
  # SQLite's amalgamation; dpkg-dev unpacks the source packages.
  local wanted=(emscripten chromium cmake ninja-build make tcl dpkg-dev xz-utils
    nlohmann-json3-dev libstb-dev libcli11-dev libtinygltf-dev libglm-dev) missing=()
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  if ((${#missing[@]})); then
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# emscripten's settings: a library cache of our own (Debian's is frozen and read-only) and
# Node's modules where Debian puts them.
em_env() {
  local emv
  emv=$(dpkg-query -W -f='${Version}' emscripten)
  export EM_CACHE=$cache/emcache-$emv EM_FROZEN_CACHE= NODE_PATH=/usr/share/nodejs
  mkdir -p "$EM_CACHE"
  # Host .pc files must not leak into the cross build.
  export PKG_CONFIG_LIBDIR=$cache/no-pkgconfig
  mkdir -p "$PKG_CONFIG_LIBDIR"
}

# The machine's own Debian archive, read from its apt setup, as a deb-src line of a private
# list: the machine's apt configuration is left untouched.
debian_uri() {
  local uri
  uri=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' |
    grep -v -- '-security' | head -n1 || true)
  [ -n "$uri" ] || uri=$(grep -hE '^\s*deb\s' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '{for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' | grep -v -- '-security' | head -n1 || true)
  [ -n "$uri" ] || { echo "web.sh: no Debian archive found in the apt sources" >&2; exit 1; }
  echo "$uri"
}

fetch_sources() {
  local src=$cache/src
  if [ -f "$src/.fetched" ]; then return; fi
  mkdir -p "$src/lists/partial"
  echo "deb-src $(debian_uri) bookworm main" > "$src/sources.list"
  local opts=(-o Dir::Etc::sourcelist="$src/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists="$src/lists")
  apt-get "${opts[@]}" update -q
  (cd "$src" && apt-get "${opts[@]}" source -q libsdl2 bullet sqlite3)
  touch "$src/.fetched"
}

source_dir() { find "$cache/src" -maxdepth 1 -type d -name "$1-*" | sort | head -n1; }

# Builds source package NAME with FUNCTION SOURCE_DIR OUT_DIR into the cache, once per
# version: the folder is named after the package's version.
build_once() {
  local dir out
  dir=$(source_dir "$1")
  out=$cache/${dir##*/}
  [ -f "$out/.built" ] && return
  rm -rf "$out"
  mkdir -p "$out"
  "$2" "$dir" "$out" >"$out.log" 2>&1 || { tail -n 30 "$out.log" >&2; echo "web.sh: building $1 failed (log: $out.log)" >&2; exit 1; }
  rm -rf "$out/build"
  touch "$out/.built"
}

sdl2() {
  emcmake cmake -S "$1" -B "$2/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DCMAKE_C_FLAGS=-pthread
  cmake --build "$2/build" -j"$jobs"
  cmake --install "$2/build"
}

# Only the three libraries the game links; no demos, extras or tests.
bullet() {
  emcmake cmake -S "$1" -B "$2/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DCMAKE_C_FLAGS=-pthread -DCMAKE_CXX_FLAGS=-pthread
  cmake --build "$2/build" -j"$jobs" --target LinearMath BulletCollision BulletDynamics
  mkdir -p "$2/lib" "$2/include/bullet"
  find "$2/build" -name '*.a' -exec cp {} "$2/lib/" \;
  (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$2/include/bullet/" \;)
}

# The amalgamation is made on the host, then compiled for the web.
sqlite() {
  mkdir -p "$2/build" "$2/lib" "$2/include"
  (cd "$2/build" && "$1/configure" --disable-tcl && make sqlite3.c)
  cp "$2/build/sqlite3.h" "$2/include/"
  emcc -pthread -O2 -DSQLITE_THREADSAFE=1 -c "$2/build/sqlite3.c" -o "$2/build/sqlite3.o"
  emar rcs "$2/lib/libsqlite3.a" "$2/build/sqlite3.o"
}

# Header-only libraries in a folder of their own: adding /usr/include itself would pull the
# host's C library headers into the cross build.
header_libs() {
  local out=$cache/headers
  mkdir -p "$out"
  for h in nlohmann stb CLI glm tiny_gltf.h; do
    [ -e "$out/$h" ] || ln -s "/usr/include/$h" "$out/$h"
  done
}

deps() {
  install_packages
  em_env
  fetch_sources
  header_libs
  # SDL2 is the long one; the other two build beside it.
  build_once libsdl2 sdl2 &
  local sdl=$!
  build_once bullet bullet
  build_once sqlite3 sqlite
  wait "$sdl"
}

build_game() {
  deps
  em_env
  local sdl bullet sqlite
  sdl=$cache/$(basename "$(source_dir libsdl2)")
  bullet=$cache/$(basename "$(source_dir bullet)")
  sqlite=$cache/$(basename "$(source_dir sqlite3)")
  emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF \
    -DSDL2_DIR="$sdl/lib/cmake/SDL2" -DKELVARO_WEB_BULLET="$bullet" \
    -DKELVARO_WEB_SQLITE="$sqlite" -DKELVARO_WEB_HEADERS="$cache/headers" >/dev/null
  cmake --build "$build" -j"$jobs"
}

serve() {
  exec node "$here/tests/web/serve.js" "$build" "${1:-0}"
}

case "${1:-build}" in
  deps) deps ;;
  build) build_game ;;
  serve) shift; serve "$@" ;;
  test)
    build_game
    # puppeteer-core, at the versions of the committed lock file.
    [ -d "$here/tests/web/node_modules/puppeteer-core" ] ||
      (cd "$here/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
    node "$here/tests/web/run.js" "$build"
    ;;
  *) echo "usage: scripts/web.sh [build|serve [PORT]|test|deps]" >&2; exit 2 ;;
esac
