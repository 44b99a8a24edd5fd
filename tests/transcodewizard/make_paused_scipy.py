#!/usr/bin/python3
"""Reference for transcodewizard_test: two recordings stopped and started,
taken to a lower rate as TranscodeWizard does it with the settings a user gets
on choosing the rate: the anti-alias low-pass at half of it (Chebyshev, 4
poles, 0.5 % ripple, forwards then backwards), then "Mean" of every block.
Each stretch is filtered alone, with scipy's odd extension at both of its ends
as long as the converter's filters settle (2 s, or the stretch's length less
one sample), as make_downsampled_scipy.py does at a recording's ends.

- edfPlusD.edf (EDF+D, 200 Hz, records of 1 s dated 0, 2, 4-9, 12, 15 and
  19 s, so six stretches with pauses between) to 100 Hz;
- the ANT recording test_CA_208_start_stop.cnt (1000 Hz, stretches of 3828,
  3828 and 3431 samples) to 250 Hz, its samples read from the BrainVision
  twin the amplifier maker's software exported (32-bit floats in uV).

The Chebyshev edge is placed as in make_downsampled_scipy.py (the converter's
cut-off is where the response is 3 dB below the ripple peak). The samples are
the file's digital values scaled by its header, held as 32-bit floats as the
reader holds them.

Writes: channel, output sample, value (µV): the first and last 8 output
samples of every stretch and every 7th between, of four channels of
edfPlusD.edf ("ant_FC5" and "ant_BIP9": the first and last 4 and every 50th).
Usage: make_paused_scipy.py ../shared/data > paused_scipy.txt
"""
import math
import sys

import os

import numpy as np
import scipy.signal as sg

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_downsampled_scipy import lowpass_sos  # noqa: E402  (the converter's low-pass)

PICKED = ("squarewave", "ECG", "noise", "sine 17 Hz")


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


def write_stretches(out, prefix, x, stretches, rate, factor, ends, every):
    sos = lowpass_sos(rate, rate / factor / 2.0)
    settle = int(2 * rate)
    at = 0
    for b, e in stretches:
        piece = x[b:e]
        y = sg.sosfiltfilt(sos, piece, padtype="odd", padlen=min(settle, len(piece) - 1))
        y = np.array([y[p : p + factor].mean() for p in range(0, len(y), factor)])
        m = len(y)
        for k in range(m):
            if k < ends or k >= m - ends or k % every == 0:
                out.write("%s %d %.5f\n" % (prefix, at + k, y[k]))
        at += m


def read_vhdr_floats(path, channels, names):
    data = np.fromfile(path, dtype="<f4").reshape(-1, channels)
    return {n: data[:, i].astype(np.float64) for i, n in names.items()}


def main():
    shared = sys.argv[1] if len(sys.argv) > 1 else "../shared/data"
    out = sys.stdout
    out.write("# channel sample value (uV): edfPlusD.edf at 100 Hz and test_CA_208_start_stop.cnt at 250 Hz,"
              " made by make_paused_scipy.py\n")
    signals = read_edf(shared + "/edf/edfPlusD.edf")
    # The stretches in records of 200 samples: 0 | 2 | 4-9 | 12 | 15 | 19.
    stretches = [(b * 200, e * 200) for b, e in [(0, 1), (1, 2), (2, 8), (8, 9), (9, 10), (10, 11)]]
    for name in PICKED:
        write_stretches(out, name.replace(" ", "_"), signals[name], stretches, 200.0, 2, 8, 7)
    # 88 channels, FC5 the 9th and BIP9 the 73rd.
    ant = read_vhdr_floats(shared + "/ant/test_CA_208_start_stop.eeg", 88, {8: "FC5", 72: "BIP9"})
    for name in ("FC5", "BIP9"):
        write_stretches(out, "ant_" + name, ant[name], [(0, 3828), (3828, 7656), (7656, 11087)], 1000.0, 4, 4, 50)


if __name__ == "__main__":
    main()
