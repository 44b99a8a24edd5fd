#!/usr/bin/python3
"""Writes traceinfo.txt: the average reference (mean) and the global field
power (root mean square) over sensors, at every sample, computed by numpy.

Run with Debian's python3 (python3-numpy): /usr/bin/python3 traceinfo_reference.py
Inputs: 6 sensors of 32 samples, sensor s sample j is the float32 of
  (s + 1) * sin(0.37 * (j + 1) * (s + 1)) + 0.25 * s - 0.5
Lines:
  ar.all / gfp.all        over all six sensors
  ar.even / gfp.even      over sensors 0, 2 and 4
"""
import os

import numpy as np

SENSORS, SAMPLES = 6, 32
x = np.array([[(s + 1) * np.sin(0.37 * (j + 1) * (s + 1)) + 0.25 * s - 0.5 for j in range(SAMPLES)]
              for s in range(SENSORS)], dtype=np.float32).astype(np.float64)

lines = ["# numpy %s" % np.__version__]


def put(name, values):
    lines.append(name + " " + " ".join(repr(float(v)) for v in values))


for tag, rows in (("all", x), ("even", x[0::2])):
    put("ar." + tag, rows.mean(axis=0))
    put("gfp." + tag, np.sqrt((rows ** 2).mean(axis=0)))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "traceinfo.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
