#!/usr/bin/python3
"""Times scipy on the recompute of psdkit_spectralmap_bench and prints the ratio.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/psdkit_spectralmap_scipy.py [build-bench/bench/psdkit_spectralmap_bench]

scipy.signal.welch (Hann window, nperseg 500, no overlap, scaling "spectrum")
over 64 sensors x 10 min at 500 Hz, then the mean power of the 8-12 Hz bins
of every sensor (the value of one map); sample k of sensor s is
(s % 8 + 1) sin(2 pi 10 k / 500) + noise[(k + 37 s) mod 4096] as float32, noise
the benchmark's linear congruential sequence. The program
reads its samples through the recording object and fills twelve maps; scipy
gets the samples ready in memory. A ratio ours / scipy below 1 means the C++ code is faster.
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import numpy_peer  # noqa: E402

RATE, SENSORS, SECONDS = 500, 64, 600
noise = np.empty(4096)
state = 1
for i in range(4096):
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    noise[i] = ((state >> 16) & 0x7FFF) / 32768.0 - 0.5
k = np.arange(RATE * SECONDS)
sine = np.sin(2 * np.pi * 10 * np.arange(50) / RATE)
rows = np.array([(s % 8 + 1) * sine[k % 50] + noise[(k + 37 * s) % 4096] for s in range(SENSORS)]).astype(np.float32)


def work():
    f, p = signal.welch(rows, RATE, window="hann", nperseg=RATE, noverlap=0, detrend=False, scaling="spectrum",
                        axis=-1)
    band = (f >= 8) & (f < 12)
    return p[:, band].mean(axis=1)


numpy_peer.report("spectral maps recompute (scipy welch)", work, 1,
                  ("--benchmark_filter=recompute", "--benchmark_repetitions=1"))
# The program's case of exactly this work (its recompute does more, see there).
numpy_peer.report("spectral maps, the peer's work only (scipy welch)", work, 1,
                  ("--benchmark_filter=peer_work", "--benchmark_repetitions=1"))
