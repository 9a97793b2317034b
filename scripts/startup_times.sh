#!/usr/bin/env bash
# How long the windowed game takes from process start to the boot scene's first frame on
# screen, and to the garage's first frame (the garage takes input from its first frame on).
# Runs the game RUNS times (default 5) with a fresh preference file and prints each run and
# the median. Given a second build (BASELINE_DIR, say one of main), runs the two in turn, one
# run of each after the other, so both see the same load on a shared machine, and prints the
# medians of both. Given "cold" in its place, runs the build in turn with an empty cache folder
# of the game's own (a first launch: nothing baked or kept by an earlier run) and with a warm one
# (a later launch).
# Needs a build; uses Xvfb when there is no display, else SDL's offscreen driver.
# Usage: scripts/startup_times.sh [BUILD_DIR] [RUNS] [BASELINE_DIR | cold]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$here/build}/kelvaro-parking
runs=${2:-5}
baseline=${3:+$3/kelvaro-parking}
coldWarm="" other=baseline
[ "${3:-}" != cold ] || { coldWarm=1 baseline=$game other=warm; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One run inside the display: the clock starts just before the game is started, and each
# traced "first-frame SCENE" line is timed as it arrives (standard error is unbuffered).
cat > "$scratch/one.sh" <<'ONE'
#!/usr/bin/env bash
game=$1 prefs=$2
[ -z "${3:-}" ] || export XDG_CACHE_HOME=$3
[ -z "${4:-}" ] || export MESA_SHADER_CACHE_DIR=$4
start=$EPOCHREALTIME
"$game" --prefs "$prefs" --seconds 3.5 --trace 2>&1 >/dev/null | while IFS= read -r line; do
    now=$EPOCHREALTIME
    case $line in
        *" first-frame "*) printf '%s %.3f\n' "${line##* }" "$(awk -v a="$start" -v b="$now" 'BEGIN {print b - a}')" ;;
    esac
done
ONE
chmod +x "$scratch/one.sh"

run() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1280x720x24" "$scratch/one.sh" "$@"
    else
        "$scratch/one.sh" "$@"
    fi
}

# One run of a build: "BOOT GARAGE" in seconds ("nan" for a frame that never came). A third
# argument is the cache folder to use.
measure() {
    local out b g
    out=$(run "$1" "$scratch/prefs$2.db" "${3:-}" ${coldWarm:+"$scratch/mesa"})
    b=$(awk '$1 == "Boot" {print $2}' <<< "$out")
    g=$(awk '$1 == "Garage" {print $2}' <<< "$out")
    echo "${b:-nan} ${g:-nan}"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Cold runs each get an empty cache folder; warm ones share one that a first run fills. Mesa's
# shader cache (the driver's, not the game's) is one for both, warmed by that first run too.
cold() { [ -z "$coldWarm" ] || echo "$scratch/cache-cold$1"; }
warm() { [ -z "$coldWarm" ] || echo "$scratch/cache-warm"; }
[ -z "$coldWarm" ] || measure "$game" warmup "$(warm)" > /dev/null

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
boot=() garage=() baseBoot=() baseGarage=()
for ((i = 1; i <= runs; ++i)); do
    read -r b g < <(measure "$game" "$i" "$(cold "$i")")
    boot+=("$b") garage+=("$g")
    line="run $i: first boot frame $b s, interactive garage $g s"
    if [ -n "$baseline" ]; then
        read -r b g < <(measure "$baseline" "base$i" "$(warm)")
        baseBoot+=("$b") baseGarage+=("$g")
        line+="  ($other: $b s, $g s)"
    fi
    echo "$line"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "${coldWarm:+cold }median: first boot frame $(median "${boot[@]}") s, interactive garage $(median "${garage[@]}") s"
if [ -n "$baseline" ]; then
    echo "$other median: first boot frame $(median "${baseBoot[@]}") s, interactive garage $(median "${baseGarage[@]}") s"
fi
