#!/usr/bin/env bash
# What each quality preset costs the windowed game, side by side on one X server: the process's
# CPU time per frame (every thread, the GL driver's included) in the garage, a career level and
# free driving at 1280x720 and 1920x1080, with each preset's ratio to High; then the game's own
# memory at Medium at 1920x1080 and 2400x1080. Mesa's software rasteriser stands in for a weak
# phone GPU. Auto runs in real time (fixed-length frames never move its scale); the others run
# frames of a fixed length, so every preset draws the same pictures.
# Usage: scripts/quality_bench.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
frames=${2:-90}
game="$build/kelvaro-parking"
[ -x "$game" ] || { echo "quality_bench: no game at $game (build it first: scripts/setup.sh)" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 2400x1200x24" "$0" "$@"; fi
export SDL_AUDIODRIVER=dummy
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run SIZE SCENE MODE PRESET ARGS...: the game's output
run() {
  local size=$1 scene=$2 mode=$3 preset=$4
  shift 4
  local args=(--window "$size" --scene "$scene" --prefs "$tmp/prefs.db" --set-pref "Quality=int:$preset" "$@")
  [ -z "$mode" ] || args+=(--set-pref "CurrentScene=text:$mode")
  rm -f "$tmp"/prefs.db*
  "$game" "${args[@]}" 2>/dev/null
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
fixed=(--fixed-dt 0.0166667 --seconds "$(awk -v f="$frames" 'BEGIN { print f / 60 }')" --stats)

names=(Low Medium High Auto)
printf '%-10s %-14s %-7s %12s %9s\n' window scene preset cpu_ms/frame x_High
for size in 1280x720 1920x1080; do
  for place in "Garage:" "City:Levels" "City:City"; do
    scene=${place%%:*} mode=${place#*:}
    label=$scene${mode:+ ($mode)}
    high=$(run "$size" "$scene" "$mode" 2 "${fixed[@]}" | field cpu_ms_mean)
    for preset in 0 1 2 3; do
      if ((preset == 2)); then cpu=$high
      elif ((preset == 3)); then cpu=$(run "$size" "$scene" "$mode" 3 --seconds 12 --stats | field cpu_ms_mean)
      else cpu=$(run "$size" "$scene" "$mode" "$preset" "${fixed[@]}" | field cpu_ms_mean)
      fi
      printf '%-10s %-14s %-7s %12.1f %8.2fx\n' "$size" "$label" "${names[$preset]}" "$cpu" "$(awk -v a="$cpu" -v b="$high" 'BEGIN { print a / b }')"
    done
  done
done

echo
printf '%-10s %-7s %8s %11s\n' window preset own_mib targets_mib
for size in 1920x1080 2400x1080; do
  for preset in 1 2; do
    out=$(run "$size" City City "$preset" --fixed-dt 0.0166667 --seconds 3 --memory)
    printf '%-10s %-7s %8s %11s\n' "$size" "${names[$preset]}" "$(field own_mib <<<"$out")" "$(field render_targets_mib <<<"$out")"
  done
done
