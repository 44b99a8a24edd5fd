#!/usr/bin/python3
"""Times numpy and scipy on the recompute of psdkit_spectralmap_bench and prints the ratios.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/psdkit_spectralmap_scipy.py [build-release/bench/psdkit_spectralmap_bench]

The data: 64 sensors x 10 min at 500 Hz; sample k of sensor s is
(s % 8 + 1) sin(2 pi 10 k / 500) + noise[(k + 37 s) mod 4096] as float32, noise
the benchmark's linear congruential sequence. Both sides have the samples ready
in memory; the program's reader still copies them into the trace, block by
block (not asked of the peer, which needs no copy).

"spectral maps recompute" gives the peer the recompute's work, in double
precision as the program computes it:
- the trace's default processors: the average reference (the mean of the 64
  sensors a sample, summed in double, kept as float32), the global field power
  (the root mean square of the same) and the time marker (-50 in the first 7
  samples of every second), three rows more;
- the spectra of all 67 rows in 600 windows of 500 samples without overlap,
  tapered by the program's Hanning window (its file Hanning.wnd beside the
  program, taken at the same points), transformed in 500 points (scipy.fft.rfft,
  double precision); for bins 1 to 249 of every row the power and the amplitude
  (its root) summed over the windows with their sums of squares;
- the spectra the program keeps besides: the whole recording's and its one
  step's, of the 67 sensors and of the montage's 64 channels (sensor minus the
  reference placeholder, so a copy of its sensor's sums): 262 spectra;
- of every one of them the mean amplitude and power a bin and the measures of
  the 8-12 Hz band (power, amplitude, relative power of the 1-32 Hz total, peak,
  mean and median frequency), as the twelve maps show; of the channels' steps
  the peak of the total band too.
"spectral maps, the peer's work only" is scipy.signal.welch alone (Hann window,
nperseg 500, no overlap, scaling "spectrum") over the 64 sensors and the mean
power of the 8-12 Hz bins a sensor, against the program's benchmark of exactly
that work (peer_work).

numpy is timed warm (best of five calls); the program's figure is the median of
its repetitions. A ratio ours / peer below 1 means the C++ code is faster.
"""
import os
import sys

import numpy as np
from scipy import fft, signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import numpy_peer  # noqa: E402

RATE, SENSORS, SECONDS = 500, 64, 600
N = RATE  # the transform's points (the program transforms 500 points: its engines take any length)
BINS = N // 2  # bins 1 .. BINS - 1 are summed, as the program sums them
LO, HI, TOTAL_LO, TOTAL_HI = 8.0, 12.0, 1.0, 32.0
noise = np.empty(4096)
state = 1
for i in range(4096):
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    noise[i] = ((state >> 16) & 0x7FFF) / 32768.0 - 0.5
k = np.arange(RATE * SECONDS)
sine = np.sin(2 * np.pi * 10 * np.arange(50) / RATE)
rows = np.array([(s % 8 + 1) * sine[k % 50] + noise[(k + 37 * s) % 4096] for s in range(SENSORS)]).astype(np.float32)


def program_window():
    """The program's Hanning window: its file beside the program (an int32 count, then float32 values),
    taken at round(k count / N); scipy's Hann window without the program."""
    if len(sys.argv) > 1:
        path = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "..", "bin", "Hanning.wnd")
        if os.path.exists(path):
            raw = np.fromfile(path, dtype="<i4", count=1)
            values = np.fromfile(path, dtype="<f4", offset=4, count=int(raw[0]))
            idx = np.minimum(np.round(np.arange(N) * len(values) / N).astype(int), len(values) - 1)
            return values[idx].astype(np.float64)
    return signal.get_window("hann", N)


WINDOW = program_window()
# Windows a pass: enough for the transform to run over many rows, few enough to stay in the caches.
CHUNK = 5


def recompute():
    # The default processors' rows.
    x64 = rows.astype(np.float64)
    ar = x64.mean(axis=0).astype(np.float32)
    gfp = np.sqrt((x64 * x64).mean(axis=0)).astype(np.float32)
    del x64
    tm = np.zeros(RATE * SECONDS, dtype=np.float32)
    tm.reshape(SECONDS, RATE)[:, :2 * RATE // 128] = -50.0
    extra = np.stack([gfp, ar, tm])
    count = SENSORS + 3
    sums = np.zeros((4, count, BINS - 1))
    seg = np.empty((count, CHUNK, N))
    for w in range(0, SECONDS, CHUNK):
        nw = min(CHUNK, SECONDS - w)
        part = seg[:, :nw]
        sl = slice(w * RATE, (w + nw) * RATE)
        np.multiply(rows[:, sl].reshape(SENSORS, nw, N), WINDOW, out=part[:SENSORS])
        np.multiply(extra[:, sl].reshape(3, nw, N), WINDOW, out=part[SENSORS:])
        spectra = fft.rfft(part, axis=-1)[:, :, 1:BINS]
        power = spectra.real ** 2 + spectra.imag ** 2
        amplitude = np.sqrt(power)
        sums[0] += power.sum(axis=1)
        sums[1] += (power * power).sum(axis=1)
        sums[2] += amplitude.sum(axis=1)
        sums[3] += (amplitude * amplitude).sum(axis=1)
    # The recording's and the step's spectra of the sensors, then of the channels (copies of their
    # sensors' sums).
    kept = np.concatenate([sums, sums, sums[:, :SENSORS], sums[:, :SENSORS]], axis=1)
    power_mean = kept[0] / SECONDS
    amplitude_mean = kept[2] / SECONDS
    r = RATE / N
    f = np.arange(1, BINS) * r

    def measures(lo, hi, value):
        band = (f >= lo) & (f < hi)
        v, fb = value[:, band], f[band]
        power = power_mean[:, band].sum(axis=1) * r
        amplitude = v.sum(axis=1) * r
        peak = fb[np.argmax(v, axis=1)]
        mean = (v * fb).sum(axis=1) / amplitude * r * r
        median = fb[np.argmax(np.cumsum(v, axis=1) >= 0.5 * v.sum(axis=1, keepdims=True) * (1 - 1e-12), axis=1)]
        return power, amplitude, peak, mean, median

    total = power_mean[:, (f >= TOTAL_LO) & (f < TOTAL_HI)].sum(axis=1) * 2 * r
    power, amplitude, peak, mean, median = measures(LO, HI, amplitude_mean)
    relative = 200 * power / total
    dominant = measures(TOTAL_LO, TOTAL_HI, amplitude_mean[-SENSORS:])[2]
    return relative, amplitude, peak, mean, median, dominant


def welch_only():
    f, p = signal.welch(rows, RATE, window="hann", nperseg=RATE, noverlap=0, detrend=False, scaling="spectrum",
                        axis=-1)
    band = (f >= 8) & (f < 12)
    return p[:, band].mean(axis=1)


numpy_peer.report("spectral maps recompute (numpy, the recompute's work)", recompute, 1,
                  ("--benchmark_filter=recompute",))
# The program's case of exactly welch's work (its recompute does more, see above).
numpy_peer.report("spectral maps, the peer's work only (scipy welch)", welch_only, 1,
                  ("--benchmark_filter=peer_work", "--benchmark_repetitions=1"))
