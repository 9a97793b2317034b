#!/usr/bin/env python3
"""Places the street furniture of the city: kerbs and parking bays and signs in the "Roads" group
of assets/scenes/City.json (each building's roof units come with its Prefabs/City/Building).

Rewrites only the lines it owns (placed Prefabs/City/{Kerb,Sign*} templates and the bays' RoadMarks), so
the rest of the file and the other groups keep their layout; running it again gives the same file.
Everything keeps clear of the career levels, the coins, the car park, the exit garage, the road
works and the parking lot's driveway, whose areas it reads from the same file."""
import json
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from scene_layout import placed  # noqa: E402

SCENE = pathlib.Path(__file__).resolve().parents[2] / "assets/scenes/City.json"
OWNED = ('"template": "Prefabs/City/Kerb"', '"template": "Prefabs/City/RoadMark", "name": "Bay',
         '"template": "Prefabs/City/Sign')
KERB_WIDTH = 0.3
CLEARANCE = 2.0  # metres kept free around every level's objects and the other keep-out areas


def fmt(v):
    v = round(v, 3)
    return str(int(v)) if v == int(v) else str(v)


def vec(values):
    return "[" + ", ".join(fmt(v) for v in values) + "]"


def place(template, name, position, rotation_y=0.0, scale=None):
    line = f'{{"template": "Prefabs/City/{template}", "name": "{name}", "position": {vec(position)}'
    if rotation_y:
        line += f', "rotation": {vec([0, rotation_y, 0])}'
    if scale:
        line += f', "scale": {vec(scale)}'
    return line + "}"


def mesh_size(obj):
    if "template" in obj and "scale" in obj:
        return obj["scale"]  # a unit shape scaled into place
    for c in obj.get("components", []):
        m = c.get("mesh")
        if isinstance(m, dict) and "size" in m:
            return m["size"]
        if c.get("type") in ("BoxCollider", "Kelvaro::Game::Collectible"):
            return c.get("size", [2, 2, 2])
    return [2, 2, 2]


def keep_out(scene):
    """Rectangles (x0, z0, x1, z1) on the ground that the furniture stays out of."""
    objects = {o["name"]: o for o in scene["objects"] if "name" in o}
    areas = []

    def add_children(parent, origin):
        ox, oz, yaw = origin
        c, s_ = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
        kids = placed(parent) if parent.get("template") == "Prefabs/City/ParkingBay" else parent.get("children", [])
        for child in kids:
            p = child.get("position", [0, 0, 0])
            s = mesh_size(child)
            x, z = ox + p[0] * c + p[2] * s_, oz - p[0] * s_ + p[2] * c
            half = max(s[0], s[-1]) / 2  # turned parts: their longer side either way
            areas.append((x - half, z - half, x + half, z + half))
            add_children(child, (x, z, yaw + child.get("rotation", [0, 0, 0])[1]))

    def add(node):
        add_children({"children": [node]}, (0, 0, 0))

    for level in objects["Career"]["children"]:
        add(level)
    for part in objects["FreeDrive"]["children"]:
        if part.get("name") in ("Coins", "CarPark", "Exit", "SpawnPoint", "ArrowMarker"):
            add(part)
    for part in objects["ParkingLot"]["children"]:
        if part.get("name") == "Driveway":
            add(part)
    for hazard in objects["Hazards"]["children"]:
        if hazard.get("name") == "RoadWorksPit":
            add(hazard)
    return [(a - CLEARANCE, b - CLEARANCE, c + CLEARANCE, d + CLEARANCE) for a, b, c, d in areas]


def free_spans(fixed, lo, hi, along_x, areas, half_width):
    """The parts of the segment lo..hi (at the fixed other coordinate) outside every area."""
    cuts = []
    for x0, z0, x1, z1 in areas:
        a0, a1, b0, b1 = (x0, x1, z0, z1) if along_x else (z0, z1, x0, x1)
        if b0 - half_width < fixed < b1 + half_width and a1 > lo and a0 < hi:
            cuts.append((max(lo, a0), min(hi, a1)))
    spans, at = [], lo
    for c0, c1 in sorted(cuts):
        if c0 > at:
            spans.append((at, c0))
        at = max(at, c1)
    if at < hi:
        spans.append((at, hi))
    return [(a, b) for a, b in spans if b - a >= 2.0]


def kerbs(scene, areas):
    blocks = next(o for o in scene["objects"] if o.get("name") == "Blocks")
    lines = []
    for block in blocks["children"]:
        bx, _, bz = block["position"]
        walk = next(c for c in block["children"] if c["name"] == "Sidewalk")
        w, _, d = walk["scale"]  # a unit Prefabs/City/Sidewalk scaled to the block
        inset = KERB_WIDTH / 2
        edges = [  # (along_x, fixed coordinate, from, to); the city's outer rim has no road to kerb
            (True, bz - d / 2 + inset, bx - w / 2, bx + w / 2), (True, bz + d / 2 - inset, bx - w / 2, bx + w / 2),
            (False, bx - w / 2 + inset, bz - d / 2, bz + d / 2), (False, bx + w / 2 - inset, bz - d / 2, bz + d / 2)]
        for along_x, fixed, lo, hi in edges:
            if abs(fixed) > 195:
                continue
            for a, b in free_spans(fixed, lo, hi, along_x, areas, KERB_WIDTH):
                mid, length = (a + b) / 2, b - a
                name = f"Kerb{len(lines)}"
                if along_x:
                    lines.append(place("Kerb", name, [mid, 0.075, fixed], scale=[length, 1, 1]))
                else:
                    lines.append(place("Kerb", name, [fixed, 0.075, mid], 90, [length, 1, 1]))
    return lines


# Parallel parking by the kerb where the parked cars stand: a lane line and a bay every 6 m.
BAY_ROWS = [  # (kerb side z, towards the road: -1 or +1, first separator x, bays)
    (97.0, -1, -179.0, 8),
    (-83.0, -1, -174.0, 8),
]
BAY_DEPTH = 3.0
LINE = 0.12


def bays(areas):
    lines, marks = [], 0  # the marks so far number the names
    for kerb_z, inward, x0, count in BAY_ROWS:
        lane_z = kerb_z + inward * BAY_DEPTH
        x1 = x0 + 6.0 * count
        lines.append(place("RoadMark", f"BayLane{marks}", [(x0 + x1) / 2, 0.022, lane_z], scale=[x1 - x0, 1, LINE]))
        # The bays' ends: a row of marks 6 m apart.
        end = place("RoadMark", f"BayEnd{marks + 1}", [x0, 0.022, kerb_z + inward * BAY_DEPTH / 2], scale=[LINE, 1, BAY_DEPTH])
        lines.append(f'{{"repeat": {count + 1}, "step": [[6, 0, 0]], "objects": [{end}]}}')
        marks += count + 2
        assert free_spans(lane_z, x0, x1, True, areas, 0) == [(x0, x1)], "a bay row crosses a keep-out area"
    return lines


# Signs on the pavement facing the road: parking at both ends of each bay row, no entry at the
# outer crossroads' corners.
SIGNS = [("SignParking", -180.0, 97.8, 180), ("SignParking", -130.0, 97.8, 180),
         ("SignParking", -175.0, -82.2, 180), ("SignParking", -125.0, -82.2, 180)]
for cx, cz in ((-70, -90), (70, -90), (-70, 90), (70, 90)):
    sx, sz = cx + math.copysign(8.4, cx), cz + math.copysign(8.4, cz)
    SIGNS.append(("SignNoEntry", sx, sz, math.degrees(math.atan2(cx - sx, cz - sz))))


def signs(areas):
    lines = []
    for template, x, z, facing in SIGNS:
        clear = all(not (x0 - 1 < x < x1 + 1 and z0 - 1 < z < z1 + 1) for x0, z0, x1, z1 in areas)
        assert clear, f"sign at {x}, {z} stands in a keep-out area"
        lines.append(place(template, f"Sign{len(lines)}", [x, 0, z], facing))
    return lines


def group_range(lines, name):
    start = next(i for i, l in enumerate(lines) if l.startswith(f' {{"name": "{name}",'))
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(" {"))
    return start, end


def main():
    text = SCENE.read_text()
    scene = json.loads(text)
    areas = keep_out(scene)
    lines = text.split("\n")

    # Roads: drop our old lines, then append ours after the last of the others' children.
    start, end = group_range(lines, "Roads")
    body = [l for l in lines[start:end] if not any(o in l for o in OWNED)]
    close = max(i for i, l in enumerate(body) if l.strip() == "]},")
    last = close - 1
    body[last] = body[last].rstrip(",")
    ours = kerbs(scene, areas) + bays(areas) + signs(areas)
    body[last] += ","
    body[close:close] = ["   " + l + "," for l in ours[:-1]] + ["   " + ours[-1]]
    lines[start:end] = body

    result = "\n".join(lines)
    json.loads(result)
    SCENE.write_text(result)
    print(f"{len(ours)} street lines", file=sys.stderr)


if __name__ == "__main__":
    main()
