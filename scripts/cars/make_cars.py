#!/usr/bin/env python3
"""Writes the six cars' models as glTF files under assets/models/cars/.

Each car is described below by a handful of measures (length, width, wheel places, the
heights of its bonnet, belt line and roof, and a few extras such as a wing or a pickup bed);
the code turns them into meshes:

  NAME_shell.gltf   the painted lower body, lofted along the car with wheel arches cut in
  NAME_cabin.gltf   the painted roof and pillars (and a pickup's bed walls)
  NAME_glass.gltf   the glasshouse
  NAME_trim.gltf    bumpers, sills, grille, mirrors, arch liners, wings: fixed colours
  NAME_lights.gltf  primitive 0 the headlights, primitive 1 the tail lights
  NAME_wheel.gltf   primitive 0 the tyre, primitive 1 the rim (the same on both faces)

and each again as NAME_PART_far.gltf: the same silhouette and primitives (material slots) in a
few hundred triangles for the whole car, drawn for cars seen from afar (coarser sections and
arches, plain wheels: a six-sided tyre round a flat rim).

Models are placed in the car's own space: origin on the ground under the car's centre, +Z to
the front, +X to the right (the templates' objects sit at the origin of the car). Only the
standard library is used; the files are plain text with the buffer embedded.

Usage: scripts/cars/make_cars.py [OUT_DIR]   (default: assets/models/cars)
"""
import base64
import json
import math
import os
import struct
import sys

# --------------------------------------------------------------------------------------
# Mesh building in the game's space (left-handed: +X right, +Y up, +Z front). A front face
# winds so that cross(b - a, c - a) points into the shape.


class Mesh:
    def __init__(self):
        self.positions = []
        self.normals = []
        self.indices = []

    def vertex(self, p, n):
        self.positions.append(tuple(p))
        self.normals.append(normalize(n))
        return len(self.positions) - 1

    def triangle(self, a, b, c):
        # Orient by the vertices' normals, so callers need not think about winding.
        pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
        face = cross(sub(pb, pa), sub(pc, pa))
        n = add(add(self.normals[a], self.normals[b]), self.normals[c])
        if dot(face, n) > 0:
            b, c = c, b
        self.indices += [a, b, c]

    def quad(self, a, b, c, d):
        self.triangle(a, b, c)
        self.triangle(a, c, d)

    def extend(self, other):
        base = len(self.positions)
        self.positions += other.positions
        self.normals += other.normals
        self.indices += [i + base for i in other.indices]

    def triangles(self):
        return len(self.indices) // 3


def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(v):
    length = math.sqrt(dot(v, v))
    return (0.0, 1.0, 0.0) if length < 1e-9 else mul(v, 1.0 / length)


def smooth(mesh):
    """Vertex normals from the faces around each vertex (for lofts, where shape matters)."""
    acc = [(0.0, 0.0, 0.0)] * len(mesh.positions)
    for t in range(0, len(mesh.indices), 3):
        a, b, c = mesh.indices[t:t + 3]
        pa, pb, pc = mesh.positions[a], mesh.positions[b], mesh.positions[c]
        outward = mul(cross(sub(pb, pa), sub(pc, pa)), -1.0)
        for i in (a, b, c):
            acc[i] = add(acc[i], outward)
    mesh.normals = [normalize(n) for n in acc]


def box(center, size, mesh=None, yaw=0.0, pitch=0.0):
    """A box with flat faces, turned by pitch (about X) then yaw (about Y), in degrees."""
    mesh = mesh or Mesh()
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    cp, sp = math.cos(math.radians(pitch)), math.sin(math.radians(pitch))
    cy, sy = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

    def turn(v):
        x, y, z = v
        y, z = y * cp - z * sp, y * sp + z * cp
        x, z = x * cy + z * sy, -x * sy + z * cy
        return (x, y, z)

    for axis in range(3):
        for sign in (-1, 1):
            n = [0, 0, 0]
            n[axis] = sign
            u, v = [(1, 2), (0, 2), (0, 1)][axis]
            corners = []
            for cu, cv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]
                p[axis] = sign * (hx, hy, hz)[axis]
                p[u] = cu * (hx, hy, hz)[u]
                p[v] = cv * (hx, hy, hz)[v]
                corners.append(mesh.vertex(add(center, turn(p)), turn(n)))
            mesh.quad(*corners)
    return mesh


def rounded_section(half_width, bottom, top, radius, tuck, points_per_corner=3):
    """A cross-section in the XY plane: a rounded rectangle, narrower at the bottom by `tuck`,
    as a closed loop of (x, y) points going round from the bottom centre."""
    radius = min(radius, half_width * 0.95, (top - bottom) * 0.48)
    loop = []
    corners = [  # centre of each corner's arc, start angle
        ((half_width - tuck - radius, bottom + radius), -90.0),
        ((half_width - radius, top - radius), 0.0),
        ((-half_width + radius, top - radius), 90.0),
        ((-half_width + tuck + radius, bottom + radius), 180.0),
    ]
    for (cx, cy), start in corners:
        for k in range(points_per_corner + 1):
            a = math.radians(start + 90.0 * k / points_per_corner)
            loop.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return loop


def orient(mesh, first, probe, outward):
    """Smooths the normals of the triangles from index `first` on, and turns them all over if
    the normal at vertex `probe` does not point along `outward`."""
    part = Mesh()
    part.positions, part.indices = mesh.positions, mesh.indices[first:]
    smooth(part)
    if dot(part.normals[probe], outward) < 0:
        tris = mesh.indices[first:]
        mesh.indices[first:] = [v for t in range(0, len(tris), 3) for v in (tris[t], tris[t + 2], tris[t + 1])]
        part.indices = mesh.indices[first:]
        smooth(part)
    used = set(mesh.indices[first:])
    mesh.normals = [part.normals[i] if i in used else n for i, n in enumerate(mesh.normals)]


def loft(sections):
    """Joins cross-sections [(z, loop)] (loops of equal length, going round the same way)
    into a smooth skin; flat caps close both ends."""
    mesh = Mesh()
    count = len(sections[0][1])
    rings = [[mesh.vertex((x, y, z), (0, 1, 0)) for x, y in loop] for z, loop in sections]
    for s in range(len(rings) - 1):
        for k in range(count):
            a, b = rings[s][k], rings[s][(k + 1) % count]
            c, d = rings[s + 1][(k + 1) % count], rings[s + 1][k]
            mesh.indices += [a, b, c, a, c, d]
    # The highest point of the middle section faces up.
    middle = rings[len(rings) // 2]
    orient(mesh, 0, max(middle, key=lambda i: mesh.positions[i][1]), (0, 1, 0))
    for (z, loop), sign in ((sections[0], -1), (sections[-1], 1)):
        cx = sum(x for x, _ in loop) / count
        cy = sum(y for _, y in loop) / count
        centre = mesh.vertex((cx, cy, z), (0, 0, sign))
        ring = [mesh.vertex((x, y, z), (0, 0, sign)) for x, y in loop]
        for k in range(count):
            mesh.triangle(centre, ring[k], ring[(k + 1) % count])
    return mesh


def lathe_x(profile, segments, mesh, probe_step, away=True):
    """Turns a profile [(x, r)] about the X axis; the profile's point `probe_step` faces
    away from the axis (or towards it)."""
    first = len(mesh.indices)
    rings = []
    for x, r in profile:
        ring = []
        for s in range(segments):
            a = 2 * math.pi * s / segments
            ring.append(mesh.vertex((x, r * math.cos(a), r * math.sin(a)), (0, math.cos(a), math.sin(a))))
        rings.append(ring)
    for i in range(len(rings) - 1):
        for s in range(segments):
            a, b = rings[i][s], rings[i][(s + 1) % segments]
            c, d = rings[i + 1][(s + 1) % segments], rings[i + 1][s]
            mesh.indices += [a, b, c, a, c, d]
    orient(mesh, first, rings[probe_step][0], (0, 1 if away else -1, 0))
    return mesh


# --------------------------------------------------------------------------------------
# The cars.

CARS = [
    # name, length, width, wheel radius/width/track half/axle z, sill, shoulder (belt) height,
    # bonnet and boot heights at the ends, glasshouse from the rear base to the windscreen base
    # with its roof span, roof height, extras
    dict(name="hatchback", length=3.7, width=1.72, wheel=(0.32, 0.22, 0.76, 1.225), sill=0.26, belt=0.93,
         nose=0.74, tail=0.9, glass=(-1.78, -1.55, 0.3, 0.9), roof=1.5, extras=[]),
    dict(name="coupe", length=4.3, width=1.84, wheel=(0.34, 0.26, 0.8, 1.35), sill=0.24, belt=0.8,
         nose=0.6, tail=0.76, glass=(-1.65, -1.0, 0.15, 0.75), roof=1.26, extras=["spoiler"]),
    dict(name="sedan", length=4.7, width=1.86, wheel=(0.34, 0.24, 0.8, 1.425), sill=0.27, belt=0.92,
         nose=0.78, tail=0.9, glass=(-1.45, -0.95, 0.55, 1.05), roof=1.44, extras=["grille"]),
    dict(name="pickup", length=5.2, width=1.96, wheel=(0.42, 0.3, 0.85, 1.6), sill=0.5, belt=1.2,
         nose=1.1, tail=1.2, glass=(-0.1, 0.05, 1.15, 1.5), roof=1.86, extras=["bed", "grille"]),
    dict(name="suv", length=4.8, width=2.0, wheel=(0.44, 0.3, 0.86, 1.5), sill=0.5, belt=1.3,
         nose=1.12, tail=1.26, glass=(-2.25, -2.05, 0.55, 1.2), roof=1.98, extras=["rails", "grille"]),
    dict(name="supercar", length=4.6, width=2.04, wheel=(0.35, 0.32, 0.86, 1.375), sill=0.2, belt=0.84,
         nose=0.62, tail=0.86, glass=(-1.0, -0.55, 0.2, 1.05), roof=1.2, extras=["wing", "intake"]),
]

TRIM = (0.07, 0.075, 0.09, 1.0)
CHROME = (0.72, 0.74, 0.78, 1.0)
LINER = (0.03, 0.03, 0.035, 1.0)


def body_bottom(car, z):
    """Underside of the lower body: the sill, raised into an arch over each wheel."""
    radius, _, _, axle = car["wheel"]
    arch = radius + 0.07
    bottom = car["sill"]
    for wz in (-axle, axle):
        d = z - wz
        if abs(d) < arch:
            bottom = max(bottom, radius + math.sqrt(arch * arch - d * d))
    # Where the bonnet is lower than the arch, the arch flattens under it.
    return min(bottom, body_top(car, z) - 0.12)


def body_top(car, z):
    """Top of the lower body along the car: bonnet to belt to boot, with rounded ends."""
    half = car["length"] / 2
    g0, g1, g2, g3 = car["glass"]
    if z >= g3:  # bonnet, rising gently to the windscreen base
        t = (z - g3) / max(half - g3, 1e-3)
        return car["belt"] + (car["nose"] - car["belt"]) * t ** 1.4
    if z <= g0:  # boot or tailgate
        t = (g0 - z) / max(g0 + half, 1e-3)
        return car["belt"] + (car["tail"] - car["belt"]) * t ** 1.6
    return car["belt"]


def section_zs(car, far=False):
    half = car["length"] / 2
    radius, _, _, axle = car["wheel"]
    arch = radius + 0.07
    zs = {round(-half + 0.001, 4), round(half - 0.001, 4)}
    step = car["length"] / 18
    z = -half
    while z < half and not far:
        zs.add(round(z, 4))
        z += step
    arch_steps = 3 if far else 10
    for wz in (-axle, axle):  # dense through the arches so they read round
        for k in range(arch_steps + 1):
            zs.add(round(wz - arch + 2 * arch * k / arch_steps, 4))
    for g in car["glass"]:
        zs.add(round(g, 4))
    # rounded nose and tail: the last few centimetres pull in
    for e in () if far else (0.05, 0.14):
        zs.add(round(half - e, 4))
        zs.add(round(-half + e, 4))
    return sorted(z for z in zs if -half <= z <= half)


def end_pull(car, z):
    """How much the body's sides pull in near the ends, so the nose and tail are rounded."""
    d = car["length"] / 2 - abs(z)
    return 0.0 if d >= 0.3 else (0.3 - d) ** 2 * 1.1


def half_width(car):
    """The body is a little wider than the wheels, so they never show through it from above."""
    _, tyre_width, track, _ = car["wheel"]
    return max(car["width"] / 2, track + tyre_width / 2 + 0.03)


def shell(car, far=False):
    sections = []
    hw = half_width(car)
    for z in section_zs(car, far):
        pull = end_pull(car, z)
        bottom = body_bottom(car, z)
        top = body_top(car, z) - pull * 0.5
        sections.append((z, rounded_section(hw - pull, bottom, top, 0.16, 0.05, 1 if far else 3)))
    return loft(sections)


def glass_height(car, z):
    g0, g1, g2, g3 = car["glass"]
    belt, roof = car["belt"], car["roof"]
    if z <= g1:
        return belt + (roof - belt) * max(0.0, (z - g0) / max(g1 - g0, 1e-3))
    if z >= g2:
        return belt + (roof - belt) * max(0.0, (g3 - z) / max(g3 - g2, 1e-3))
    return roof


def glasshouse_sections(car, grow=0.0, far=False):
    g0, g1, g2, g3 = car["glass"]
    hw = car["width"] / 2 - 0.06
    span = g2 - g1
    if far:
        zs = [g0, g1, g1 + span * 0.5, g2, g3]
    else:
        zs = [g0, g0 + (g1 - g0) * 0.5, g1]
        zs += [g1 + span * k / 4 for k in range(1, 4)]
        zs += [g2, g2 + (g3 - g2) * 0.5, g3]
    sections = []
    for z in zs:
        top = max(glass_height(car, z), car["belt"] + 0.04) + grow
        bottom = car["belt"] - 0.06
        height = top - bottom
        roof_hw = hw - 0.16 - height * 0.12
        # A trapezoid with rounded top corners: the sides lean in (tumblehome).
        loop = rounded_section(hw + grow, bottom, top, 0.1, 0.0, 2 if far else 3)
        loop = [(x * (1.0 - (y - bottom) / max(height, 1e-3) * (1.0 - roof_hw / hw)), y) for x, y in loop]
        sections.append((z + (grow if z == zs[-1] else -grow if z == zs[0] else 0.0), loop))
    return sections


def glasshouse(car, far=False):
    return loft(glasshouse_sections(car, far=far))


def cabin(car, far=False):
    """Painted roof skin over the flat part of the glasshouse, and the pillars."""
    g0, g1, g2, g3 = car["glass"]
    mesh = Mesh()
    sections = []
    hw = car["width"] / 2 - 0.06
    bottom = car["belt"] - 0.06
    height = car["roof"] - bottom
    roof_hw = hw - 0.16 - height * 0.12 + 0.015
    thickness = 0.05
    for z in (g1 - 0.04, g1 + (g2 - g1) * 0.5, g2 + 0.04):
        loop = rounded_section(roof_hw, car["roof"] - thickness, car["roof"] + 0.018, 0.04, 0.0, 1 if far else 3)
        sections.append((z, loop))
    mesh.extend(loft(sections))
    # Pillars: A at the windscreen, C at the rear screen, B in between, on both sides.
    belt = car["belt"]
    for side in (-1, 1):
        x_belt = side * (hw + 0.004)
        x_roof = side * (roof_hw + 0.004)
        for za, zb in ((g3, g2), (g0, g1)):
            bottom_point = (x_belt, belt, za)
            top_point = (x_roof, car["roof"] - 0.02, zb)
            mid = mul(add(bottom_point, top_point), 0.5)
            d = sub(top_point, bottom_point)
            length = math.sqrt(dot(d, d))
            # Pitch then yaw turn the box's length (+Z) onto the pillar's line.
            pitch = -math.degrees(math.asin(d[1] / length))
            yaw = math.degrees(math.atan2(d[0], d[2]))
            box(mid, (0.05, 0.08, length - 0.03), mesh, pitch=pitch, yaw=yaw)
        if g2 - g1 > 0.6:
            zb = g1 + (g2 - g1) * 0.45
            box((side * (hw + roof_hw) / 2 + side * 0.004, (belt + car["roof"]) / 2, zb),
                (abs(hw - roof_hw) + 0.05, car["roof"] - belt, 0.09), mesh)
    return mesh


def trim(car, far=False):
    mesh = Mesh()
    half = car["length"] / 2
    hw = car["width"] / 2
    radius, tyre_width, track, axle = car["wheel"]
    # Bumpers: low bands across both ends, a touch proud of the body.
    for sign in (-1, 1):
        box((0, car["sill"] + 0.11, sign * (half - 0.06)), (car["width"] - 0.18, 0.16, 0.16), mesh)
    # Sills between the arches.
    for side in (-1, 1):
        box((side * (hw - 0.07), car["sill"] + 0.03, 0), (0.06, 0.08, 2 * axle - 2 * radius - 0.2), mesh)
    # Arch liners: dark half-rings just inside each arch, so the wheel sits in shadow.
    arch = radius + 0.07
    for side in (-1, 1):
        for wz in (-axle, axle):
            segments = 1 if far else 8
            for k in range(segments):
                a0 = math.pi * k / segments
                a1 = math.pi * (k + 1) / segments
                am = (a0 + a1) / 2
                cz, cy = wz + math.cos(am) * (arch - 0.02), radius + math.sin(am) * (arch - 0.02)
                # Under a low bonnet the arch flattens (see body_bottom): so does its liner.
                cy = min(cy, body_top(car, cz) - 0.14)
                chord = 2 * arch * math.sin((a1 - a0) / 2) + 0.01
                box((side * track, cy, cz), (tyre_width + 0.04, 0.04, chord), mesh,
                    pitch=-math.degrees(am) + 90.0)
    # Mirrors at the base of the windscreen.
    g3 = car["glass"][3]
    for side in (-1, 1):
        box((side * (hw + 0.06), car["belt"] + 0.1, g3 - 0.12), (0.16, 0.1, 0.08), mesh)
    # Under-tray: closes the view under the body between the arches.
    box((0, car["sill"] + 0.02, 0), (car["width"] - 0.3, 0.04, car["length"] - 0.6), mesh)
    if "grille" in car["extras"]:
        box((0, car["nose"] - 0.2, half - 0.01), (car["width"] * 0.45, 0.16, 0.04), mesh)
    if "intake" in car["extras"]:
        box((0, car["sill"] + 0.24, half - 0.02), (car["width"] * 0.6, 0.1, 0.04), mesh)
    if "spoiler" in car["extras"]:
        box((0, car["tail"] + 0.03, -half + 0.18), (car["width"] - 0.3, 0.04, 0.26), mesh)
    if "wing" in car["extras"]:
        box((0, car["tail"] + 0.3, -half + 0.3), (car["width"] - 0.1, 0.05, 0.38), mesh, pitch=-6)
        for side in (-1, 1):
            box((side * (hw - 0.35), car["tail"] + 0.14, -half + 0.3), (0.05, 0.3, 0.24), mesh)
    if "rails" in car["extras"]:
        g0, g1, g2, _ = car["glass"]
        for side in (-1, 1):
            box((side * (hw - 0.36), car["roof"] + 0.06, (g1 + g2) / 2), (0.05, 0.05, g2 - g1), mesh)
    return mesh


def lights(car):
    head, tail = Mesh(), Mesh()
    half = car["length"] / 2
    hw = car["width"] / 2
    for side in (-1, 1):
        pull = end_pull(car, half - 0.02)
        x = side * (hw - pull - 0.3)
        box((x, car["nose"] - 0.1, half - 0.01), (0.36, 0.1, 0.06), head)
        pull = end_pull(car, -half + 0.02)
        box((side * (hw - pull - 0.28), car["tail"] - 0.1, -half + 0.01), (0.34, 0.09, 0.06), tail)
    return head, tail


def wheel(car, far=False):
    radius, width, _, _ = car["wheel"]
    tyre = Mesh()
    w = width / 2
    rim_r = radius * 0.64
    if far:
        # Tread and sidewalls round a flat rim; the rim's square reaches past the tyre's opening
        # into the rubber, so nothing shows through.
        lathe_x([(-w, rim_r), (-w, radius), (w, radius), (w, rim_r)], 6, tyre, 1)
        rim = box((0, 0, 0), (2 * w - 0.03, 2 * rim_r, 2 * rim_r))
        return tyre, rim
    profile = [(-w + 0.01, rim_r), (-w, rim_r + 0.02), (-w, radius - 0.05), (-w + 0.02, radius - 0.01),
               (-w + 0.06, radius), (w - 0.06, radius), (w - 0.02, radius - 0.01), (w, radius - 0.05),
               (w, rim_r + 0.02), (w - 0.01, rim_r)]
    lathe_x(profile, 20, tyre, 5)
    rim = Mesh()
    # The rim's barrel and a dished face on each side with five spokes.
    # The barrel is seen from outside the axis only through the tyre's opening: face it inwards
    # (towards the axis) so the dish reads from either side.
    lathe_x([(-w + 0.02, rim_r), (w - 0.02, rim_r)], 20, rim, 0, away=False)
    for side in (-1, 1):
        x = side * (w - 0.025)
        box((x, 0, 0), (0.03, rim_r * 0.35, rim_r * 0.35), rim)
        for k in range(5):
            a = 2 * math.pi * k / 5
            centre = (x, math.cos(a) * rim_r * 0.5, math.sin(a) * rim_r * 0.5)
            box(centre, (0.025, rim_r * 0.95, 0.07), rim, pitch=math.degrees(a))
    return tyre, rim


# --------------------------------------------------------------------------------------
# glTF output. glTF is right-handed with its right side on -X: mirroring X takes our space
# into it; the mirror and the change of handedness cancel, so triangles keep their order.


def write_gltf(path, parts):
    """parts: [(mesh, rgba)] -> one node, one mesh, a primitive and a material per part."""
    blob = bytearray()
    accessors, views, primitives, materials = [], [], [], []
    for mesh, colour in parts:
        positions = [(-x, y, z) for x, y, z in mesh.positions]
        normals = [(-x, y, z) for x, y, z in mesh.normals]
        start = len(blob)
        for p in positions:
            blob += struct.pack("<3f", *p)
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(blob) - start, "target": 34962})
        lo = [min(p[i] for p in positions) for i in range(3)]
        hi = [max(p[i] for p in positions) for i in range(3)]
        accessors.append({"bufferView": len(views) - 1, "componentType": 5126, "count": len(positions),
                          "type": "VEC3", "min": lo, "max": hi})
        start = len(blob)
        for n in normals:
            blob += struct.pack("<3f", *n)
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(blob) - start, "target": 34962})
        accessors.append({"bufferView": len(views) - 1, "componentType": 5126, "count": len(normals), "type": "VEC3"})
        start = len(blob)
        wide = len(positions) > 65535
        for i in mesh.indices:
            blob += struct.pack("<I" if wide else "<H", i)
        while len(blob) % 4:
            blob += b"\0"
        views.append({"buffer": 0, "byteOffset": start, "byteLength": len(mesh.indices) * (4 if wide else 2),
                      "target": 34963})
        accessors.append({"bufferView": len(views) - 1, "componentType": 5125 if wide else 5123,
                          "count": len(mesh.indices), "type": "SCALAR"})
        materials.append({"pbrMetallicRoughness": {"baseColorFactor": [round(c, 4) for c in colour]}})
        primitives.append({"attributes": {"POSITION": len(accessors) - 3, "NORMAL": len(accessors) - 2},
                           "indices": len(accessors) - 1, "material": len(materials) - 1})
    doc = {
        "asset": {"version": "2.0", "generator": "scripts/cars/make_cars.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0, "name": os.path.splitext(os.path.basename(path))[0]}],
        "meshes": [{"primitives": primitives}],
        "materials": materials,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
    }
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")


def round_mesh(mesh):
    mesh.positions = [tuple(round(c, 4) for c in p) for p in mesh.positions]
    mesh.normals = [tuple(round(c, 4) for c in n) for n in mesh.normals]
    return mesh


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "models", "cars")
    os.makedirs(out, exist_ok=True)
    white = (1.0, 1.0, 1.0, 1.0)
    for car in CARS:
        name = car["name"]
        for far, suffix, budget in ((False, "", 5000), (True, "_far", 1000)):
            head, tail = lights(car)
            tyre, rim = wheel(car, far)
            files = {
                "shell": [(shell(car, far), white)],
                "cabin": [(cabin(car, far), white)],
                "glass": [(glasshouse(car, far), white)],
                "trim": [(trim(car, far), TRIM)],
                "lights": [(head, white), (tail, white)],
                "wheel": [(tyre, white), (rim, CHROME)],
            }
            total = 0
            for part, meshes in files.items():
                for mesh, _ in meshes:
                    round_mesh(mesh)
                count = sum(m.triangles() for m, _ in meshes)
                total += count * (4 if part == "wheel" else 1)
                write_gltf(os.path.join(out, "%s_%s%s.gltf" % (name, part, suffix)), meshes)
            print("%-13s %5d triangles (four wheels counted)" % (name + suffix, total))
            if total > budget:
                sys.exit("%s%s has more than %d triangles" % (name, suffix, budget))


if __name__ == "__main__":
    main()
