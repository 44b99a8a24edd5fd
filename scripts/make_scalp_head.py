#!/usr/bin/python3
"""Writes the built-in head of the 3-D scalp map and the 10-10 electrode
positions on it, and the two head-mask bitmaps of the 2-D map.

Head (src/scalpplot/data/head.ply, text PLY): a closed surface made here from a
few formulas, no outside mesh: an egg-shaped skull and face (an ellipsoid
about the point (0, 0.8, 0), longer at the back, the jaw narrower), a nose and
two ears as smooth bumps. Frame of the file: x to the right ear, y up, z to the
nose; about 2 cm a unit, the vertex at y = 6.1 and the chin at y = -4.5. The
library lists it triangle by triangle (4,512 triangles, 13,536 vertices) and
turns it into the frame of the 3-D map by negating x and z (x to the left ear,
z to the back of the head), where the scalp is the part with y >= -0.5 and
(y > 1.2 or z > 1.65).

Electrodes (src/scalpplot/data/head_1010.xml): the 10-10 names of MNE's
standard_1020 montage (Debian package python3-mne), each placed where the ray
from (0, 1.4, 0) in its direction (from the centre of the sphere that best fits
the montage) meets the head; written in the frame of the 3-D map (x and z
negated), root "DOC", one element per electrode with "X", "Y", "Z".

Masks (src/scalpplot/data/mask.bmp, mask200.bmp): the head drawn by the 2-D
map's rule with B 1.15 and SlimX 0.9 at 512 and 200 pixels, black head on
white, 1-bit bitmaps.

Run from the repository root:  /usr/bin/python3 scripts/make_scalp_head.py
"""
import math
import os
import struct

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "scalpplot", "data")
CENTRE = np.array([0.0, 0.8, 0.0])
RINGS = 48  # latitude steps from the vertex to the chin
SEGMENTS = 48


def bump(p, centre, sigma, height):
    d = (p - centre) / sigma
    return height * math.exp(-0.5 * float(d @ d))


def radius(d):
    """Distance from CENTRE to the surface in the unit direction d."""
    dx, dy, dz = d
    ax = 3.5 if dy >= 0 else 3.5 * (1.0 - 0.2 * dy * dy)  # the jaw is narrower
    ay = 5.3
    az = 4.0 if dz >= 0 else 4.4  # the back of the head is longer
    r = 1.0 / math.sqrt((dx / ax) ** 2 + (dy / ay) ** 2 + (dz / az) ** 2)
    p = CENTRE + r * d
    extra = 0.0
    if dz > 0:  # nose: highest towards its tip
        extra += bump(p, np.array([0.0, -0.1, 4.0]), np.array([0.4, 0.7, 1.0]), 1.0)
    for side in (-1.0, 1.0):  # ears, a little behind the middle
        if side * dx > 0:
            extra += bump(p, np.array([side * 3.3, 0.3, -0.4]), np.array([1.0, 0.75, 0.5]), 0.7)
    return r + extra


def direction(theta, phi):
    return np.array([math.sin(theta) * math.sin(phi), math.cos(theta), math.sin(theta) * math.cos(phi)])


def surface():
    verts = [CENTRE + radius(np.array([0.0, 1.0, 0.0])) * np.array([0.0, 1.0, 0.0])]
    for i in range(1, RINGS):
        theta = math.pi * i / RINGS
        for j in range(SEGMENTS):
            d = direction(theta, 2.0 * math.pi * j / SEGMENTS)
            verts.append(CENTRE + radius(d) * d)
    verts.append(CENTRE + radius(np.array([0.0, -1.0, 0.0])) * np.array([0.0, -1.0, 0.0]))
    bottom = len(verts) - 1

    def ring(i, j):
        return 1 + (i - 1) * SEGMENTS + j % SEGMENTS

    faces = []
    for j in range(SEGMENTS):  # written counter-clockwise seen from outside
        faces.append((0, ring(1, j + 1), ring(1, j)))
    for i in range(1, RINGS - 1):
        for j in range(SEGMENTS):
            a, b, c, d = ring(i, j), ring(i, j + 1), ring(i + 1, j), ring(i + 1, j + 1)
            faces.append((a, b, d))
            faces.append((a, d, c))
    for j in range(SEGMENTS):
        faces.append((bottom, ring(RINGS - 1, j), ring(RINGS - 1, j + 1)))
    return np.array(verts), faces


def inside(p):
    v = p - CENTRE
    n = np.linalg.norm(v)
    return n < 1e-9 or n < radius(v / n)


def on_head(d, origin=np.array([0.0, 1.4, 0.0])):
    t0, t1 = 0.0, 0.05
    while inside(origin + t1 * d):
        t0, t1 = t1, t1 + 0.05
    for _ in range(50):
        tm = 0.5 * (t0 + t1)
        if inside(origin + tm * d):
            t0 = tm
        else:
            t1 = tm
    return origin + t0 * d


def fit_sphere(points):
    """Centre and radius of the sphere that best fits the points."""
    a = np.c_[2.0 * points, np.ones(len(points))]
    b = (points**2).sum(axis=1)
    c = np.linalg.lstsq(a, b, rcond=None)[0]
    centre = c[:3]
    return centre, math.sqrt(c[3] + centre @ centre)


def montage_on_head(montage):
    """The electrodes of one of MNE's standard montages placed on the head:
    (name, position) pairs in the frame of head.ply, each where the ray from
    (0, 1.4, 0) in the electrode's direction from the centre of the sphere that
    best fits the montage meets the surface."""
    import mne

    pos = mne.channels.make_standard_montage(montage).get_positions()["ch_pos"]
    names = list(pos)
    pts = np.array([pos[n] for n in names])
    centre, _ = fit_sphere(pts)
    placed = []
    for name, p in zip(names, pts):
        v = p - centre
        d = np.array([v[0], v[2], v[1]])  # MNE: x right, y nose, z up
        d /= np.linalg.norm(d)
        placed.append((name, on_head(d)))
    return placed


def write_head():
    verts, faces = surface()
    with open(os.path.join(OUT, "head.ply"), "w") as f:
        f.write("ply\nformat ascii 1.0\ncomment built-in head of the 3-D scalp map (make_scalp_head.py)\n")
        f.write("element vertex %d\nproperty float x\nproperty float y\nproperty float z\n" % len(verts))
        f.write("element face %d\nproperty list uchar int vertex_indices\nend_header\n" % len(faces))
        for v in verts:
            f.write("%.4f %.4f %.4f\n" % tuple(v))
        for a, b, c in faces:
            f.write("3 %d %d %d\n" % (a, c, b))
    return verts, faces


def write_electrodes():
    lines = ['<?xml version="1.0"?>', "<DOC>"]
    for name, (x, y, z) in montage_on_head("standard_1020"):
        lines.append('\t<%s X="%.4f" Y="%.4f" Z="%.4f" />' % (name, -x, y, -z))
    lines.append("</DOC>")
    with open(os.path.join(OUT, "head_1010.xml"), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_mask(size, name):
    w = h = size
    a = int(0.9 * w / 2.0)
    cx = w // 2
    h_top = int(h * 1.15 / 2.0)
    c_bottom = int(h * (2.0 - 1.15) / 2.0) + h_top
    h_bottom = h - h_top
    mask = np.zeros((h, w), dtype=bool)
    for x in range((w + 1) // 2):
        for y in range(h):
            if y < h_top:
                ok, row = ((x - cx) / a) ** 2 + ((y - h_top) / h_top) ** 2 <= 1, y
            else:
                ok, row = ((x - cx) / a) ** 2 + ((y - c_bottom) / h_bottom) ** 2 <= 1, h + h_top - 1 - y
            mask[row, x] = ok
            mask[row, w - 1 - x] = ok
    stride = ((w + 31) // 32) * 4
    pixels = bytearray()
    for row in range(h - 1, -1, -1):  # bottom-up rows
        bits = np.packbits(~mask[row]).tobytes()  # 1 = white (palette entry 1)
        pixels += bits + b"\0" * (stride - len(bits))
    offset = 14 + 40 + 8
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header + info + palette + bytes(pixels))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_head()
    write_electrodes()
    write_mask(512, "mask.bmp")
    write_mask(200, "mask200.bmp")
