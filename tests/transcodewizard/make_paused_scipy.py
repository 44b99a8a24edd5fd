#!/usr/bin/python3
"""Reference for transcodewizard_test: edfPlusD.edf (EDF+D, 200 Hz, records of
1 s dated 0, 2, 4-9, 12, 15 and 19 s, so six stretches with pauses between)
taken to 100 Hz as TranscodeWizard does it with the settings a user gets on
choosing 100 Hz: the anti-alias low-pass at 50 Hz (Chebyshev, 4 poles, 0.5 %
ripple, forwards then backwards), then "Mean" of every two samples. Each
stretch is filtered alone, with scipy's odd extension at both of its ends as
long as the converter's filters settle (2 s, or the stretch's length less one
sample), as make_downsampled_scipy.py does at a recording's ends.

The Chebyshev edge is placed as in make_downsampled_scipy.py (the converter's
cut-off is where the response is 3 dB below the ripple peak). The samples are
the file's digital values scaled by its header, held as 32-bit floats as the
reader holds them.

Writes: channel, output sample, value (µV): the first and last 8 output
samples of every stretch and every 7th between, of four channels.
Usage: make_paused_scipy.py ../shared/data/edf/edfPlusD.edf > paused_scipy.txt
"""
import math
import sys

import numpy as np
import scipy.signal as sg

RATE = 200.0
FACTOR = 2
CUTOFF = 50.0
POLES = 4
RIPPLE = 0.005
SETTLE = 400  # 2 s
PICKED = ("squarewave", "ECG", "noise", "sine 17 Hz")
ENDS = 8


def lowpass_sos():
    rp = -20.0 * math.log10(1.0 - RIPPLE)
    eps = math.sqrt(10.0 ** (rp / 10.0) - 1.0)
    ratio = math.cosh(math.acosh(1.0 / eps) / POLES)
    edge = math.atan(math.tan(math.pi * CUTOFF / RATE) / ratio) * RATE / math.pi
    sos = sg.cheby1(POLES, rp, edge / (RATE / 2.0), output="sos")
    gain = np.prod(sos[:, :3].sum(axis=1) / sos[:, 3:].sum(axis=1))
    sos[0, :3] /= gain
    return sos


def read_edf(path):
    raw = open(path, "rb").read()
    ns = int(raw[252:256])
    records = int(raw[236:244])
    field = lambda at, width, k: raw[at + k * width : at + (k + 1) * width].decode().strip()
    at = 256
    labels = [field(at, 16, k) for k in range(ns)]
    at += ns * (16 + 80 + 8)
    pmin = [float(field(at, 8, k)) for k in range(ns)]
    pmax = [float(field(at + ns * 8, 8, k)) for k in range(ns)]
    dmin = [float(field(at + ns * 16, 8, k)) for k in range(ns)]
    dmax = [float(field(at + ns * 24, 8, k)) for k in range(ns)]
    at += ns * (32 + 80)
    counts = [int(field(at, 8, k)) for k in range(ns)]
    data = np.frombuffer(raw[256 * (ns + 1) :], dtype="<i2")
    record = sum(counts)
    data = data[: records * record].reshape(records, record)
    signals, start = {}, 0
    for k in range(ns):
        d = data[:, start : start + counts[k]].reshape(-1).astype(np.float64)
        start += counts[k]
        gain = (pmax[k] - pmin[k]) / (dmax[k] - dmin[k])
        signals[labels[k]] = (pmin[k] + (d - dmin[k]) * gain).astype(np.float32).astype(np.float64)
    return signals


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "../shared/data/edf/edfPlusD.edf"
    signals = read_edf(path)
    # The stretches in records: 0 | 2 | 4-9 | 12 | 15 | 19.
    stretches = [(0, 1), (1, 2), (2, 8), (8, 9), (9, 10), (10, 11)]
    per = int(RATE)
    sos = lowpass_sos()
    out = sys.stdout
    out.write("# channel sample value (uV): edfPlusD.edf at 100 Hz, made by make_paused_scipy.py\n")
    for name in PICKED:
        x = signals[name]
        at = 0
        for b, e in stretches:
            piece = x[b * per : e * per]
            y = sg.sosfiltfilt(sos, piece, padtype="odd", padlen=min(SETTLE, len(piece) - 1))
            y = np.array([y[p : p + FACTOR].mean() for p in range(0, len(y), FACTOR)])
            m = len(y)
            for k in range(m):
                if k < ENDS or k >= m - ENDS or k % 7 == 0:
                    out.write("%s %d %.5f\n" % (name.replace(" ", "_"), at + k, y[k]))
            at += m


if __name__ == "__main__":
    main()
