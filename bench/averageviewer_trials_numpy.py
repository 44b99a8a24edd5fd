#!/usr/bin/python3
"""Times numpy on the work of averageviewer_trials_bench and prints the ratio.

Usage: /usr/bin/python3 bench/averageviewer_trials_numpy.py [build/bench/averageviewer_trials_bench]

One trial of 256 sensors x 2048 samples, baseline-corrected over its first
201 samples, added to running sums, sums of squares and counts of the same
size. numpy is timed warm (best of repeated calls). With the benchmark
program, its mean time an update is read and the ratio ours / numpy printed
(below 1: the C++ code is faster).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from numpy_peer import report  # noqa: E402

SENSORS, SAMPLES = 256, 2048
c = np.arange(1, SENSORS + 1)[:, None]
s = np.arange(SAMPLES)[None, :]
trial = np.sin(0.001 * s * c).astype(np.float32)
sums = np.zeros((SENSORS, SAMPLES))
squares = np.zeros((SENSORS, SAMPLES))
counts = np.zeros((SENSORS, SAMPLES), dtype=np.int64)


def update():
    v = (trial - trial[:, :201].mean(axis=1, keepdims=True)).astype(np.float32)
    np.add(sums, v, out=sums)
    np.add(squares, np.square(v, dtype=np.float64), out=squares)
    np.add(counts, 1, out=counts)


report("trial_update", update, 50)
