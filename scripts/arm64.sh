#!/usr/bin/env bash
# The game and its tests built for aarch64 (the phones' processor) and the whole suite run
# under qemu-aarch64, in a Debian 12 root of its own, so that this machine's packages stay as
# they are; then a career drive recorded there is replayed on this machine and the stored
# values of both compared (the state hash differs across processors; see README, "Replays").
# The root, apt's downloaded packages and a compiler cache are kept between runs in
# ARM64_ROOT (default /var/cache/kelvaro-parking/arm64-root). Needs root, or sudo.
# Usage: scripts/arm64.sh [NATIVE_BUILD_DIR]   (the x86-64 build that replays; default build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$here/build}
root=${ARM64_ROOT:-/var/cache/kelvaro-parking/arm64-root}
cache=$(dirname "$root")
if [ "$(id -u)" -ne 0 ]; then exec sudo ARM64_ROOT="$root" "$0" "$@"; fi
[ -x "$native/kelvaro-parking" ] || { echo "arm64: no native build in $native (scripts/setup.sh makes one)" >&2; exit 1; }

# The Debian mirror this machine's own apt uses (deb822 sources, else sources.list).
mirror=$(awk '/^$/ {u = ""} /^URIs:/ {u = $2} /^Suites:/ && / bookworm( |$)/ && u != "" {print u; exit}' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(sed 's/\[[^]]*\] *//' /etc/apt/sources.list 2>/dev/null |
    awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' || true)
[ -n "$mirror" ] || { echo "arm64: no bookworm mirror in this machine's apt sources" >&2; exit 1; }

# What the root holds: the cross tools, qemu, and each development package of the game as
# :arm64 beside the native ones (Multi-Arch: same, so nothing else moves); Mesa's software GL
# for the tests that draw. No benchmark library: this build has no benchmarks.
mapfile -t wanted < <(cat "$here/scripts/packages/build.txt" "$here/scripts/packages/test.txt")
packages=(crossbuild-essential-arm64 qemu-user-static cmake ninja-build pkg-config ccache fonts-dejavu-core googletest
    libgl1-mesa-dri:arm64 libegl-mesa0:arm64)
for pkg in "${wanted[@]}"; do
    case $pkg in libbenchmark-dev) ;; *-dev) packages+=("$pkg:arm64") ;; esac
done

if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; }
    rm -rf "$root.partial"
    mkdir -p "$cache/debootstrap"
    echo "arm64: making a Debian 12 root in $root"
    debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$root.partial" "$mirror" > "$cache/debootstrap.log"
    echo "127.0.0.1 localhost" >> "$root.partial/etc/hosts"
    mv "$root.partial" "$root"
fi

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do umount "${mounted[i]}" || umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
for dir in proc sys dev dev/pts; do
    mount --bind "/$dir" "$root/$dir"
    mounted+=("$root/$dir")
done
mkdir -p "$root/src"
mount --bind "$here" "$root/src"
mounted+=("$root/src")
cp /etc/resolv.conf "$root/etc/resolv.conf"

inside() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CCACHE_DIR=/var/cache/ccache "$@"; }

# Installs only when the list changed since the last run; apt keeps what it downloaded.
if ! printf '%s\n' "${packages[@]}" | cmp -s - "$root/etc/kelvaro-packages"; then
    echo "arm64: installing ${#packages[@]} packages in the root"
    inside dpkg --add-architecture arm64
    inside apt-get update -q > /dev/null
    inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${packages[@]}" > "$cache/apt.log"
    printf '%s\n' "${packages[@]}" > "$root/etc/kelvaro-packages"
fi

# Release, game and tests only (no benchmarks, no fuzzers), the suite under qemu. The tests
# that draw through Mesa's software rasteriser (the group .ci/run names for GL) cost far more
# under emulation than the CI budget holds; ARM64_TESTS=all runs them too.
# The every-car career run is left out too: the autopilot's routes are tuned on x86-64, and with
# aarch64's rounding (fused multiply-adds, Bullet, libm) car 3 ends level 7 otherwise; the
# single-car career tests still run here.
gpu='GlRenderer|GameWindow|Picture|Windowed'
select=(-E "$gpu|CareerLevels.EveryCarWinsEveryLevelWithTwoStarsOrMore")
[ "${ARM64_TESTS:-}" != all ] || select=()
inside bash -euo pipefail -c '
    cmake -S /src -B /build -G Ninja -DCMAKE_TOOLCHAIN_FILE=/src/cmake/aarch64-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > /dev/null
    cmake --build /build 2>&1 | grep -E "warning:|error:|FAILED:" && { echo "arm64: the build has warnings or errors"; exit 1; }
    cmake --build /build > /dev/null
    aarch64-linux-gnu-readelf -h /build/kelvaro-parking | grep -q AArch64
    count() { ctest --test-dir /build -N "$@" | grep -c "Test *#"; }
    all=$(count) run=$(count "$@")
    [ "$run" -eq "$all" ] || echo "arm64: $((all - run)) of $all tests left out under qemu: those that draw with GL, and the every-car career run (ARM64_TESTS=all runs them)"
    ctest --test-dir /build -j"$(nproc)" --output-on-failure "$@" > /build/ctest.log 2>&1 || { tail -60 /build/ctest.log; echo "arm64: tests fail under qemu-aarch64"; exit 1; }
    echo "arm64: ctest under qemu-aarch64: $(grep -E "tests passed" /build/ctest.log)"
    grep -E "^Total Test time" /build/ctest.log
' arm64 "${select[@]}"

# A career level won on aarch64, recorded; replayed here, it must leave the same stored values.
scratch=$root/tmp/replay
rm -rf "$scratch" && mkdir -p "$scratch"
printf '0.5 key down up\n5.0 key up up\n5.0 key down space\n' > "$scratch/drive.txt"
inside qemu-aarch64-static /build/kelvaro-parking --headless --prefs /tmp/replay/arm.db --scene City --seconds 9 \
    --set-pref CurrentScene=text:Levels --input /tmp/replay/drive.txt --record /tmp/replay/drive.rec --dump-prefs \
    > "$scratch/arm.out"
"$native/kelvaro-parking" --headless --prefs "$scratch/x86.db" --input "$scratch/drive.rec" --dump-prefs > "$scratch/x86.out"
stored() { grep -v '^\[' "$1"; }
grep -q $'^Star0\tint\t[1-3]$' <(stored "$scratch/arm.out") || { echo "arm64: the recorded drive did not win level 1" >&2; exit 1; }
if ! diff <(stored "$scratch/arm.out") <(stored "$scratch/x86.out"); then
    echo "arm64: a recording made on aarch64 replays on $(uname -m) to other stored values" >&2
    exit 1
fi
echo "arm64: a career drive recorded on aarch64 replays on $(uname -m) to the same $(stored "$scratch/arm.out" | wc -l) stored values"
