#!/usr/bin/python3
"""Times scipy on the t tests of tracecore_averaging_bench and prints the
ratio (numpy's peer of the averaging run runs inside the benchmark program,
on the same samples).

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/tracecore_averaging_numpy.py [build/bench/tracecore_averaging_bench]

The averages compared are the benchmark program's: 64 sensors at 512 Hz of
the same samples (its generator, seed and evoked wave), 2000 triggers, and
the recording's computed sensors (reference, time marker, average reference,
field power); the 1 s epochs (513 samples, from 200 ms before the trigger)
checked against +-200 uV, corrected by the mean of the 103 samples up to the
trigger, and averaged (mean and standard deviation, ddof=1) for the odd and
the even triggers apart.
ttest_pair: scipy.stats.ttest_ind_from_stats on the per-sample means,
deviations and counts of the two averages, one row a trace, for the traces
the program compares: every EEG sensor and every unipolar channel (each EEG
sensor minus the reference), not the computed sensors. The program works out
its means and deviations from the sums of its accumulators inside the timed
call; scipy gets them ready.
Without the benchmark program only the scipy figure is printed. With it,
the program and scipy take turns, three rounds, medians reported; a ratio
ours / scipy below 1 means the C++ code is faster. Both sides are wall time,
the best of five repetitions each round (the program's mean time a call in
each of its repetitions, scipy's in each of timeit's). scipy is timed warm,
with glibc told to keep freed memory for reuse (the script restarts itself
with MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ set).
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

RATE, SENSORS, TRIALS, SPACING, FIRST, PRE, N = 512, 64, 2000, 640, 512, -102, 513
LENGTH = FIRST + TRIALS * SPACING + 2 * RATE
TRIGGERS = FIRST + SPACING * np.arange(TRIALS)
MASK = 0xFFFFFFFF


def draws(state, n):
    """The next n values (15 bits) of the suite's generator from state, and its
    state after them: its linear congruential steps, worked out by doubling."""
    s = np.empty(n, np.uint64)
    s[0] = (state * 214013 + 2531011) & MASK
    filled, a, c = 1, 214013, 2531011  # s[k + filled] = a s[k] + c
    while filled < n:
        m = min(filled, n - filled)
        s[filled:filled + m] = (s[:m] * np.uint64(a) + np.uint64(c)) & np.uint64(MASK)
        a, c = (a * a) & MASK, (a * c + c) & MASK
        filled += m
    return (s >> np.uint64(16)) & np.uint64(0x7FFF), int(s[-1])


def sensors():
    """The samples of each EEG sensor in turn, as the benchmark program makes
    them: noise of about 10 uV and the evoked wave after every trigger."""
    j = np.arange(256, dtype=np.float32)
    bump = np.float32(5.0) * np.sin(np.float32(3.14159265) * j / np.float32(256.0))
    at = TRIGGERS[:, None] + np.arange(256)[None, :]
    state = 5
    for _ in range(SENSORS):
        values, state = draws(state, LENGTH)
        x = values.astype(np.float32) / np.float32(1638.35) - np.float32(10.0)
        x[at] += bump
        yield x


def epochs(x, triggers):
    return x[(triggers + PRE)[:, None] + np.arange(N)[None, :]]  # trials, samples


def corrected(e):
    e = e.astype(np.float64)
    e -= e[:, :1 - PRE].mean(axis=1, keepdims=True)
    return e.astype(np.float32).astype(np.float64)


def averages():
    """Means, deviations and counts of the odd and the even triggers, one row
    a trace (the EEG sensors, then their channels against the reference)."""
    groups = [TRIGGERS[0::2], TRIGGERS[1::2]]
    keep = [np.ones(len(g), bool) for g in groups]
    # First the artifact check of every sensor, computed ones included.
    total, squares = np.zeros(LENGTH), np.zeros(LENGTH)
    reference = np.zeros(LENGTH, np.float32)  # none: zeros
    marker = np.where(np.arange(LENGTH) % RATE < 8, -50.0, 0.0).astype(np.float32)
    for x in sensors():
        total += x
        squares += x.astype(np.float64) * x
        for k, g in zip(keep, groups):
            k &= np.abs(epochs(x, g)).max(axis=1) <= 200.0
    ar = (total / SENSORS).astype(np.float32)
    gfp = np.sqrt(squares / SENSORS).astype(np.float32)
    for x in (reference, marker, ar, gfp):
        for k, g in zip(keep, groups):
            k &= np.abs(epochs(x, g)).max(axis=1) <= 200.0
    # Then the averages of the sensors and of their channels.
    result = []
    for k, g in zip(keep, groups):
        ref = corrected(epochs(reference, g[k]))
        means, sds = [[], []], [[], []]  # sensors, channels
        for x in sensors():
            e = corrected(epochs(x, g[k]))
            for i, trace in enumerate((e, e - ref)):
                means[i].append(trace.mean(axis=0))
                sds[i].append(trace.std(axis=0, ddof=1))
        result.append((np.array(means[0] + means[1]), np.array(sds[0] + sds[1]), int(k.sum())))
    return result


def best(fn):
    timer = timeit.Timer(fn)
    loops, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=loops)) / loops


def measure(program):
    """The program's runs of ttest_pair: five repetitions, as scipy's best of
    five is taken (the library's summaries of them left out)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.json")
        subprocess.run([program, "--benchmark_out=" + path, "--benchmark_out_format=json",
                        "--benchmark_repetitions=5", "--benchmark_filter=ttest_pair"], check=True, capture_output=True)
        with open(path) as f:
            return [b for b in json.load(f)["benchmarks"] if b.get("run_type") != "aggregate"]


def main():
    if "MALLOC_MMAP_THRESHOLD_" not in os.environ:
        env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(32 << 20), MALLOC_TRIM_THRESHOLD_=str(1 << 40))
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    program = sys.argv[1] if len(sys.argv) > 1 else None
    (ma, sa, na), (mb, sb, nb) = averages()
    measured, traces, runs = {}, None, []
    for _ in range(3):
        if program:
            round_best = {}
            for b in measure(program):
                unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
                t = b["real_time"] * unit
                round_best[b["name"]] = min(round_best.get(b["name"], t), t)
                if b["name"] == "ttest_pair" and "traces" in b:
                    traces = int(b["traces"])
            for name, t in round_best.items():
                measured.setdefault(name, []).append(t)
        runs.append(best(lambda: stats.ttest_ind_from_stats(ma, sa, na, mb, sb, nb)))
    if traces is not None and traces != len(ma):
        print("ttest_pair: the program compares %d traces, scipy %d: no ratio" % (traces, len(ma)))
        sys.exit(1)
    measured = {name: sorted(v)[len(v) // 2] for name, v in measured.items()}
    ttest = sorted(runs)[1]

    print("scipy ttest_pair (%d traces, %d and %d trials): %.2f ms" % (len(ma), na, nb, ttest * 1e3))
    if "ttest_pair" in measured:
        print_ratio("ttest_pair", measured["ttest_pair"] * 1e3, ttest * 1e3, "scipy")


if __name__ == "__main__":
    main()
