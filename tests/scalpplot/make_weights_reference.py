#!/usr/bin/python3
"""Writes weights_reference.txt beside this script: nearest-electrode weights
of the 2-D scalp map computed with scipy's cKDTree, for the weight test.

Maps: 64 electrodes of MNE's biosemi64 montage and the first 64 of its
standard_1020 montage, placed on the flat head drawing by the azimuthal
equidistant projection around the vertical axis (90 degrees from the vertex at
0.70, nose up), a 512 x 512 picture with the drawn head mask (size 512,
B 1.15, SlimX 0.9). Picture position of an electrode: (int((x + 1) * 256),
int((y + 1) * 256)). For every map, algorithm (p = 1, 2, 3) and nearest count
k, a fixed sample of head pixels gets cKDTree.query(k) and the weights
1 / (1e-5 + d^p) normalised to a sum of 1. Pixels whose k-th and (k+1)-th
distances tie are left out (the order of equal distances is free).

Run (Debian's python3 with python3-mne and python3-scipy):
  /usr/bin/python3 tests/scalpplot/make_weights_reference.py
"""
import math
import os

import mne
import numpy as np
from scipy.spatial import cKDTree

W = H = 512
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "weights_reference.txt")


def fit_sphere(points):
    a = np.c_[2.0 * points, np.ones(len(points))]
    b = (points**2).sum(axis=1)
    c = np.linalg.lstsq(a, b, rcond=None)[0]
    return c[:3]


def flat_positions(kind, count):
    montage = mne.channels.make_standard_montage(kind)
    pos = montage.get_positions()["ch_pos"]
    names = list(pos)[:count]
    pts = np.array([pos[n] for n in names])
    centre = fit_sphere(pts)
    out = []
    for name, p in zip(names, pts):
        v = p - centre
        v /= np.linalg.norm(v)
        theta = math.acos(max(-1.0, min(1.0, v[2])))  # from the vertex
        phi = math.atan2(v[1], v[0])
        r = theta / (math.pi / 2) * 0.70
        out.append((name, r * math.cos(phi), -r * math.sin(phi)))  # y = -1 at the top (nose)
    return out


def head_mask():
    a = int(0.9 * W / 2.0)
    cx = W // 2
    h_top = int(H * 1.15 / 2.0)
    c_bottom = int(H * (2.0 - 1.15) / 2.0) + h_top
    h_bottom = H - h_top
    mask = np.zeros((W, H), dtype=bool)
    for x in range((W + 1) // 2):
        for y in range(H):
            if y < h_top:
                inside = ((x - cx) / a) ** 2 + ((y - h_top) / h_top) ** 2 <= 1
                row = y
            else:
                inside = ((x - cx) / a) ** 2 + ((y - c_bottom) / h_bottom) ** 2 <= 1
                row = H + h_top - 1 - y
            mask[x, row] = inside
            mask[W - 1 - x, row] = inside
    return mask


def main():
    mask = head_mask()
    head = np.argwhere(mask)  # (x, y), x outer
    rng = np.random.default_rng(19)
    sample = head[rng.choice(len(head), 50, replace=False)]
    lines = []
    for kind in ("biosemi64", "standard_1020"):
        elec = flat_positions(kind, 64)
        lines.append("map %s %d" % (kind, len(elec)))
        for name, x, y in elec:
            lines.append("e %s %.17g %.17g" % (name, x, y))
        pix = np.array([(int((x + 1.0) * W / 2.0), int((y + 1.0) * H / 2.0)) for _, x, y in elec], dtype=float)
        tree = cKDTree(pix)
        for algo, power in ((0, 1), (1, 2), (2, 3)):
            for k in (4, 8):
                d, idx = tree.query(sample.astype(float), k + 1)
                for (px, py), dd, ii in zip(sample, d, idx):
                    if abs(dd[k - 1] - dd[k]) < 1e-9:
                        continue
                    w = 1.0 / (1e-5 + dd[:k] ** power)
                    w /= w.sum()
                    pairs = " ".join("%d %.17g" % (i, wi) for i, wi in zip(ii[:k], w))
                    lines.append("w %d %d %d %d %s" % (algo, k, px, py, pairs))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
