#!/usr/bin/python3
"""Times numpy on the work of averageviewer_measures_bench and prints the ratio.

Usage: /usr/bin/python3 bench/averageviewer_measures_numpy.py [build/bench/averageviewer_measures_bench]

The four ERP measures over 256 channels x 4096 samples of averaged means,
cursors 100 and 4000: the value at the left cursor, left minus right, the sum
of absolute values over [left, right) / rate, their mean. numpy is timed warm
(best of repeated calls). With the benchmark program, its mean time a paint
is read and the ratio numpy / C++ printed (above 1: the C++ code is faster).
"""
import json
import subprocess
import sys
import timeit

import numpy as np

CHANNELS, SAMPLES, LEFT, RIGHT, RATE = 256, 4096, 100, 4000, 1000.0
c = np.arange(1, CHANNELS + 1)[:, None]
s = np.arange(SAMPLES)[None, :]
means = np.sin(0.001 * s * c)


def measures():
    w = means
    return (w[:, LEFT], w[:, LEFT] - w[:, RIGHT], np.abs(w[:, LEFT:RIGHT]).sum(axis=1) / RATE,
            w[:, LEFT:RIGHT].sum(axis=1) / (RIGHT - LEFT))


runs = 50
numpy_ms = min(timeit.repeat(measures, number=runs, repeat=5)) / runs * 1e3
print("numpy measures_paint: %.3f ms" % numpy_ms)
if len(sys.argv) > 1:
    out = subprocess.run([sys.argv[1], "--benchmark_format=json"], capture_output=True, text=True, check=True)
    bench = json.loads(out.stdout)["benchmarks"][0]
    cpp_ms = bench["real_time"] if bench["time_unit"] == "ms" else bench["real_time"] / 1e6
    print("C++ measures_paint: %.3f ms  ratio numpy/C++: %.2f" % (cpp_ms, numpy_ms / cpp_ms))
