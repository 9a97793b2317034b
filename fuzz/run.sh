#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60) each, from seeds made of the shipped assets,
# keeping what they find in BUILD/fuzz-corpus/ for the next run and crashes in BUILD/fuzz-crashes/.
# Usage: fuzz/run.sh BUILD [SECONDS]   (BUILD configured with -DKELVARO_FUZZ=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
game="$build/kelvaro-parking"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
targets=(scene_loader_fuzz input_script_fuzz prefs_open_fuzz wav_fuzz recording_fuzz ghost_record_fuzz ad_network_fuzz
         ad_settings_fuzz)
for target in "${targets[@]}"; do mkdir -p "$seeds/$target"; done
mkdir -p "$build/fuzz-crashes"
# Scenes: the small shipped ones and every template (the big scenes would only slow mutation).
cp "$here"/assets/scenes/Boot.json "$here"/assets/scenes/build.json "$seeds/scene_loader_fuzz/"
find "$here/assets/templates" -name '*.json' -exec cp {} "$seeds/scene_loader_fuzz/" \;
# Scripts: every command, and a recording of the garage; stores: what the garage writes.
cp "$here/fuzz/seeds/input_script.txt" "$seeds/input_script_fuzz/"
scratch=$(mktemp -d)
"$game" --headless --seconds 3 --scene Garage --assets "$here/assets" --prefs "$scratch/seed.db" \
  --record "$seeds/input_script_fuzz/garage-recording.txt" > /dev/null
cp "$scratch/seed.db" "$seeds/prefs_open_fuzz/garage.db"
rm -rf "$scratch"
# Sounds: a few small files of the kinds the game reads.
cp "$here"/fuzz/seeds/*.wav "$seeds/wav_fuzz/"
# Recordings: the garage's; ghosts: a level's record (the level's number first); ad networks:
# every kind of line; ad settings: the shipped settings, a zero byte, their creatives.
cp "$seeds/input_script_fuzz/garage-recording.txt" "$seeds/recording_fuzz/"
cp "$here/fuzz/seeds/ghost_record.bin" "$seeds/ghost_record_fuzz/"
cp "$here/fuzz/seeds/ad_network.txt" "$seeds/ad_network_fuzz/"
{ cat "$here/assets/ads/settings.json"; printf '\0'; cat "$here/assets/ads/creatives.json"; } > "$seeds/ad_settings_fuzz/shipped"

status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz-$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/fuzz-crashes/$target-" "$corpus" "$seeds/$target" > "$log" 2>&1; then
    status=1
    echo "$target: FOUND A CRASH (see $log and $build/fuzz-crashes/)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  bytes=$(find "$corpus" -type f -exec cat {} + | wc -c)
  echo "$target: ${runs:-?} executions in ${seconds} s; corpus $(ls "$corpus" | wc -l) inputs, $bytes bytes"
done
exit $status
