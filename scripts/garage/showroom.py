#!/usr/bin/env python3
"""Builds the garage's 3D set, the "Showroom" group of assets/scenes/Garage.json.

A dark showroom: a glossy floor that mirrors the room, a black lacquered turntable that mirrors
the car on show (PlanarReflection images under "mirror" floors), a backdrop with a cove light,
light panels on the walls and the ceiling and a ring of light round the turntable. Nothing stands
within the camera's orbit (8 m round the car). Everything but the turntable is static, and every part is a box or a cylinder,
so the whole set costs a few draw calls.

The backdrop stays dark and plain behind the car's name and the carousel's dots, and no wall
light reaches above LIGHT_TOP, so the labels drawn straight over the set stay readable from every
angle of the camera.

Rewrites only the Showroom group's lines; running it again leaves the file unchanged.
Usage: scripts/garage/showroom.py
"""
import json
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from scene_layout import node_lines, template_text  # noqa: E402

ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"
SCENE = ASSETS / "scenes" / "Garage.json"
ROOM = ASSETS / "templates" / "Prefabs" / "Garage" / "ShowroomRoom.json"

FLOOR = "#15181e"       # under the images; its alpha is how much of itself shows
WALL = "#262b35"
BACKDROP = "#363d4c"
LIGHT = "#dfeaff"       # light panels: their glow does the work, the colour is for the sun-lit face
GLOW = [0.78, 0.86, 1.0, 1]
WALL_GLOW = [0.3, 0.36, 0.48, 1]
# No light on the walls reaches above this, so none comes behind the car's name or the dots from
# any angle the garage's camera orbits to (it circles 0.85 m up at 5.5 to 8 m, -5 to 50 degrees).
LIGHT_TOP = 2.0
COVE = [0.35, 0.62, 1.0, 1]


def box(name, position, size, color, emissive=None, shadows=False, gloss=None):
    material = {"color": color}
    if emissive:
        material["emissive"] = emissive
    if gloss is not None:
        material["gloss"] = gloss
    renderer = {"type": "MeshRenderer", "mesh": {"shape": "box", "size": size}, "materials": [material],
                "isStatic": True}
    if not shadows:
        renderer["castShadows"] = False
    return {"name": name, "position": position, "components": [renderer]}


def light_panel(name, position, size, glow=GLOW):
    return box(name, position, size, LIGHT, glow)


def wall_panel(name, position, size):
    """A soft light on a wall: dim enough that the white labels drawn over it stay readable."""
    return box(name, position, size, "#2c3340", WALL_GLOW)


def room():
    """The room round the turntable, every part static: written as the ShowroomRoom template."""
    parts = [
        box("BackWall", [0, 4, 9], [26, 8, 0.3], WALL, shadows=True),
        box("FrontWall", [0, 4, -9], [26, 8, 0.3], WALL),
        box("LeftWall", [-11, 4, 4], [0.3, 8, 26], WALL, shadows=True),
        box("RightWall", [11, 4, 4], [0.3, 8, 26], WALL, shadows=True),
        box("Ceiling", [0, 8, 4], [26, 0.2, 26], "#1d2129"),
        # The backdrop: a lighter panel behind the car, lit along its top by a cove light.
        box("Backdrop", [0, 0.95, 8.7], [15, 1.9, 0.3], BACKDROP, gloss=0.3),
        box("Cove", [0, 1.93, 8.6], [15, 0.06, 0.08], "#9ec9ff", COVE),
        box("Skirting", [0, 0.05, 8.52], [15, 0.1, 0.06], "#9ec9ff", COVE),
    ]
    # Light panels on the back wall and down the side walls, no higher than LIGHT_TOP.
    for i, x in enumerate([-8.4, -5.4, 5.4, 8.4]):
        parts.append(wall_panel(f"WallPanel{i}", [x, LIGHT_TOP / 2 + 0.15, 8.82], [0.5, LIGHT_TOP - 0.3, 0.06]))
    for i, z in enumerate([-2, 2.5, 7]):
        for side, x in (("Left", -10.82), ("Right", 10.82)):
            parts.append(wall_panel(f"SidePanel{side}{i}", [x, LIGHT_TOP / 2 + 0.15, z], [0.06, LIGHT_TOP - 0.3, 0.4]))
    # Ceiling panels over the turntable, which the floor mirrors in the top view.
    for i, (x, z) in enumerate([(x, z) for z in (-3, 1, 5) for x in (-4.5, 0, 4.5)]):
        parts.append(wall_panel(f"CeilingPanel{i}", [x, 7.88, z], [2.8, 0.04, 1.2]))
    parts.append(ring(3.3, 72))
    return {"name": "ShowroomRoom", "children": parts}


def ring(radius, count):
    """A glowing line on the floor round the turntable, of short straight segments."""
    segments = []
    length = 2 * math.pi * radius / count * 1.02
    for i in range(count):
        a = 2 * math.pi * i / count
        segment = box(f"Segment{i}", [round(radius * math.sin(a), 4), 0.01, round(radius * math.cos(a), 4)],
                      [length, 0.016, 0.045], "#9ec9ff", COVE)
        segment["rotation"] = [0, round(math.degrees(a), 3), 0]
        segments.append(segment)
    return {"name": "LightRing", "children": segments}


def showroom():
    floor = {"name": "Floor", "position": [0, -0.1, 4], "components": [
        {"type": "MeshRenderer", "mesh": {"shape": "box", "size": [26, 0.2, 26]},
         "materials": [{"color": FLOOR + "c8", "gloss": 0.6, "mirror": True}], "isStatic": True, "castShadows": False}]}
    floor_images = {"name": "FloorReflection", "components": [
        {"type": "PlanarReflection", "sources": ["/Showroom/Room"], "tint": [0.8, 0.8, 0.85, 1]}]}
    turntable = {"name": "Turntable", "position": [0, 0, 0], "children": [
        {"name": "Top", "position": [0, 0.08, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "cylinder", "radius": 3.2, "height": 0.16, "segments": 48},
             "materials": [{"color": "#0d0f13b0", "gloss": 0.8, "mirror": True}], "castShadows": False}]},
        {"name": "CarReflection", "position": [0, 0.16, 0], "components": [
            {"type": "PlanarReflection", "sources": ["/Showroom/Turntable/Cars"], "tint": [0.85, 0.85, 0.9, 1]}]},
        {"name": "Cars", "position": [0, 0.16, 0], "rotation": [0, 145, 0]}],
        "components": [{"type": "Rotator", "dir": [0, 1, 0], "speed": 6}]}
    return {"name": "Showroom", "children": [
        floor, floor_images, {"template": "Prefabs/Garage/ShowroomRoom", "name": "Room"}, turntable,
        {"name": "Sun", "rotation": [52, -35, 0],
         "components": [{"type": "Light", "color": "#fff4e0", "intensity": 1.05, "shadows": True}]},
        {"name": "Ambience", "components": [{"type": "RenderSettings", "ambient": "#5a6478", "fog": False}]},
    ]}


def dumped(group):
    """The group's lines as they stand in the scene file."""
    return "\n".join(node_lines(group, 1))


def main():
    text = SCENE.read_text()
    scene = json.loads(text)
    old = next(o for o in scene["objects"] if o.get("name") == "Showroom")
    block = dumped(old)
    if text.count(block) != 1:
        sys.exit("the Showroom group is not laid out as this script writes it")
    SCENE.write_text(text.replace(block, dumped(showroom())))
    ROOM.parent.mkdir(parents=True, exist_ok=True)
    ROOM.write_text(template_text(room()))


if __name__ == "__main__":
    main()
