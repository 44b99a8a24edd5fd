#!/usr/bin/python3
"""Writes the shipped electrode position files eeg_pos_2d.xml and eeg_pos_3d.xml
from MNE-Python's standard 10-05 positions (Debian package python3-mne).

Both files: root element "DOC", one element per electrode named after it,
numbers with a dot.

3-D file ("X", "Y", "Z", element names as MNE spells them, "Fp1"): each
electrode on the built-in head of the 3-D scalp map, placed by the ray cast
that make_scalp_head.py uses for head_1010.xml, in the head's units (about
2 cm a unit) and in the frame from which a 3-D map places an electrode at
(x, y - 2.81, -z) on its head: x to the LEFT ear, y up (the head's origin at
y = 2.81), z to the nose. (The map's own frame has x to the left ear, y up and
z to the back of the head.)

2-D file ("X", "Y", element names upper-cased, "FP1"): the flat head drawing of
the 2-D scalp map, x from -1 (left edge) to 1, y from -1 (top edge, the nose) to
1. Positions are the azimuthal equidistant projection of the 3-D ones around
the vertical axis: the angle from the vertex, 90 degrees giving 0.70, so the
lowest 10-05 positions (mastoids, about 128 degrees) stay inside the head.

Run from the repository root:  /usr/bin/python3 scripts/make_electrode_positions.py
"""
import math
import os
import sys

import mne
import numpy as np

from make_scalp_head import fit_sphere, montage_on_head

# A 3-D map moves the file's positions this far down onto its head.
MAP_Y_SHIFT = 2.81
RADIUS_AT_90_DEG = 0.70
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "formkit", "data")


def write(path, rows, keys):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write('<?xml version="1.0"?>\n<DOC>\n')
        for name, values in rows:
            attrs = " ".join(f'{k}="{v:.4f}"' for k, v in zip(keys, values))
            f.write(f"\t<{name} {attrs} />\n")
        f.write("</DOC>\n")


def main():
    montage = mne.channels.make_standard_montage("standard_1005")
    positions = montage.get_positions()["ch_pos"]
    names = list(positions)
    points = np.array([positions[n] for n in names])
    centre, radius = fit_sphere(points)
    rows2, seen2 = [], set()
    for name, p in zip(names, points):
        d = (p - centre) / radius  # unit sphere, MNE axes: x right, y nose, z up
        n = np.linalg.norm(d)
        theta = math.acos(max(-1.0, min(1.0, d[2] / n)))
        rho = math.hypot(d[0], d[1])
        r = RADIUS_AT_90_DEG * theta / (math.pi / 2)
        x, y = (r * d[0] / rho, -r * d[1] / rho) if rho > 0 else (0.0, 0.0)
        upper = name.upper()
        if upper in seen2:
            sys.exit(f"two electrodes share the upper-case name {upper}")
        seen2.add(upper)
        rows2.append((upper, (x, y)))
    # head.ply's frame (x right, y up, z nose) to the file's: the map's frame
    # negates x and z, and the map's placing (x, y - 2.81, -z) is undone.
    rows3 = [(name, (-x, y + MAP_Y_SHIFT, z)) for name, (x, y, z) in montage_on_head("standard_1005")]
    os.makedirs(OUT, exist_ok=True)
    write(os.path.join(OUT, "eeg_pos_3d.xml"), rows3, ("X", "Y", "Z"))
    write(os.path.join(OUT, "eeg_pos_2d.xml"), rows2, ("X", "Y"))
    print(f"{len(rows3)} electrodes; fitted radius {radius * 100:.2f} cm")


if __name__ == "__main__":
    main()
