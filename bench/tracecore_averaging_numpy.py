#!/usr/bin/python3
"""Times numpy and scipy on the work of tracecore_averaging_bench and prints
the ratios.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/tracecore_averaging_numpy.py [build/bench/tracecore_averaging_bench]

average_run: 64 sensors at 512 Hz, 300 triggers; each 1 s epoch (513 samples,
from 200 ms before the trigger) is cut out, checked against +-200 uV, corrected
by the mean of the 102 samples before the trigger, and averaged (mean and
standard deviation, ddof=1). ttest_pair: scipy.stats.ttest_ind_from_stats on
the per-sample means, deviations and counts of two such averages (the odd and
the even triggers), one row a trace, as many traces as the benchmark reports.
Without the benchmark program only the numpy figures are printed. With it,
the program is run once (JSON into a temporary file) and a ratio above 1 means the C++ code
is faster.
"""
import json
import os
import subprocess
import sys
import tempfile
import timeit

import numpy as np
from scipy import stats

RATE, SENSORS, TRIALS, SPACING, FIRST, PRE, N = 512, 64, 300, 640, 512, -102, 513
LENGTH = FIRST + TRIALS * SPACING + 2 * RATE


def recording():
    rng = np.random.default_rng(5)
    x = rng.uniform(-10.0, 10.0, (SENSORS, LENGTH)).astype(np.float32)
    triggers = FIRST + SPACING * np.arange(TRIALS)
    bump = (5.0 * np.sin(np.pi * np.arange(256) / 256.0)).astype(np.float32)
    for t in triggers:
        x[:, t:t + 256] += bump
    return x, triggers


def average(x, triggers):
    index = (triggers + PRE)[:, None] + np.arange(N)[None, :]
    epochs = x[:, index].transpose(1, 0, 2)  # trials, sensors, samples
    keep = np.abs(epochs).max(axis=(1, 2)) <= 200.0
    epochs = epochs[keep].astype(np.float64)
    epochs -= epochs[:, :, :-PRE].mean(axis=2, keepdims=True)
    epochs = epochs.astype(np.float32).astype(np.float64)
    return epochs.mean(axis=0), epochs.std(axis=0, ddof=1), len(epochs)


def best(fn):
    timer = timeit.Timer(fn)
    loops, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=loops)) / loops


def main():
    x, triggers = recording()
    run = best(lambda: average(x, triggers))
    traces = 135
    program = sys.argv[1] if len(sys.argv) > 1 else None
    measured = {}
    if program:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out.json")
            subprocess.run([program, "--benchmark_out=" + path, "--benchmark_out_format=json"], check=True,
                           capture_output=True)
            with open(path) as f:
                results = json.load(f)["benchmarks"]
        for b in results:
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            measured[b["name"]] = b["real_time"] * unit
            if b["name"] == "ttest_pair" and "traces" in b:
                traces = int(b["traces"])
    ma, sa, na = average(x, triggers[0::2])
    mb, sb, nb = average(x, triggers[1::2])
    rows = -(-traces // SENSORS)
    ma, sa = np.tile(ma, (rows, 1))[:traces], np.tile(sa, (rows, 1))[:traces]
    mb, sb = np.tile(mb, (rows, 1))[:traces], np.tile(sb, (rows, 1))[:traces]
    ttest = best(lambda: stats.ttest_ind_from_stats(ma, sa, na, mb, sb, nb))

    print("numpy average_run: %.2f ms" % (run * 1e3))
    print("scipy ttest_pair (%d traces): %.2f ms" % (traces, ttest * 1e3))
    for name, peer in (("average_run", run), ("ttest_pair", ttest)):
        if name in measured:
            print("%s: C++ %.2f ms, ratio numpy / C++ = %.2f" % (name, measured[name] * 1e3, peer / measured[name]))


if __name__ == "__main__":
    main()
