#!/usr/bin/python3
"""Reference values of the ERP measures (measures_reference.txt).

Four trials of 3 channels x 10 samples at 1000 Hz; trial 2 is rejected, so
the average is the mean of trials 0, 1 and 3. Channel 1 lies about -120 µV,
channel 2 about +120 µV. The second average is 6
samples long and lacks channel 2. Cursors 2 and 7.

Lines: "trial t c v0 .. v9", "second c v0 .. v5", then "measure NAME MODE c value"
with MODE main or diff.
"""
import numpy as np

rng = np.random.default_rng(26)
trials = rng.normal(0.0, 10.0, size=(4, 3, 10))
# Channel 1 stays below zero and channel 2 above it: no measure may lean on a
# start value of 0.
trials[:, 1] -= 120.0
trials[:, 2] += 120.0
second = rng.normal(0.0, 10.0, size=(2, 6))
accepted = trials[[0, 1, 3]].mean(axis=0)
left, right, rate = 2, 7, 1000.0

with open("measures_reference.txt", "w") as out:
    for t in range(4):
        for c in range(3):
            out.write("trial %d %d %s\n" % (t, c, " ".join("%.17g" % v for v in trials[t, c])))
    for c in range(2):
        out.write("second %d %s\n" % (c, " ".join("%.17g" % v for v in second[c])))
    for mode in ("main", "diff"):
        for c in range(3):
            w = accepted[c]
            if mode == "diff":
                if c >= 2:
                    continue
                w = np.concatenate([w[:6] - second[c], np.full(4, np.nan)])
            vals = {
                "Ampli": w[left],
                "Delta": w[left] - w[right],
                "Area": np.abs(w[left:right]).sum() / rate,
                "Mean": w[left:right].sum() / (right - left),
            }
            for name, v in vals.items():
                out.write("measure %s %s %d %.17g\n" % (name, mode, c, v))
