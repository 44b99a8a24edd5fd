#!/usr/bin/python3
"""Writes ica.txt: an ICA decomposition of four sensors from a known unmixing
matrix, and the data reconstructed without switched-off components, computed
with numpy.

Run with Debian's python3 (python3-numpy): /usr/bin/python3 ica_reference.py

Sensors E1..E4, 16 samples; sample k of sensor s (s from 0) is
  x[s][k] = round(10 * sin(0.3 * (k + 1) * (s + 1)) + s, 3)
held as 32-bit floats. W and the sphere are fixed below; the inverted weights
are inv(W @ sphere), as the ICA program writes them.
Lines (matrices row by row, signals sensor by sensor):
  w  sphere  invw  x
  comps          (W @ sphere) @ x: the component signals
  clean.<off>    invw with the columns of the components <off> (1-based,
                 joined by '_') cleared, times W @ sphere, times x
"""
import os

import numpy as np

W = np.array([[0.9, -0.2, 0.1, 0.05],
              [0.3, 1.1, -0.4, 0.2],
              [-0.15, 0.25, 0.8, -0.3],
              [0.1, -0.05, 0.35, 1.2]])
SPHERE = np.array([[1.5, 0.1, -0.2, 0.05],
                   [0.1, 0.9, 0.15, -0.1],
                   [-0.2, 0.15, 1.2, 0.3],
                   [0.05, -0.1, 0.3, 0.7]])
x = np.array([[round(10 * np.sin(0.3 * (k + 1) * (s + 1)) + s, 3) for k in range(16)]
              for s in range(4)], dtype=np.float32).astype(np.float64)

p = W @ SPHERE
invw = np.linalg.inv(p)


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


lines = ["# name values... (numpy %s)" % np.__version__,
         "w " + fmt(W), "sphere " + fmt(SPHERE), "invw " + fmt(invw), "x " + fmt(x),
         "comps " + fmt(p @ x)]
for off in ((2,), (1, 3)):
    c = invw.copy()
    for comp in off:
        c[:, comp - 1] = 0.0
    lines.append("clean.%s %s" % ("_".join(str(o) for o in off), fmt(c @ p @ x)))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ica.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
