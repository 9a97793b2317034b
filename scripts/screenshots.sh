#!/usr/bin/env bash
# Renders the README's pictures into docs/pictures/ (needs a build; uses Xvfb when there is
# no display, else SDL's offscreen driver).
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
game=$build/kelvaro-parking
out=$here/docs/pictures
mkdir -p "$out"
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT

run() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1280x720x24" "$game" --fixed-dt 0.0166667 "$@"
    else
        "$game" --fixed-dt 0.0166667 "$@"
    fi
}

run --prefs "$prefs/boot.db" --seconds 3.7 \
    --screenshot "1:$out/boot.png" --screenshot "2.32:$out/boot-fade.png" --screenshot "3.6:$out/garage.png"
# A career level: the chase view with the HUD, the car's other views (C), then the park.
cat > "$prefs/drive.txt" <<'SCRIPT'
0.5 key down up
1.0 key down c
1.05 key up c
1.6 key down c
1.65 key up c
2.2 key down c
2.25 key up c
2.8 key down c
2.85 key up c
5.0 key up up
5.0 key down space
SCRIPT
run --prefs "$prefs/city.db" --scene City --seconds 9.1 --set-pref CurrentScene=text:Levels --input "$prefs/drive.txt" \
    --screenshot "1.5:$out/view-far.png" --screenshot "2.1:$out/view-bonnet.png" --screenshot "2.7:$out/view-top.png" \
    --screenshot "3.3:$out/driving.png" --screenshot "9:$out/level-finished.png"
# The leave dialog, then a level lost on time (the game runs 30 times faster meanwhile).
cat > "$prefs/leave.txt" <<'SCRIPT'
0.5 click /DrivingControls/PauseButton
1.2 click /Canvas/LeaveDialog/Panel/CancelButton
1.3 timescale 30
3.4 timescale 1
SCRIPT
run --prefs "$prefs/lost.db" --scene City --seconds 3.6 --set-pref CurrentScene=text:Levels \
    --set-pref ControlsHintSeen=int:1 --input "$prefs/leave.txt" \
    --screenshot "1:$out/leave-dialog.png" --screenshot "63:$out/level-failed.png"
# The first level's controls hint, the first time ever.
run --prefs "$prefs/hint.db" --scene City --seconds 1.1 --set-pref CurrentScene=text:Levels \
    --screenshot "1.0:$out/controls-hint.png"
run --prefs "$prefs/free.db" --scene City --seconds 1.3 --set-pref CurrentScene=text:City \
    --screenshot "1.2:$out/free-driving.png"
# The parking lot by the north street, in the far view of a car started on its driveway: a copy
# of the assets whose free-driving spawn point stands there.
lot=$prefs/lot-assets
mkdir -p "$lot/scenes"
for f in "$build"/assets/*; do [ "$(basename "$f")" = scenes ] || ln -s "$(readlink -f "$f")" "$lot/"; done
for f in "$here"/assets/scenes/*; do [ "$(basename "$f")" = City.json ] || ln -s "$f" "$lot/scenes/"; done
sed 's/"name": "SpawnPoint", "position": \[3.5, 0.05, 12\]/"name": "SpawnPoint", "position": [99, 0.05, 100]/' \
    "$here/assets/scenes/City.json" > "$lot/scenes/City.json"
grep -q '"position": \[99, 0.05, 100\]' "$lot/scenes/City.json" || { echo "the spawn point moved: update the lot's picture" >&2; exit 1; }
printf '0.3 key down c\n0.35 key up c\n' > "$prefs/far.txt"
run --prefs "$prefs/lot.db" --assets "$lot" --scene City --seconds 1.3 --set-pref CurrentScene=text:City \
    --input "$prefs/far.txt" --screenshot "1.2:$out/parking-lot.png"
# A win of level 1 leaves its ghost; the next attempt waits at the start while the ghost drives.
printf '0.5 key down up\n5.0 key up up\n5.0 key down space\n' > "$prefs/win.txt"
"$game" --headless --prefs "$prefs/ghost.db" --scene City --seconds 9 --set-pref CurrentScene=text:Levels \
    --input "$prefs/win.txt" > /dev/null
run --prefs "$prefs/ghost.db" --scene City --seconds 2.6 --screenshot "2.5:$out/career-ghost.png"
printf '0.4 call "/Main Camera" BloomEffect SetEnabled true\n' > "$prefs/bloom.txt"
run --prefs "$prefs/showcase.db" --assets "$here/tests/fixtures/showcase" --seconds 0.6 --input "$prefs/bloom.txt" \
    --screenshot "0.3:$out/showcase.png" --screenshot "0.5:$out/showcase-bloom.png"
cat > "$prefs/garage.txt" <<'SCRIPT'
0.5 click /Canvas/RightArrow
1.0 click /Canvas/LeftArrow
1.1 click /Canvas/Windows/PlayButton
1.5 click /Canvas/Windows/TypeOfRaceWindow/Panel/CareerButton
SCRIPT
run --prefs "$prefs/garage.db" --scene Garage --seconds 2 --input "$prefs/garage.txt" \
    --screenshot "0.4:$out/garage-owned.png" --screenshot "0.9:$out/garage-locked.png" \
    --screenshot "1.4:$out/garage-type-of-race.png" --screenshot "1.9:$out/garage-levels.png"
# The settings window with its switches, then the garage at a 4:3 and a notched 20:9 screen.
printf '0.3 click /Canvas/Windows/SettingsButton\n0.4 click /Canvas/Windows/SettingsWindow/Panel/Sound/On\n' > "$prefs/settings.txt"
run --prefs "$prefs/settings.db" --scene Garage --seconds 0.6 --set-pref CarColor0=int:3 --input "$prefs/settings.txt" \
    --screenshot "0.55:$out/garage-settings.png"
printf '0.3 click /Canvas/RightArrow\n' > "$prefs/right.txt"
SDL_VIDEODRIVER=offscreen "$game" --fixed-dt 0.0166667 --prefs "$prefs/shape43.db" --scene Garage --seconds 1 \
    --window 960x720 --input "$prefs/right.txt" --screenshot "0.9:$out/garage-4x3.png"
SDL_VIDEODRIVER=offscreen "$game" --fixed-dt 0.0166667 --prefs "$prefs/shape209.db" --scene Garage --seconds 1 \
    --window 1600x720 --safe-area 72,0,24,16 --input "$prefs/right.txt" --screenshot "0.9:$out/garage-20x9.png"
printf '0.5 click /Canvas/LeftArrow\n' > "$prefs/special.txt"
run --prefs "$prefs/special.db" --scene Garage --seconds 1.2 --set-pref countlounch=int:1 --set-pref AllCoinCount=int:12 \
    --input "$prefs/special.txt" --screenshot "1.0:$out/garage-special.png"
echo "pictures in $out"
