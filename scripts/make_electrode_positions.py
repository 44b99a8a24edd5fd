#!/usr/bin/python3
"""Writes the shipped electrode position files eeg_pos_2d.xml and eeg_pos_3d.xml
from MNE-Python's standard 10-05 positions (Debian package python3-mne).

Both files: root element "DOC", one element per electrode named after it,
numbers with a dot.

3-D file ("X", "Y", "Z", element names as MNE spells them, "Fp1"): centimetres,
origin at the centre of the sphere that best fits the 10-05 positions, x to the
right ear, y up (to the vertex), z to the nose; the sphere is scaled to a radius
of 8.91 cm, the scalp radius of the built-in head mesh. A 3-D map places an
electrode at (x, y - 2.81, -z) on that mesh.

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

SCALP_RADIUS_CM = 8.91
RADIUS_AT_90_DEG = 0.70
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "formkit", "data")


def fit_sphere(points):
    a = np.c_[2.0 * points, np.ones(len(points))]
    b = (points**2).sum(axis=1)
    c = np.linalg.lstsq(a, b, rcond=None)[0]
    centre = c[:3]
    return centre, math.sqrt(c[3] + centre @ centre)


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
    rows3, rows2, seen2 = [], [], set()
    for name, p in zip(names, points):
        d = (p - centre) / radius  # unit sphere, MNE axes: x right, y nose, z up
        rows3.append((name, (d[0] * SCALP_RADIUS_CM, d[2] * SCALP_RADIUS_CM, d[1] * SCALP_RADIUS_CM)))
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
    os.makedirs(OUT, exist_ok=True)
    write(os.path.join(OUT, "eeg_pos_3d.xml"), rows3, ("X", "Y", "Z"))
    write(os.path.join(OUT, "eeg_pos_2d.xml"), rows2, ("X", "Y"))
    print(f"{len(rows3)} electrodes; fitted radius {radius * 100:.2f} cm")


if __name__ == "__main__":
    main()
