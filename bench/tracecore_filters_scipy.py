#!/usr/bin/python3
"""Times scipy on the work of tracecore_filters_bench and prints the ratios.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/tracecore_filters_scipy.py [build/bench/tracecore_filters_bench]
Without the benchmark program only the scipy figures are printed. With it, the
program and scipy take turns, three rounds (the program's JSON output each
round), and each filter's samples per second (medians of the rounds) are set
against scipy's doing the same work on the same page size (64 channels x 10 s
at 500 Hz, a 0.5 to 30 Hz band, the 50 Hz notch): a ratio ours / scipy (of
the times) below 1 means ours is faster.

scipy is timed warm: every figure is the best of repeated calls after a first
one, and glibc is told to keep freed memory for reuse (the script restarts
itself with MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ set), so that
scipy's fresh arrays of every call do not pay for first touching new pages.
The hour is filtered a channel at a time (rows of 14.7 MB, under the largest
threshold glibc accepts) for the same reason.

What scipy does for each entry:
  fir_band, fir_band_notch      oaconvolve (overlap-add) with 2501 / 5001 taps
  fir_band_notch_direct         the same taps through lfilter (direct convolution)
  fft_band_notch                numpy.fft on 1 s blocks padded to 2 s, masked, back
  chebyshev_band(_notch)        lfilter of the 4-pole sections (and the notch),
                                forwards and backwards
  recursive_band_notch          lfilter of the single-pole sections, 2 stages, the
                                notch in each, forwards and backwards
  hour/chebyshev_band_one_pass  sosfilt of the 4 + 4 poles (four sections) over
                                64 channels x 1 h at 512 Hz
  hour/chebyshev_band_zero_phase  sosfiltfilt of the same
  hour/fir_513, hour/fir_band   oaconvolve of 513 / 2561 taps (0.5 to 30 Hz), a
                                channel at a time
"""
import os
import re
import json
import subprocess
import sys
import timeit

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

RATE = 500
PAGE = 10 * RATE
CHANNELS = 64
rng = np.random.default_rng(5)
page = rng.uniform(-64, 64, (CHANNELS, PAGE)).astype(np.float32)

band = signal.firwin(2501, [0.5, 30], pass_zero=False, fs=RATE, window="blackman")
notch_taps = signal.firwin(2501, [46, 54], fs=RATE, window="blackman")
band_notch = np.convolve(band, notch_taps)
cheb_low = signal.cheby1(4, 0.0435, 30, fs=RATE)
cheb_high = signal.cheby1(4, 0.0435, 0.5, btype="high", fs=RATE)
notch = signal.iirnotch(50, 50 / 6 * 2, fs=RATE)
single_low = ([0.3], [1.0, -0.7])
single_high = ([0.99, -0.99], [1.0, -0.98])


def fir(taps):
    def run():
        x = page.astype(np.float64)
        y = signal.oaconvolve(x, taps[None, :], mode="full", axes=1)
        h = len(taps) // 2
        return y[:, h:h + PAGE]
    return run


def fir_direct(taps):
    def run():
        return signal.lfilter(taps, [1.0], page.astype(np.float64), axis=1)
    return run


def fft_blocks():
    n2 = 2 * RATE
    mask = np.ones(n2 // 2 + 1)
    mask[:2] = 0
    mask[61:] = 0
    mask[99:101] = 0

    def run():
        x = page.astype(np.float64)
        out = np.zeros((CHANNELS, PAGE + n2))
        for s in range(0, PAGE, RATE):
            spec = np.fft.rfft(x[:, s:s + RATE], n=n2, axis=1)
            out[:, s:s + n2] += np.fft.irfft(spec * mask, n=n2, axis=1)
        return out[:, :PAGE]
    return run


def iir(sections):
    def one(v):
        for b, a in sections:
            v = signal.lfilter(b, a, v, axis=1)
        return v

    def run():
        x = page.astype(np.float64)
        return one(one(x)[:, ::-1])[:, ::-1]
    return run


WORK = {
    "fir_band": fir(band),
    "fir_band_notch": fir(band_notch),
    "fir_band_notch_direct": fir_direct(band_notch),
    "fft_band_notch": fft_blocks(),
    "chebyshev_band": iir([cheb_low, cheb_high]),
    "chebyshev_band_notch": iir([cheb_low, cheb_high, notch]),
    "recursive_band_notch": iir([single_high, single_low, notch] * 2),
}


HOUR_RATE = 512
HOUR = 3600 * HOUR_RATE
hour_sos = np.concatenate([signal.cheby1(4, 0.0435, 30, fs=HOUR_RATE, output="sos"),
                           signal.cheby1(4, 0.0435, 0.5, btype="high", fs=HOUR_RATE, output="sos")])
hour_fir_513 = signal.firwin(513, [0.5, 30], pass_zero=False, fs=HOUR_RATE, window="blackman")
hour_fir_band = signal.firwin(2561, [0.5, 30], pass_zero=False, fs=HOUR_RATE, window="blackman")
_hour = []


def hour_data():
    # The noise of tracecore_filters_bench: ((i * 7919 + c * 104729) mod 2048) / 16 - 64.
    if not _hour:
        i = np.arange(HOUR, dtype=np.int64)
        _hour.append(np.stack([((i * 7919 + c * 104729) % 2048).astype(np.float32) / np.float32(16) -
                               np.float32(64) for c in range(CHANNELS)]))
    return _hour[0]


def hour(fn):
    def run():
        x = hour_data()
        for c in range(CHANNELS):
            fn(hour_sos, x[c])
    return run


def hour_fir(taps):
    h = len(taps) // 2

    def one(_, x):
        return signal.oaconvolve(x.astype(np.float64), taps)[h:h + HOUR]
    return one


HOUR_WORK = {
    "hour/chebyshev_band_one_pass": hour(signal.sosfilt),
    "hour/chebyshev_band_zero_phase": hour(signal.sosfiltfilt),
    "hour/fir_513": hour(hour_fir(hour_fir_513)),
    "hour/fir_band": hour(hour_fir(hour_fir_band)),
}


def scipy_rates():
    rates = {}
    for name, fn in WORK.items():
        fn()  # warm
        timer = timeit.Timer(fn)
        loops, _ = timer.autorange()
        best = min(timer.repeat(repeat=3, number=loops)) / loops
        rates[name] = CHANNELS * PAGE / best
    for name, fn in HOUR_WORK.items():
        fn()  # warm
        best = min(timeit.repeat(fn, repeat=2, number=1))
        rates[name] = CHANNELS * HOUR / best
    return rates


def our_rates(program):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=1"], check=True,
                         capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if "items_per_second" in b and b.get("run_type") != "aggregate":
            name = re.sub(r"(/iterations:\d+)?(/repeats:\d+)?(/real_time)?$", "", b["name"])
            runs.setdefault(name, []).append(b["items_per_second"])
    return {name: median(rates) for name, rates in runs.items()}


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def main():
    if "MALLOC_MMAP_THRESHOLD_" not in os.environ:
        env = dict(os.environ, MALLOC_MMAP_THRESHOLD_=str(32 << 20), MALLOC_TRIM_THRESHOLD_=str(1 << 40))
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    ours, theirs = {}, {}
    for _ in range(3):
        if len(sys.argv) > 1:
            for name, rate in our_rates(sys.argv[1]).items():
                ours.setdefault(name, []).append(rate)
        for name, rate in scipy_rates().items():
            theirs.setdefault(name, []).append(rate)
    # Rates are samples a second; the ratio is of the times of a million samples.
    for name, refs in theirs.items():
        ref, r = median(refs), median(ours.get(name, []))
        print_ratio(name + " (ms a million samples)", 1e9 / r if r else None, 1e9 / ref, "scipy")


if __name__ == "__main__":
    main()
