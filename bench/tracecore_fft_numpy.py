#!/usr/bin/python3
"""Times numpy.fft on the sizes of tracecore_fft_bench and prints the ratios.

Usage (Debian's python3 with python3-numpy):
  /usr/bin/python3 bench/tracecore_fft_numpy.py [build/bench/tracecore_fft_bench]
Without the benchmark program only the numpy figures are printed. With it, the
program and numpy take turns, three rounds (the program's JSON output each
round), and each engine's time a transform (the median of the rounds) is set
against numpy's: a ratio ours / numpy below 1 means the engine is faster.
Both sides are wall time, the best of five repetitions.

numpy's peer of each entry is its fastest way to the same result in double
precision: numpy.fft.rfft for the forward transform of real data (the half
spectrum; ours also fills in the mirrored upper half), numpy.fft.ifft for the
inverse of complex data.
"""
import json
import os
import subprocess
import sys
import timeit

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

SIZES = [256 << k for k in range(7)]  # 256 .. 16384


def numpy_rates():
    rng = np.random.default_rng(7)
    rates = {}
    for n in SIZES:
        real = rng.uniform(-1, 1, n)
        cplx = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
        for kind, fn in (("forward_real", lambda: np.fft.rfft(real)), ("inverse_complex", lambda: np.fft.ifft(cplx))):
            timer = timeit.Timer(fn)
            loops, _ = timer.autorange()
            best = min(timer.repeat(repeat=5, number=loops)) / loops
            rates[(kind, n)] = 1.0 / best
    return rates


def engine_rates(program):
    # Wall time, the best of five repetitions, as numpy's figures are taken.
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=5"], check=True,
                         capture_output=True, text=True).stdout
    rates = {}
    for b in json.loads(out)["benchmarks"]:
        if "items_per_second" not in b or b.get("run_type") == "aggregate":
            continue  # skipped (no FFTW), or the library's summary of the repetitions
        name, n = b["name"].split("/")[:2]
        engine, kind = name.split("_", 1)
        key = (engine, kind, int(n))
        rates[key] = max(rates.get(key, 0.0), b["items_per_second"])
    return rates


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def main():
    ours, theirs = {}, {}
    for _ in range(3):
        if len(sys.argv) > 1:
            for key, rate in engine_rates(sys.argv[1]).items():
                ours.setdefault(key, []).append(rate)
        for key, rate in numpy_rates().items():
            theirs.setdefault(key, []).append(rate)
    # Rates are transforms a second; the ratio is of the times of one transform.
    for kind in ("forward_real", "inverse_complex"):
        for n in SIZES:
            ref = median(theirs[(kind, n)])
            for engine in ("builtin", "fftw"):
                r = median(ours.get((engine, kind, n), []))
                print_ratio("%s %s n=%d" % (engine, kind, n), 1e3 / r if r else None, 1e3 / ref, "numpy")


if __name__ == "__main__":
    main()
