#!/usr/bin/python3
"""Root mean square of the synthetic map recording's samples between two
cursors, for the recording map window's mean map.

Sensor i holds 20 sin(2 pi k / 50 + 0.2 i) + i at sample k, stored as
single-precision samples. The cursors sit at samples 100 and 355 of the page
starting at sample 0; both cursors' samples count. Writes rms_reference.txt
beside this script: one line per sensor, "<i> <rms>".
"""
import os

import numpy as np

LO, HI, N = 100, 355, 32

k = np.arange(LO, HI + 1)
lines = []
for i in range(N):
    x = (20 * np.sin(2 * np.pi * k / 50 + 0.2 * i) + i).astype(np.float32).astype(np.float64)
    lines.append("%d %.12g" % (i, np.sqrt(np.mean(x * x))))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rms_reference.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
