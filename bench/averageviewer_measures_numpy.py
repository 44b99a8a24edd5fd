#!/usr/bin/python3
"""Times numpy on the work of averageviewer_measures_bench's measures_compute
and prints the ratio.

Usage: /usr/bin/python3 bench/averageviewer_measures_numpy.py [build/bench/averageviewer_measures_bench]

The four ERP measures over 256 channels x 4096 samples of an average, cursors
100 and 4000, from the average's accumulators (a sum and a count a sample, as
the viewer holds them): the means over [left, right] from the sums and
counts, then the value at the left cursor, left minus right, the sum of
absolute values over [left, right) / rate and their mean. numpy is timed warm
(best of repeated calls). With the benchmark program, its time for the same
work is read and the ratio ours / numpy printed (below 1: the C++ code is
faster).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from numpy_peer import report  # noqa: E402

CHANNELS, SAMPLES, LEFT, RIGHT, RATE = 256, 4096, 100, 4000, 1000.0
c = np.arange(1, CHANNELS + 1)[:, None]
s = np.arange(SAMPLES)[None, :]
sums = np.sin(0.001 * s * c)
counts = np.ones((CHANNELS, SAMPLES), dtype=np.uint64)


def measures():
    w = sums[:, LEFT:RIGHT + 1] / counts[:, LEFT:RIGHT + 1]
    span = w[:, :-1]
    return (w[:, 0], w[:, 0] - w[:, -1], np.abs(span).sum(axis=1) / RATE, span.sum(axis=1) / (RIGHT - LEFT))


report("measures_compute", measures, 50, ("--benchmark_filter=^measures_compute$",))
