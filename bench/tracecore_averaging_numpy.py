#!/usr/bin/python3
"""Times scipy on the t tests of tracecore_averaging_bench and prints the
ratio (numpy's peer of the averaging run runs inside the benchmark program,
on the same samples).

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/tracecore_averaging_numpy.py [build/bench/tracecore_averaging_bench]

The averages compared: 64 sensors at 512 Hz, 300 triggers, and the
recording's computed sensors (reference, time marker, average reference,
field power); the 1 s epochs (513 samples, from 200 ms before the trigger)
checked against +-200 uV, corrected by the mean of the 103 samples up to the
trigger, and averaged (mean and standard deviation, ddof=1) for every sensor
and every unipolar channel (each sensor minus the reference).
ttest_pair: scipy.stats.ttest_ind_from_stats on
the per-sample means, deviations and counts of two such averages (the odd and
the even triggers), one row a trace, as many traces as the benchmark reports.
Without the benchmark program only the scipy figure is printed. With it,
the program and scipy take turns, three rounds, medians reported; a ratio
ours / scipy below 1 means the C++ code is faster. scipy is timed warm: best of repeated
calls, with glibc told to keep freed memory for reuse (the script restarts
itself with MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ set).
"""
import json
import os
import subprocess
import sys
import tempfile
import timeit

import numpy as np
from scipy import stats

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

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


def with_computed(x):
    """The EEG sensors, then reference (zeros), time marker, AR and GFP."""
    length = x.shape[1]
    marker = np.where(np.arange(length) % RATE < 8, -50.0, 0.0).astype(np.float32)
    ar = x.astype(np.float64).mean(axis=0).astype(np.float32)
    gfp = np.sqrt((x.astype(np.float64) ** 2).mean(axis=0)).astype(np.float32)
    return np.vstack([x, np.zeros((1, length), np.float32), marker[None], ar[None], gfp[None]])


def epochs_of(x, triggers):
    index = (triggers + PRE)[:, None] + np.arange(N)[None, :]
    return np.ascontiguousarray(x[:, index].transpose(1, 0, 2))  # trials, sensors, samples


def average(epochs):
    keep = np.abs(epochs).max(axis=(1, 2)) <= 200.0
    e = epochs[keep].astype(np.float64)
    e -= e[:, :, :1 - PRE].mean(axis=2, keepdims=True)
    e = e.astype(np.float32).astype(np.float64)
    channels = np.delete(e, SENSORS, axis=1) - e[:, SENSORS:SENSORS + 1]
    both = np.concatenate([e, channels], axis=1)
    return both.mean(axis=0), both.std(axis=0, ddof=1), len(e)


def best(fn):
    timer = timeit.Timer(fn)
    loops, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=loops)) / loops


def measure(program):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.json")
        subprocess.run([program, "--benchmark_out=" + path, "--benchmark_out_format=json",
                        "--benchmark_repetitions=1", "--benchmark_filter=ttest_pair"], check=True, capture_output=True)
        with open(path) as f:
            return json.load(f)["benchmarks"]


def main():
    if "MALLOC_MMAP_THRESHOLD_" not in os.environ:
        env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(32 << 20), MALLOC_TRIM_THRESHOLD_=str(1 << 40))
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    x, triggers = recording()
    traces = 135
    program = sys.argv[1] if len(sys.argv) > 1 else None
    measured = {}
    for _ in range(3):
        if program:
            for b in measure(program):
                unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
                measured.setdefault(b["name"], []).append(b["real_time"] * unit)
                if b["name"] == "ttest_pair" and "traces" in b:
                    traces = int(b["traces"])
    measured = {name: sorted(v)[len(v) // 2] for name, v in measured.items()}
    ma, sa, na = average(epochs_of(with_computed(x), triggers[0::2]))
    mb, sb, nb = average(epochs_of(with_computed(x), triggers[1::2]))
    rows = -(-traces // SENSORS)
    ma, sa = np.tile(ma, (rows, 1))[:traces], np.tile(sa, (rows, 1))[:traces]
    mb, sb = np.tile(mb, (rows, 1))[:traces], np.tile(sb, (rows, 1))[:traces]
    ttest = best(lambda: stats.ttest_ind_from_stats(ma, sa, na, mb, sb, nb))

    print("scipy ttest_pair (%d traces): %.2f ms" % (traces, ttest * 1e3))
    if "ttest_pair" in measured:
        print_ratio("ttest_pair", measured["ttest_pair"] * 1e3, ttest * 1e3, "scipy")


if __name__ == "__main__":
    main()
