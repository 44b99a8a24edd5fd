#!/usr/bin/python3
"""Times numpy's least squares on the work of psdkit_bci_bench and prints the ratio.

Usage: /usr/bin/python3 bench/psdkit_bci_numpy.py [build-release/bench/psdkit_bci_bench]

64 sensors x 256 bins, each a straight-line fit of 40 contrast values (-1 and
+1) on 40 powers: numpy.linalg.lstsq of [1, x] against y, one call a fit, as
the C++ code fits one line a sensor and bin. numpy is timed warm (best of
repeats). With the benchmark program, its median time is read and the ratio
ours / numpy printed (below 1: the C++ code is faster).
"""
import json
import os
import subprocess
import sys
import timeit

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

SENSORS, BINS, OBS = 64, 256, 40
rng = np.random.RandomState(3)
x = rng.rand(SENSORS, BINS, OBS)
y = np.array([-1.0] * (OBS // 2) + [1.0] * (OBS // 2))


def fits():
    out = np.empty((SENSORS, BINS, 2))
    for s in range(SENSORS):
        for b in range(BINS):
            a = np.column_stack([np.ones(OBS), x[s, b]])
            out[s, b] = np.linalg.lstsq(a, y, rcond=None)[0]
    return out


numpy_ms = min(timeit.repeat(fits, number=1, repeat=3)) * 1e3
print("numpy bci_regression: %.3f ms" % numpy_ms)
if len(sys.argv) > 1:
    out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_filter=bci_regression"],
                         capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    times = sorted(b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6 for b in runs)
    cpp_ms = times[len(times) // 2]
    print_ratio("bci_regression", cpp_ms, numpy_ms, "numpy")
