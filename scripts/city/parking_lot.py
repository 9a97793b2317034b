#!/usr/bin/env python3
"""Lays out the city's surface parking lot, the "ParkingLot" group of assets/scenes/City.json, on
the plot by the north street and the east avenue (the corner of block 33): an asphalt lot with a
driveway from the street, two rows of painted bays across an aisle, a disabled bay by the pay
machine, arrows, a parking sign, kerbs round it, two lamps and a few parked cars of the game's
own models. Every part is a placed Prefabs/City template (unit shapes scaled into place), static.

Rewrites only the ParkingLot group's lines (adding the group after "Parked" the first time);
running it again leaves the file unchanged. scripts/city/streets.py reads the driveway and cuts
the pavement's kerb for it: run it after this one when the lot moves.
Usage: scripts/city/parking_lot.py
"""
import json

from streets import SCENE, place

LOT = (84.0, 104.0, 112.0, 123.0)  # x0, z0, x1, z1 of the asphalt
DRIVEWAY = (95.0, 97.0, 103.0, 104.0)  # from the road's edge to the lot
PAINT_Y = 0.034  # over the asphalt (0.028), which lies over the lawn (0.018)
LINE = 0.12
BAY_DEPTH = 5.0


def surface(name, x0, z0, x1, z1):
    return place("LotSurface", name, [(x0 + x1) / 2, 0.028, (z0 + z1) / 2], scale=[x1 - x0, 1, z1 - z0])


def bay_lines(prefix, xs, z0):
    """Separators between perpendicular bays whose front lies at z0 (bays run z0..z0 + depth)."""
    return [place("RoadMark", f"{prefix}{i}", [x, PAINT_Y, z0 + BAY_DEPTH / 2], scale=[LINE, 1, BAY_DEPTH - 0.4])
            for i, x in enumerate(xs)]


def lot():
    x0, z0, x1, z1 = LOT
    row1 = z0            # bays z0..z0 + 5, either side of the driveway
    row2 = z0 + 12.0     # bays beyond a 7 m aisle
    row2_xs = [85.5 + 2.5 * k for k in range(11)]
    lines = [surface("Surface", *LOT), surface("Driveway", *DRIVEWAY)]
    lines += bay_lines("Row1Line", [84.5, 87.0, 89.5, 92.0, 94.5, 103.5, 107.0, 109.5, 111.9], row1)
    lines += bay_lines("Row2Line", row2_xs, row2)
    lines.append(place("RoadMark", "Row2End", [(row2_xs[0] + row2_xs[-1]) / 2, PAINT_Y, row2 + BAY_DEPTH - 0.1],
                       scale=[row2_xs[-1] - row2_xs[0], 1, LINE]))
    # The wide bay by the pay machine is for disabled drivers: its symbol reads from the aisle.
    lines.append(place("DisabledBay", "DisabledBay", [105.25, PAINT_Y, row1 + 2.6], 180, [1.3, 1, 1.3]))
    lines += [place("LotArrow", "ArrowIn", [101, PAINT_Y, 100.6]),
              place("LotArrow", "ArrowOut", [97, PAINT_Y, 100.6], 180),
              place("LotArrow", "AisleWest", [91, PAINT_Y, row1 + 8.5], -90),
              place("LotArrow", "AisleEast", [106, PAINT_Y, row1 + 8.5], 90)]
    # Kerbs round the asphalt, open at the driveway.
    kerb_y, inset = 0.075, 0.15
    lines += [place("Kerb", "KerbBack", [(x0 + x1) / 2, kerb_y, z1 - inset], scale=[x1 - x0, 1, 1]),
              place("Kerb", "KerbWest", [x0 + inset, kerb_y, (z0 + z1) / 2], 90, [z1 - z0, 1, 1]),
              place("Kerb", "KerbEast", [x1 - inset, kerb_y, (z0 + z1) / 2], 90, [z1 - z0, 1, 1]),
              place("Kerb", "KerbFrontWest", [(x0 + DRIVEWAY[0]) / 2, kerb_y, z0 + inset], scale=[DRIVEWAY[0] - x0, 1, 1]),
              place("Kerb", "KerbFrontEast", [(DRIVEWAY[2] + x1) / 2, kerb_y, z0 + inset], scale=[x1 - DRIVEWAY[2], 1, 1])]
    lines += [place("PayMachine", "PayMachine", [104.6, 0, 102.9], 90),
              place("SignParking", "Sign", [94.2, 0, 102.6], 180),
              place("Lamp", "Lamp0", [85, 0, 123.8]), place("Lamp", "Lamp1", [111, 0, 123.8])]
    # Parked cars, nose in, leaving bays free (the disabled one too). Three models only: each
    # model seen costs its own draw calls, each more car of it none.
    cars = [("ParkedSedan", "Sedan0", 0), ("ParkedHatchback", "Hatchback0", 2), ("ParkedSUV", "SUV0", 3),
            ("ParkedSedan", "Sedan1", 6), ("ParkedSUV", "SUV1", 8)]
    for template, name, k in cars:
        lines.append(place(template, name, [row2_xs[k] + 1.25, 0, row2 + BAY_DEPTH / 2]))
    lines.append(place("ParkedHatchback", "Hatchback1", [90.75, 0, row1 + BAY_DEPTH / 2], 180))
    return lines


def main():
    text = SCENE.read_text()
    lines = text.split("\n")
    group = [' {"name": "ParkingLot", "children": ['] + ["   " + l + "," for l in lot()]
    group[-1] = group[-1].rstrip(",")
    group.append("  ]},")
    if any(l.startswith(' {"name": "ParkingLot",') for l in lines):
        start = next(i for i, l in enumerate(lines) if l.startswith(' {"name": "ParkingLot",'))
        end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(" {"))
    else:
        parked = next(i for i, l in enumerate(lines) if l.startswith(' {"name": "Parked",'))
        start = end = next(i for i in range(parked + 1, len(lines)) if lines[i].startswith(" {"))
    lines[start:end] = group
    result = "\n".join(lines)
    json.loads(result)
    SCENE.write_text(result)


if __name__ == "__main__":
    main()
