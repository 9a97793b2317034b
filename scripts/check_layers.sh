#!/usr/bin/env bash
# Fails on an include in src/ that runs the wrong way: from a folder to one of a higher layer,
# or between two folders of the same layer. A folder may include its own files and those of
# every layer below it. Lowest layer first; folders on one line are peers.
# Usage: scripts/check_layers.sh [SRC_DIR]   (default: the src/ beside this script)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

layers=(
  # The engine: what every module may use, then the frame loop and scene data, then the
  # devices and systems, then what is built on them, with the host on top.
  "platform/compat"
  "platform/system"
  "platform/base"
  "platform/gl platform/geometry"
  "platform/runtime"
  "platform/prefs platform/animation platform/physics platform/window"
  "platform/audio"
  "platform/ui"
  "platform/input"
  "platform/render platform/camera_rig"
  "platform/ads platform/vehicle"
  "platform"
  "platform/host"
  # The browser build's own pieces of the host (its frame loop, its saves).
  "web"
  # The game, on top of the engine: shared services, then the scene flow, then the parts.
  "core"
  "scenes"
  "ads city menu game"
  ". tools"
)

# The folder a path under src/ belongs to: platform/X for the engine's, X for the game's,
# "platform" and "." for the files right in src/platform/ and src/.
folder_of() {
  case "$1" in
    platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "." ;;
  esac
}

declare -A rank
for i in "${!layers[@]}"; do
  for f in ${layers[$i]}; do rank[$f]=$i; done
done

problems=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  from=$(folder_of "$rel")
  if [ -z "${rank[$from]+set}" ]; then
    echo "check_layers: $rel: the folder $from has no layer (add it to scripts/check_layers.sh)"
    problems=$((problems + 1))
    continue
  fi
  while IFS=: read -r line target; do
    # A name without a folder is a file beside the one including it.
    [[ "$target" == */* ]] || continue
    to=$(folder_of "$target")
    [ "$to" = "$from" ] && continue
    if [ -z "${rank[$to]+set}" ]; then
      echo "check_layers: $rel:$line includes \"$target\" of $to, which has no layer"
      problems=$((problems + 1))
    elif ((rank[$to] > rank[$from])); then
      echo "check_layers: $rel:$line: $from includes \"$target\" of the higher layer $to"
      problems=$((problems + 1))
    elif ((rank[$to] == rank[$from])); then
      echo "check_layers: $rel:$line: $from includes \"$target\" of $to, a folder of its own layer"
      problems=$((problems + 1))
    fi
  done < <(grep -no '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" | sed -E 's/^([0-9]+):.*"([^"]*)"$/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((problems)); then
  echo "check_layers: $problems include(s) in the wrong direction"
  exit 1
fi
echo "check_layers: every include in $src runs down the layers"
