#!/usr/bin/python3
"""Band peak frequencies of the recording viewer's EEG measures, by numpy.

Each case is a float32 signal x(i) = offset + a1 sin(2 pi f1 i / rate)
+ a2 sin(2 pi f2 i / rate + 0.3) + 0.5 cos(2 pi f3 i / rate); the samples
first .. last - 1 are zero-padded to N = 2^(ceil(log2(n)) + 1), n = last - first + 1,
and the peak of |rfft|^2 over the bins of each band (lowest bin on a tie)
gives bin * rate / N. Also the plain measures of the same interval, on
signals about zero and on stretches that stay below or above it.
Writes measures_eeg_numpy.txt beside this script.
"""
import math
import os

import numpy as np

CASES = [
    # rate, f1, a1, f2, a2, f3, offset, first, last
    (256, 10.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0, 512),
    (250, 6.0, 2.0, 20.0, 3.0, 0.0, 0.0, 10, 700),
    (500, 9.5, 4.0, 24.0, 1.0, 2.0, 0.0, 100, 1400),
    (1000, 11.0, 1.0, 17.5, 5.0, 30.0, 0.0, 0, 999),
    (200, 3.0, 7.0, 13.0, 0.5, 0.0, 0.0, 3, 150),
    # -115 to -125 µV, -400 mV, and a stretch that stays above zero
    (256, 10.0, 4.0, 3.0, 1.0, 0.0, -120.0, 10, 300),
    (512, 2.0, 50.0, 0.0, 0.0, 0.0, -400000.0, 0, 400),
    (250, 7.0, 2.0, 21.0, 1.5, 0.0, 35.0, 5, 260),
]
BANDS = [("Alpha", 8.0, 12.0), ("Beta", 12.5, 30.0), ("Dominant", 1.0, 32.0)]


def signal(rate, f1, a1, f2, a2, f3, offset, count):
    i = np.arange(count, dtype=np.float64)
    x = offset + a1 * np.sin(2 * np.pi * f1 * i / rate)
    x += a2 * np.sin(2 * np.pi * f2 * i / rate + 0.3)
    if f3:
        x += 0.5 * np.cos(2 * np.pi * f3 * i / rate)
    return x.astype(np.float32)


def main():
    lines = []
    for rate, f1, a1, f2, a2, f3, offset, first, last in CASES:
        x32 = signal(rate, f1, a1, f2, a2, f3, offset, last + 1)
        x = x32.astype(np.float64)
        n = last - first + 1
        values = {}
        if n < rate // 2:
            for name, _, _ in BANDS:
                values[name] = -9999999.0
        else:
            k = math.ceil(math.log(n) / 0.6931471805599453)
            N = 2 ** (k + 1)
            padded = np.zeros(N)
            padded[: last - first] = x[first:last]
            power = np.abs(np.fft.rfft(padded)) ** 2
            for name, low, high in BANDS:
                lo, hi = int(N * low / rate), int(N * high / rate)
                band = power[lo:hi]
                best = lo + int(np.argmax(band)) if band.size and band.max() > 2.2250738585072014e-308 else 0
                values[name] = best * rate / N
        seg = x[first:last]
        values["Ampli"] = x[first]
        values["DeltaV"] = float(np.float32(x32[first] - x32[last]))
        values["Power"] = x[first] ** 2
        values["Average"] = x[first : last + 1].mean()
        values["Area"] = np.abs(seg).sum() / (rate * (last - first))
        values["Max"] = seg.max()
        values["MaxAbs"] = np.abs(seg).max()
        text = " ".join(f"{k}={v:.12g}" for k, v in values.items())
        lines.append(f"{rate} {f1} {a1} {f2} {a2} {f3} {offset} {first} {last} {text}")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "measures_eeg_numpy.txt")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
