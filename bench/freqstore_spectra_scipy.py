#!/usr/bin/python3
"""Times scipy on the work of freqstore_spectra_bench and prints the ratios.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/freqstore_spectra_scipy.py [build-release/bench/freqstore_spectra_bench]

sensor_spectra: scipy.signal.welch (boxcar, nperseg 1024, noverlap 512, no
detrend, scaling "spectrum") over 64 sensors x 1 h at 512 Hz, a sensor at a
time, on the benchmark's data (sample k of sensor s is base[(k + 37 s) mod
4096], base two sines and the same linear congruential noise); both have the
samples ready in memory, and the program reads them through the recording
object (its reader copies them into the trace). Its per-window standard deviations are not asked of scipy.
ttest_64x512: scipy.stats.ttest_ind over 64 x 512 bins of two sides of 50
windows each (the program's two results hold 50 windows of 2 s each).
Without the benchmark program only the scipy figures are printed. With it, the
program and scipy take turns, three rounds, medians reported; a ratio ours / scipy below 1
means the C++ code is faster. scipy is timed warm (best of repeated calls,
glibc told to keep freed memory for reuse).
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import timeit

import numpy as np
from scipy import signal, stats

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

RATE, SENSORS, PERIOD, SECONDS = 512, 64, 4096, 3600


def base():
    b = np.empty(PERIOD)
    state = 1
    for i in range(PERIOD):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        noise = ((state >> 16) & 0x7FFF) / 32768.0 - 0.5
        b[i] = 20 * np.sin(2 * np.pi * 10 * i / RATE) + 5 * np.sin(2 * np.pi * 23 * i / RATE) + 10 * noise
    return b.astype(np.float32)


def recording():
    k = np.arange(RATE * SECONDS)
    b = base()
    return [b[(k + 37 * s) % PERIOD] for s in range(SENSORS)]


def spectra(rows):
    return [signal.welch(x, RATE, window="boxcar", nperseg=2 * RATE, noverlap=RATE, detrend=False,
                         scaling="spectrum")[1] for x in rows]


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


def measure(program):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "out.json")
        subprocess.run([program, "--benchmark_out=" + path, "--benchmark_out_format=json"], check=True,
                       capture_output=True)
        with open(path) as f:
            return json.load(f)["benchmarks"]


def main():
    if "MALLOC_MMAP_THRESHOLD_" not in os.environ:
        env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(32 << 20), MALLOC_TRIM_THRESHOLD_=str(1 << 40))
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    rows = recording()
    rng = np.random.default_rng(18)
    a, b = rng.uniform(0, 10, (50, SENSORS * 512)), rng.uniform(0, 10, (50, SENSORS * 512))
    program = sys.argv[1] if len(sys.argv) > 1 else None
    measured, welch, ttest = {}, [], []
    for _ in range(3):
        if program:
            for r in measure(program):
                if r.get("error_occurred"):
                    continue
                unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[r["time_unit"]]
                measured.setdefault(r["name"].split("/iterations")[0].replace("/real_time", ""), []).append(
                    r["real_time"] * unit)
        spectra(rows[:2])  # warm
        welch.append(best(lambda: spectra(rows), 1))
        timer = timeit.Timer(lambda: stats.ttest_ind(a, b, axis=0))
        loops, _ = timer.autorange()
        ttest.append(min(timer.repeat(repeat=3, number=loops)) / loops)
    peers = {"sensor_spectra": sorted(welch)[1], "ttest_64x512": sorted(ttest)[1]}
    measured = {name: sorted(v)[len(v) // 2] for name, v in measured.items()}
    print("scipy welch 64 sensors x 1 h: %.1f ms" % (peers["sensor_spectra"] * 1e3))
    print("scipy ttest_ind 64 x 512: %.2f ms" % (peers["ttest_64x512"] * 1e3))
    for name, value in sorted(measured.items()):
        peer = peers["sensor_spectra" if name.startswith("sensor_spectra") else name]
        print_ratio(name, value * 1e3, peer * 1e3, "scipy")


if __name__ == "__main__":
    main()
