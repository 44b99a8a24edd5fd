#!/usr/bin/python3
"""Writes averaging.txt: the averages, standard deviations and per-sample t
tests of a synthetic recording, computed with numpy and scipy from the epochs
themselves.

Run with Debian's python3 (python3-numpy, python3-scipy):
  /usr/bin/python3 averaging_reference.py

The recording (rebuilt sample for sample by averaging_reference_test.cpp):
  250 Hz, 12250 samples, sensors E1 and E2;
  noise of sensor s at sample k: the suite's generator (seed 2024, 15-bit
  values, drawn sensor by sensor, sample by sample) as (v / 32767 - 0.5) * 20;
  120 triggers at 100 + 100 i, "A" for even i and "B" for odd i, each adding
  amp * j (50 - j) / 625 at 0 <= j <= 50 samples after it, amp 8 (E1) and 3
  (E2) after "A", 5 and 4 after "B";
  samples held as 32-bit floats.
Epochs: -100 ms to +100 ms around each trigger, 51 samples, no baseline.
Lines (one value a sample):
  <trace>.<cond>.mean   <trace>.<cond>.sd   (std with ddof=1)
  <trace>.p             (scipy.stats.ttest_ind of A against B, pooled variance)
for the traces E1, E2 and the channel E1-E2; and, with a baseline window of
-100 ms to 0 ms (both ends: the 26 samples from 25 before the trigger to the
trigger itself, their mean taken off each sensor's epoch, each value then
held as a 32-bit float):
  <sensor>.A.baseline.mean   <sensor>.A.baseline.sd
for the sensors E1 and E2.
"""
import os

import numpy as np
import scipy
from scipy import stats

RATE, LENGTH, SEED = 250, 12250, 2024
AMP = {"A": (8, 3), "B": (5, 4)}


def generator(seed):
    state = seed
    while True:
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        yield (state >> 16) & 0x7FFF


def recording():
    draw = generator(SEED)
    noise = np.array([[(next(draw) / 32767.0 - 0.5) * 20.0 for _ in range(LENGTH)] for _ in range(2)])
    triggers = [(100 + 100 * i, "A" if i % 2 == 0 else "B") for i in range(120)]
    signal = noise.copy()
    for t, cond in triggers:
        for j in range(51):
            for s in range(2):
                signal[s, t + j] = noise[s, t + j] + AMP[cond][s] * (j * (50 - j) / 625.0)
    return signal.astype(np.float32), triggers


def main():
    signal, triggers = recording()
    epochs = {c: np.array([signal[:, t - 25:t + 26] for t, k in triggers if k == c], dtype=np.float64)
              for c in ("A", "B")}
    traces = {
        "E1": {c: e[:, 0, :] for c, e in epochs.items()},
        "E2": {c: e[:, 1, :] for c, e in epochs.items()},
        "E1-E2": {c: e[:, 0, :] - e[:, 1, :] for c, e in epochs.items()},
    }
    lines = ["# numpy %s, scipy %s" % (np.__version__, scipy.__version__)]

    def put(name, values):
        lines.append(name + " " + " ".join(repr(float(v)) for v in values))

    for name, by in traces.items():
        for c in ("A", "B"):
            put("%s.%s.mean" % (name, c), by[c].mean(axis=0))
            put("%s.%s.sd" % (name, c), by[c].std(axis=0, ddof=1))
        put("%s.p" % name, stats.ttest_ind(by["A"], by["B"]).pvalue)
    for s, name in enumerate(("E1", "E2")):
        corrected = []
        for t, k in triggers:
            if k != "A":
                continue
            offset = signal[s, t - 25:t + 1].astype(np.float64).mean()
            corrected.append((signal[s, t - 25:t + 26].astype(np.float64) - offset).astype(np.float32))
        corrected = np.array(corrected, dtype=np.float64)
        put("%s.A.baseline.mean" % name, corrected.mean(axis=0))
        put("%s.A.baseline.sd" % name, corrected.std(axis=0, ddof=1))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "averaging.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
