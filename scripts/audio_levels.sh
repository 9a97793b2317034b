#!/usr/bin/env bash
# Renders the game's real sound through SDL's disk audio driver (under Xvfb) and prints how loud
# it is: a garage visit with a few button presses, and a fixed drive (idle, full throttle, let go,
# full throttle, brake) in career level 1 and in free driving (with its music), the ambient sound on. For each second, and for
# the master and each group, the RMS, peak and crest factor in dBFS the mixer measured
# (--audio-levels), then sox's figures of the whole file as written. With --spectrogram FILE it
# also draws the engine alone (ambient sound off) from idle to full throttle and back.
# Goal: no clipped sample, peaks at most -1 dBFS, RMS -19..-13 dBFS while driving, garage not silent.
# Usage: scripts/audio_levels.sh [BUILD_DIR] [--spectrogram PNG]     (needs xvfb-run and sox)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
picture=""
while (($#)); do
  case $1 in
    --spectrogram) picture=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
for tool in xvfb-run sox; do
  command -v "$tool" > /dev/null || { echo "audio_levels: needs $tool (Debian packages xvfb and sox)" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# render NAME SECONDS SCRIPT GAME-ARGS...: plays the game for SECONDS with SCRIPT as its input.
render() {
  local name=$1 seconds=$2 script=$3
  shift 3
  printf '%s\n' "$script" > "$scratch/$name.txt"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/$name.raw" \
    xvfb-run -a -s "-screen 0 1280x720x24" "$build/kelvaro-parking" --prefs "$scratch/$name.db" \
    --assets "$here/assets" --input "$scratch/$name.txt" --seconds "$seconds" --audio-levels "$@" \
    > "$scratch/$name.log" 2> /dev/null
}

# The mixer's per-second lines as a table: one row a second, RMS/peak/crest for each group heard.
table() {
  awk '/Audio levels/ {
    sub(/.*Audio levels /, ""); second = $1; sub(/^[0-9]+ s: /, "")
    n = split($0, parts, "; "); row = sprintf("%4d s", second)
    for (i = 1; i <= n; i++) {
      split(parts[i], f, " ")
      row = row sprintf("  %-8s %6s %6s %5s", f[1], f[3], f[5], f[7])
      if (f[9] != "0") row = row " CLIPPED " f[9]
    }
    print row
  }' "$1"
}

stats() {
  sox -t f32 -r 48000 -c 2 "$1" -n "${@:2}" stats 2>&1 |
    awk '/Pk lev dB/ { peak = $4 } /RMS lev dB/ { rms = $4 }
         END { printf "peak %6.1f  RMS %6.1f  crest %5.1f dB\n", peak, rms, peak - rms }'
}

drive='3.0  key down up
6.5  key up up
9.0  key down up
11.0 key up up
12.0 key down down
13.5 key up down'
garage='2.0 click /Canvas/Windows/PlayButton
4.0 click /Canvas/Windows/SettingsButton
6.0 key down escape
6.1 key up escape'

render garage 9 "$garage" --scene Garage
render drive 16 "$drive" --scene City --set-pref CurrentScene=text:Levels --set-pref LevelID=int:0 \
  --set-pref AmbientSound=int:3
render free 16 "$drive" --scene City --set-pref CurrentScene=text:City --set-pref AmbientSound=int:3

echo "garage visit (per second: group  RMS  peak  crest, dBFS)"
table "$scratch/garage.log"
echo "drive, career level 1, ambient sound on"
table "$scratch/drive.log"
echo "the same drive in free driving, with its music"
table "$scratch/free.log"
echo "whole files past the first second, as written by the disk driver (sox; crest = peak - RMS):"
printf '%-26s' 'garage:'; stats "$scratch/garage.raw" trim 1
printf '%-26s' 'career drive:'; stats "$scratch/drive.raw" trim 1
printf '%-26s' 'career drive, 3-15 s:'; stats "$scratch/drive.raw" trim 3 12
printf '%-26s' 'free driving:'; stats "$scratch/free.raw" trim 1

if [ -n "$picture" ]; then
  # Longer stretches, so each change of note shows: idle, full throttle up through the gears,
  # let go and coast, full throttle again, brake to a stop.
  sweep='3.0  key down up
7.5  key up up
11.0 key down up
12.5 key up up
13.0 key down down
14.5 key up down'
  render engine 17 "$sweep" --scene City --set-pref CurrentScene=text:Levels --set-pref LevelID=int:0 \
    --set-pref AmbientSound=int:0
  sox -t f32 -r 48000 -c 2 "$scratch/engine.raw" -n trim 1 15 remix 1,2 rate 8k \
    spectrogram -x 1000 -y 360 -z 90 -t "Engine: idle, full throttle, let go, full throttle, brake" -o "$picture"
  echo "spectrogram: $picture"
fi
