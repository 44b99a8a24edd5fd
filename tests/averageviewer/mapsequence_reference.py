#!/usr/bin/python3
"""Reference of the map sequence (mapsequence_reference.txt).

Six EEG sensors at 500 Hz; sample k of sensor i is
(i + 1) sin(2 pi 3 k / 500) + 0.002 k ((i mod 3) + 1) - i, as float32.
"S1" triggers at 1500 s + 37 (s mod 4) for s = 1 .. 18; trials from 200 ms
before the trigger (100 samples). Six maps over trial samples 0 .. 600 show
samples 0, 100 .. 500: each value is the mean over the trials of the sensor
at that trial sample.

Lines: "sample e v0 .. v5" (one value a sensor).
"""
import numpy as np

rate = 500
k = np.arange(60 * rate, dtype=np.float64)
sensors = np.array([((i + 1) * np.sin(2 * np.pi * 3 * k / rate) + 0.002 * k * ((i % 3) + 1) - i)
                    for i in range(6)]).astype(np.float32)
triggers = [1500 * s + 37 * (s % 4) for s in range(1, 19)]
with open("mapsequence_reference.txt", "w") as out:
    for e in range(0, 600, 100):
        means = [np.mean([float(sensors[i, t - 100 + e]) for t in triggers]) for i in range(6)]
        out.write("sample %d %s\n" % (e, " ".join("%.17g" % v for v in means)))
