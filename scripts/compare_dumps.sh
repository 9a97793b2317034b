#!/bin/sh
# Shows that a rewrite of the scene data builds the same scenes: runs one binary on the
# assets of BASE (default: main) and on the working tree's, dumps every scene after two
# frames (the city in career and free driving), and compares the dumps.
#   scripts/compare_dumps.sh [BASE] [BINARY]
# A mesh drawn at a scale counts as the same mesh sized up (a plane of size [1, 1] at scale
# [0.25, 1, 3] is one of [0.25, 3]). Numbers that differ by less than a millimetre (a size derived
# from one written to 3 decimals) are counted and shown apart; any other difference fails.
set -eu
cd "$(dirname "$0")/.."
base=${1:-main}
game=${2:-build/kelvaro-parking}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/old"
git archive "$base" assets | tar -x -C "$work/old"

dump() {  # ASSETS OUT ARGS...
    dir=$1 out=$2
    shift 2
    "$game" --headless --frames 2 --assets "$dir" --prefs "$work/$out.db" --dump-scene "$@" |
        grep '^{"objects"' >"$work/$out.json"
    rm -f "$work/$out.db"*
}

status=0
for run in "Boot:--scene Boot" "Garage:--scene Garage" \
    "CityCareer:--scene City --set-pref CurrentScene=text:City --set-pref LevelID=int:1" \
    "CityFree:--scene City --set-pref CurrentScene=text:Garage"; do
    name=${run%%:*}
    # shellcheck disable=SC2086 # the arguments are words
    dump "$work/old/assets" "$name.old" ${run#*:}
    # shellcheck disable=SC2086
    dump assets "$name.new" ${run#*:}
    python3 - "$work/$name.old.json" "$work/$name.new.json" "$name" <<'EOF' || status=1
import json, sys

def normal(path):
    objects = json.load(open(path))["objects"]
    for o in objects:
        scale = o.pop("scale")
        for c in o["components"]:
            mesh = c.get("mesh")
            if isinstance(mesh, dict) and isinstance(mesh.get("size"), list):
                axes = [scale[0], scale[2]] if len(mesh["size"]) == 2 else scale
                mesh["size"] = [v * a for v, a in zip(mesh["size"], axes)]
        if any(abs(a - 1) > 1e-6 for a in scale) and not any("mesh" in c for c in o["components"]):
            o["scale"] = scale  # only a drawn mesh may trade its size for a scale
    return objects

close = []

def differ(a, b, at, out):
    if isinstance(a, float) or isinstance(b, float):
        numbers = isinstance(a, (int, float)) and isinstance(b, (int, float))
        if numbers and 1e-5 < abs(a - b) <= 1e-3:
            close.append(abs(a - b))
        elif not numbers or abs(a - b) > 1e-3:
            out.append(f"{at}: {a} -> {b}")
    elif isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            differ(a.get(k), b.get(k), f"{at}/{k}", out)
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            differ(x, y, f"{at}[{i}]", out)
    elif a != b:
        out.append(f"{at}: {json.dumps(a)[:200]} -> {json.dumps(b)[:200]}")

old, new = normal(sys.argv[1]), normal(sys.argv[2])
out = []
if [o["path"] for o in old] != [o["path"] for o in new]:
    gone = [o["path"] for o in old if o["path"] not in {n["path"] for n in new}]
    added = [o["path"] for o in new if o["path"] not in {n["path"] for n in old}]
    out.append(f"objects differ: {len(old)} -> {len(new)}; gone {gone[:5]}, added {added[:5]}")
else:
    for o, n in zip(old, new):
        differ(o, n, o["path"], out)
verdict = f"{len(out)} difference(s)" if out else "identical"
if close and not out:
    verdict += f" but for {len(close)} number(s) within {max(close) * 1000:.2f} mm"
print(f"{sys.argv[3]}: {len(new)} objects, {verdict}")
for line in out[:40]:
    print("  " + line)
sys.exit(1 if out else 0)
EOF
done
exit $status
