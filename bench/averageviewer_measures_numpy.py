#!/usr/bin/python3
"""Times numpy on the work of averageviewer_measures_bench and prints the ratio.

Usage: /usr/bin/python3 bench/averageviewer_measures_numpy.py [build/bench/averageviewer_measures_bench]

The four ERP measures over 256 channels x 4096 samples of averaged means,
cursors 100 and 4000: the value at the left cursor, left minus right, the sum
of absolute values over [left, right) / rate, their mean. numpy is timed warm
(best of repeated calls). With the benchmark program, its mean time a paint
is read and the ratio ours / numpy printed (below 1: the C++ code is faster).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from numpy_peer import report  # noqa: E402

CHANNELS, SAMPLES, LEFT, RIGHT, RATE = 256, 4096, 100, 4000, 1000.0
c = np.arange(1, CHANNELS + 1)[:, None]
s = np.arange(SAMPLES)[None, :]
means = np.sin(0.001 * s * c)


def measures():
    w = means
    return (w[:, LEFT], w[:, LEFT] - w[:, RIGHT], np.abs(w[:, LEFT:RIGHT]).sum(axis=1) / RATE,
            w[:, LEFT:RIGHT].sum(axis=1) / (RIGHT - LEFT))


report("measures_paint", measures, 50)
