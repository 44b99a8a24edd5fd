#!/usr/bin/python3
"""Makes the recording and the reference figures of spectra_reference_test.cpp.

Usage: /usr/bin/python3 tests/freqstore/make_spectra_reference.py
Writes, beside this script:
  spectra_input.f32       3 sensors x 2048 samples (16 s at 128 Hz), float32,
                          sensor after sensor: sines at 10, 20 and 33 Hz with
                          seeded noise; sensor 1 is sensor 0 shifted by a
                          constant phase at 10 Hz plus its own noise.
  spectra_reference.txt   "name bin value" lines:
    psd<s>   mean power per bin: scipy.signal.welch (boxcar, nperseg 128,
             noverlap 64, no detrend, scaling "spectrum") times 2, the constant
             of an FFT scaled by 2/n (|2X/n|^2 against welch's 2|X|^2/n^2)
    psdsd<s> numpy std(ddof=1) over scipy.signal.spectrogram's windows, times 2
    coh      |mean over windows of exp(i(phase1 - phase0))|^2 of channel 0-1
    median<s> band b (b x 4 to b x 4 + 4 Hz, bands 1 to 7): the median
             frequency of the welch powers above, the first bin at which
             their running sum over the band reaches half of the band's sum
    p        scipy.stats.ttest_ind of the 1-s window powers of sensor 0 at 0, 2,
             4, 6 s against those at 8, 10, 12, 14 s
    slope/intercept/r  scipy.stats.linregress of contrast (0 for the first
             four windows, 1 for the last four) on those powers
"""
import os

import numpy as np
from scipy import signal, stats

here = os.path.dirname(os.path.abspath(__file__))
fs, seconds, D, overlap = 128, 16, 128, 64
t = np.arange(fs * seconds) / fs
rng = np.random.RandomState(18)
s0 = 5 * np.sin(2 * np.pi * 10 * t) + 2 * np.sin(2 * np.pi * 20 * t) + rng.normal(0, 1, t.size)
s1 = 4 * np.sin(2 * np.pi * 10 * t + 0.7) + rng.normal(0, 1, t.size)
s2 = 3 * np.sin(2 * np.pi * 33 * t) + rng.normal(0, 0.5, t.size)
data = np.vstack([s0, s1, s2]).astype(np.float32)
data.tofile(os.path.join(here, "spectra_input.f32"))
x = data.astype(np.float64)

lines = []
medians = []
for i in range(3):
    _, pxx = signal.welch(x[i], fs, window="boxcar", nperseg=D, noverlap=overlap, detrend=False,
                          scaling="spectrum")
    _, _, sxx = signal.spectrogram(x[i], fs, window="boxcar", nperseg=D, noverlap=overlap, detrend=False,
                                   scaling="spectrum", mode="psd")
    sd = np.std(sxx * 2, axis=1, ddof=1)
    for k in range(1, D // 2):
        lines.append(f"psd{i} {k} {2 * pxx[k]:.10e}")
        lines.append(f"psdsd{i} {k} {sd[k]:.10e}")
    for band in range(1, 8):
        power = 2 * pxx[4 * band:4 * band + 4]
        reached = np.cumsum(power) >= power.sum() / 2
        medians.append(f"median{i} {band} {4 * band + int(np.argmax(reached))}")

starts = range(0, x.shape[1] - D + 1, D - overlap)
ph = np.array([[np.angle(np.fft.fft(x[i, s:s + D])) for s in starts] for i in range(2)])
coh = np.abs(np.mean(np.exp(1j * (ph[1] - ph[0])), axis=0)) ** 2
for k in range(1, D // 2):
    lines.append(f"coh {k} {coh[k]:.10e}")

def powers(begins):
    return np.array([np.abs(2 / D * np.fft.fft(x[0, b * fs:b * fs + D])) ** 2 for b in begins])

a, b = powers([0, 2, 4, 6]), powers([8, 10, 12, 14])
p = stats.ttest_ind(a, b, axis=0).pvalue
y = np.array([0] * 4 + [1] * 4)
for k in range(1, D // 2):
    lines.append(f"p {k} {p[k]:.10e}")
    fit = stats.linregress(np.concatenate([a[:, k], b[:, k]]), y)
    lines.append(f"slope {k} {fit.slope:.10e}")
    lines.append(f"intercept {k} {fit.intercept:.10e}")
    lines.append(f"r {k} {fit.rvalue:.10e}")

lines += medians
with open(os.path.join(here, "spectra_reference.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
