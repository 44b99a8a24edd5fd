#!/usr/bin/python3
"""Reference of the t test between the "A" and "B" averages of the recording
of ttest_recording.h (ttest_reference.txt): scipy's two-sample t test (pooled
variance, two-tailed) at every sample of the epochs of Fz, Cz and Pz, -100 to
400 ms around each stimulus, each epoch less its mean over -100..0 ms (the
averages' baseline correction; the viewer's mean remover only shifts a whole
epoch, which that correction takes away again).

Lines: "SENSOR SAMPLE P", samples counted from the epoch's start.

Usage: /usr/bin/python3 ttest_reference.py
"""
import numpy as np
from scipy import stats

RATE, SECONDS, TRIALS = 250, 80, 60
NAMES = ["Fp1", "Fp2", "F7", "F3", "Fz", "F4", "F8", "T3", "C3", "Cz",
         "C4", "T4", "T5", "P3", "Pz", "P4", "T6", "O1", "O2"]
M = 0xFFFFFFFF


def uniform(sensor, index):
    x = (index * 2654435761 + sensor * 97 + 1) & M
    x ^= x >> 15
    x = (x * 2246822519) & M
    x ^= x >> 13
    return x / 4294967296.0 - 0.5


def value(sensor, k):
    v = 10.0 * (uniform(sensor, 3 * k) + uniform(sensor, 3 * k + 1) + uniform(sensor, 3 * k + 2))
    v += 30.0 * np.sin(2.0 * np.pi * k / (RATE * 7.3)) + 15.0 * sensor / 19.0
    if sensor in (9, 14) and k >= 250:
        trial, d = divmod(k - 250, 300)
        if trial % 2 == 0 and trial < TRIALS and 56 <= d <= 93:
            v += 12.0 * np.sin(np.pi * (d - 56) / 37.0)
    return np.float32(v)


with open("ttest_reference.txt", "w") as out:
    for name in ("Fz", "Cz", "Pz"):
        i = NAMES.index(name)
        epochs = {"A": [], "B": []}
        for j in range(TRIALS):
            onset = 250 + 300 * j
            e = np.array([value(i, k) for k in range(onset - 25, onset + 100)], dtype=np.float64)
            e -= e[0:26].mean()  # -100 ms to 0 ms, both ends held
            epochs["A" if j % 2 == 0 else "B"].append(e)
        t, p = stats.ttest_ind(np.array(epochs["A"]), np.array(epochs["B"]), axis=0)
        for s, v in enumerate(p):
            out.write("%s %d %.8g\n" % (name, s, v))
