#!/usr/bin/python3
"""Times numpy on the band measures of rawviewer_navigator_bench and prints the ratio.

Usage: /usr/bin/python3 bench/rawviewer_navigator_numpy.py [build/bench/rawviewer_navigator_bench]

One computation of the recording viewer's band measures on 64 channels x 10 s
at 1 kHz between cursors 500 and 9500: each channel's samples 500 .. 9499
zero-padded to N = 2^(ceil(log2(9001)) + 1) = 32768, the power of its rfft,
and the peak bin of the alpha (8-12 Hz) and dominant (1-32 Hz) bands, plus the
amplitude and the maximum. numpy is timed warm (best of repeated calls). With
the benchmark program its measures_drag time (a cursor moved: everything
computed again) is read and the ratio ours / numpy printed (below 1: the C++
code is faster).
"""
import json
import os
import math
import subprocess
import sys
import timeit

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

CHANNELS, SAMPLES, FIRST, LAST, RATE = 64, 10000, 500, 9500, 1000
c = (np.arange(CHANNELS) % 64 + 1)[:, None]
i = np.arange(SAMPLES)[None, :]
x = np.sin(0.01 * i * c).astype(np.float32).astype(np.float64)
n = LAST - FIRST + 1
N = 2 ** (math.ceil(math.log(n) / 0.6931471805599453) + 1)


def measures():
    padded = np.zeros((CHANNELS, N))
    padded[:, : LAST - FIRST] = x[:, FIRST:LAST]
    power = np.abs(np.fft.rfft(padded, axis=1)) ** 2
    out = [x[:, FIRST], np.maximum(0, x[:, FIRST:LAST].max(axis=1))]
    for low, high in ((8.0, 12.0), (1.0, 32.0)):
        lo, hi = int(N * low / RATE), int(N * high / RATE)
        out.append((lo + power[:, lo:hi].argmax(axis=1)) * RATE / N)
    return out


runs = 5
numpy_ms = min(timeit.repeat(measures, number=runs, repeat=5)) / runs * 1e3
print("numpy measures_drag: %.3f ms" % numpy_ms)
if len(sys.argv) > 1:
    out = subprocess.run([sys.argv[1], "--benchmark_format=json", "--benchmark_filter=measures_drag",
                          "--benchmark_repetitions=1"], capture_output=True, text=True, check=True)
    bench = json.loads(out.stdout)["benchmarks"][0]
    cpp_ms = bench["real_time"] if bench["time_unit"] == "ms" else bench["real_time"] / 1e6
    print_ratio("measures_drag", cpp_ms, numpy_ms, "numpy")
