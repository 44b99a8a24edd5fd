#!/usr/bin/python3
"""Reference averages and t tests of the EDF+ that erp_level_test.cpp writes
(erp_level_reference.txt).

The recording: 4 EEG electrodes (Fz, Cz, Pz, Oz) at 250 Hz in one-second data
records, physical = digital (uV). Every sample is the electrode's DC offset
(50, 100, 150, 200 uV), integer noise from -10 to 10 uV, and on Cz and Pz a
triangle of 12 uV peak at 300 ms after every "A" spot (none after "B"). The
spots: 80 of them, 1.2 s apart from 1 s on, "A" and "B" in turn.

The trials, 126 samples from -100 ms to 400 ms (both ends held), as the
average viewer averages them with its default processors on (the Cephalic
Mean Remover takes from each trial the mean of the samples loaded for it,
the trial itself):
- "on": baseline correction -100..0 ms, each trial less its mean over its
  first 26 samples;
- "off": no baseline correction, each trial less its own mean.

Lines: "avg SETTING COND SENSOR SAMPLE VALUE" (the average) and
"p SETTING SENSOR SAMPLE P" (scipy's two-sample t test, pooled variance,
two-tailed, A against B), samples counted from the trial's start.

Usage: /usr/bin/python3 erp_level_reference.py
"""
import numpy as np
from scipy import stats

RATE, TRIALS, FIRST, STEP, PRE, LENGTH = 250, 80, 250, 300, 25, 126
NAMES = ["Fz", "Cz", "Pz", "Oz"]
M64 = (1 << 64) - 1


def splitmix(x):
    x = (x + 0x9E3779B97F4A7C15) & M64
    z = ((x ^ (x >> 30)) * 0xBF58476D1CE4E5B9) & M64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
    return z ^ (z >> 31)


def value(s, t):
    v = 50 * (s + 1) + splitmix(s * 1000003 + t) % 21 - 10
    if s in (1, 2) and t >= FIRST:
        j, d = divmod(t - FIRST, STEP)
        if j % 2 == 0 and j < TRIALS:
            v += max(0, 12 - abs(d - 75))
    return v


with open("erp_level_reference.txt", "w") as out:
    for setting in ("on", "off"):
        for s, name in enumerate(NAMES):
            epochs = {"A": [], "B": []}
            for j in range(TRIALS):
                onset = FIRST + STEP * j
                e = np.array([value(s, t) for t in range(onset - PRE, onset - PRE + LENGTH)],
                             dtype=np.float32).astype(np.float64)
                e -= e[0:PRE + 1].mean() if setting == "on" else e.mean()
                epochs["A" if j % 2 == 0 else "B"].append(e)
            for cond in ("A", "B"):
                mean = np.array(epochs[cond]).mean(axis=0)
                for k, v in enumerate(mean):
                    out.write("avg %s %s %s %d %.6f\n" % (setting, cond, name, k, v))
            t, p = stats.ttest_ind(np.array(epochs["A"]), np.array(epochs["B"]), axis=0)
            for k, v in enumerate(p):
                out.write("p %s %s %d %.8g\n" % (setting, name, k, v))
