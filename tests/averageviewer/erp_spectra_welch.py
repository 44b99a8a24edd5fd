#!/usr/bin/python3
"""Reference of the spectra the average viewer computes over the accepted
trials of ../shared/data's brainvision/test.vhdr (erp_spectra_welch.txt):
the trials of the "S255" stimulus markers from -100 ms for 1200 ms (all
accepted), each cut into FFT windows that start at the trial's start and do
not overlap, the taper a ".wnd" file of src/psdkit/windows resampled as the
spectral analysis resamples it (value round(k * count / n)), the power of
every window by scipy.signal.welch (no detrend, scaling "spectrum") and
averaged over every window of every trial. The samples are those the viewer
holds with its default processors on: the spectral analysis reads the
recording in blocks that start at a window (16 windows long, at most 65536
samples, cut at the recording's end; a new block when a window leaves the
last) and the "Cephalic Mean Remover" takes each block's mean away. The mean
power per bin is written on the viewer's scale, the square of an FFT scaled
by 2/n: welch's value times 2 (sum w)^2 / n^2.

Lines: "SET CHANNEL BIN VALUE", SET "rect1" (1 s, Rectangular) or "hamming05"
(0.5 s, Hamming), values in uV^2 for bins 1 to n/2 - 1 of a few channels.

Usage: /usr/bin/python3 erp_spectra_welch.py /work/shared/data/brainvision/test.vhdr
"""
import os
import sys

import mne
import numpy as np
from scipy import signal

here = os.path.dirname(os.path.abspath(__file__))
windows = os.path.join(here, "../../src/psdkit/windows")


def taper(name, n):
    raw = open(os.path.join(windows, name + ".wnd"), "rb").read()
    count = int(np.frombuffer(raw[:4], dtype="<i4")[0])
    values = np.frombuffer(raw[4:4 + 4 * count], dtype="<f4").astype(np.float64)
    index = np.minimum(np.round(np.arange(n) * count / n).astype(int), count - 1)
    return values[index]


raw = mne.io.read_raw_brainvision(sys.argv[1], preload=True, verbose="error")
fs = int(raw.info["sfreq"])
events, ids = mne.events_from_annotations(raw, verbose="error")
starts = [e[0] - fs // 10 for e in events if e[2] == ids["Stimulus/S255"]]
trial = int(1.2 * fs) + 1
channels = ("FP1", "Cz", "O2")
with open(os.path.join(here, "erp_spectra_welch.txt"), "w") as out:
    for name, seconds, window in (("rect1", 1.0, "Rectangular"), ("hamming05", 0.5, "Hamming")):
        n = int(seconds * fs)
        w = taper(window, n)
        for channel in channels:
            x = raw.get_data(picks=[channel])[0] * 1e6
            block = max(n, min(16 * n, 65536))
            first, loaded, mean = -1, 0, 0.0
            total, count = 0.0, 0
            for s in starts:
                for w0 in range(s, s + trial - n + 1, n):
                    if first < 0 or w0 < first or w0 + n > first + loaded:
                        first, loaded = w0, min(block, len(x) - w0)
                        mean = x[first:first + loaded].mean()
                    _, p = signal.welch(x[w0:w0 + n] - mean, fs, window=w, nperseg=n, noverlap=0, detrend=False,
                                        scaling="spectrum")
                    total = total + p
                    count += 1
            power = total / count * 2 * w.sum() ** 2 / n ** 2
            for b in range(1, n // 2):
                out.write("%s %s %d %.10e\n" % (name, channel, b, power[b]))
