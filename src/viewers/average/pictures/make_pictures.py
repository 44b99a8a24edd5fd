#!/usr/bin/python3
"""Draws the pictures of the ERP measure-macro editor, one a kind of measure:
an evoked response over its time axis with what the measure takes of it
marked in red. Writes 8-bit BMP files into the current folder.

Usage: /usr/bin/python3 make_pictures.py
"""
import struct

import numpy as np

W, H = 160, 100
BASE, ZERO = 62, 22  # the baseline's row, the trigger's column
T1, T2 = 70, 122  # the two time points' columns
WHITE, GREY, BLUE, RED, PINK, BLACK = range(6)
PALETTE = [(255, 255, 255), (160, 160, 160), (0, 0, 200), (220, 0, 0), (255, 200, 200), (0, 0, 0)]


def wave(x):
    t = (x - ZERO) / (W - 10 - ZERO)
    return BASE - 38 * np.exp(-((t - 0.42) / 0.14) ** 2) + 16 * np.exp(-((t - 0.14) / 0.07) ** 2) \
        - 14 * np.exp(-((t - 0.85) / 0.12) ** 2)


def line(img, x0, y0, x1, y1, c, width=1, dash=0):
    n = int(3 * max(abs(x1 - x0), abs(y1 - y0))) + 2
    for i in range(n):
        if dash and (i // (3 * dash)) % 2:
            continue
        x = round(x0 + (x1 - x0) * i / (n - 1))
        y = round(y0 + (y1 - y0) * i / (n - 1))
        for dy in range(width):
            for dx in range(width):
                img[min(max(y + dy - width // 2, 0), H - 1), min(max(x + dx - width // 2, 0), W - 1)] = c


def arrow(img, x0, y0, x1, y1, c):
    line(img, x0, y0, x1, y1, c, 2)
    for (xa, ya, xb, yb) in ((x0, y0, x1, y1), (x1, y1, x0, y0)):
        dx, dy = xb - xa, yb - ya
        length = max(np.hypot(dx, dy), 1)
        ux, uy = dx / length, dy / length
        for side in (-1, 1):
            line(img, xb, yb, xb - 6 * ux + side * 4 * uy, yb - 6 * uy - side * 4 * ux, c, 2)


def dot(img, x, y, c):
    for dy in range(-3, 4):
        for dx in range(-3, 4):
            if dx * dx + dy * dy <= 9:
                img[int(round(y)) + dy, int(round(x)) + dx] = c


def picture(kind):
    img = np.full((H, W), WHITE, dtype=np.uint8)
    xs = np.arange(ZERO - 12, W - 8)
    if kind == "Area":
        for x in range(T1, T2 + 1):
            y = int(round(wave(x)))
            lo, hi = sorted((y, BASE))
            img[lo:hi + 1, x] = PINK
    line(img, 4, BASE, W - 4, BASE, GREY)
    line(img, ZERO, 8, ZERO, H - 8, GREY)
    for x0, x1 in zip(xs[:-1], xs[1:]):
        line(img, x0, wave(x0), x1, wave(x1), BLUE, 2)
    y1, y2 = wave(T1), wave(T2)
    if kind == "Amplitude":
        line(img, T1, 8, T1, H - 8, GREY, 1, 3)
        arrow(img, T1 + 8, BASE, T1 + 8, y1, RED)
        dot(img, T1, y1, RED)
    elif kind == "Latency":
        line(img, T1, 8, T1, H - 8, GREY, 1, 3)
        arrow(img, ZERO, BASE + 14, T1, BASE + 14, RED)
        dot(img, T1, y1, RED)
    elif kind == "AmplDiff":
        line(img, T1, y1, T2 + 10, y1, GREY, 1, 3)
        line(img, T2, y2, T2 + 10, y2, GREY, 1, 3)
        arrow(img, T2 + 10, y1, T2 + 10, y2, RED)
        dot(img, T1, y1, RED)
        dot(img, T2, y2, RED)
    elif kind == "LatDiff":
        for x in (T1, T2):
            line(img, x, 8, x, H - 8, GREY, 1, 3)
        arrow(img, T1, BASE + 14, T2, BASE + 14, RED)
        dot(img, T1, y1, RED)
        dot(img, T2, y2, RED)
    elif kind == "Area":
        for x in (T1, T2):
            line(img, x, 8, x, H - 8, GREY, 1, 3)
    elif kind == "Mean":
        for x in (T1, T2):
            line(img, x, 8, x, H - 8, GREY, 1, 3)
        mean = float(np.mean([wave(x) for x in range(T1, T2)]))
        line(img, T1, mean, T2, mean, RED, 2)
    return img


def write_bmp(path, img):
    row = (W + 3) // 4 * 4
    pixels = b"".join(bytes(img[y]) + b"\0" * (row - W) for y in range(H - 1, -1, -1))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE + [(0, 0, 0)] * (256 - len(PALETTE)))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


for name, kind in (("MeasT1A.BMP", "Amplitude"), ("MeasT1L.BMP", "Latency"), ("MeasT2AD.BMP", "AmplDiff"),
                   ("MeasT2LD.BMP", "LatDiff"), ("MeasT2Area.BMP", "Area"), ("MeasT2Mean.BMP", "Mean")):
    write_bmp(name, picture(kind))
