#!/usr/bin/python3
"""Reference for viewercontrols_test: the first page of FP1 of test.vhdr as
the recording viewer draws it with its default processors, before and after a
5 Hz low-pass, computed here with numpy and scipy from the file's samples.

The viewer loads a page of 5 s (1000 Hz) with 2 s more behind it, for the
filter to settle; the mean remover takes the block's mean away first. The
viewer's Chebyshev low-pass (4 poles, 0.5 % ripple, zero phase, each pass from
rest) puts its cut-off where the response is 3 dB below the ripple peak;
scipy's cheby1 puts its edge at the end of the ripple band, so the edge is
moved down by the Chebyshev ratio cosh(acosh(1/eps)/n) (in the warped
frequency), and the gain is set to 1 at 0 Hz.

Writes: sample, raw less the block's mean, low-passed (µV), every tenth sample.
Usage: make_filtered_page_scipy.py ../shared/data/brainvision/test.eeg
"""
import math
import sys

import numpy as np
import scipy.signal as sg

RATE = 1000.0
CHANNELS = 32
RESOLUTION = 0.5  # µV a unit, from test.vhdr
PAGE = 5000
BLOCK = PAGE + 2000
CUTOFF = 5.0
POLES = 4
RIPPLE = 0.005


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "../shared/data/brainvision/test.eeg"
    samples = np.fromfile(path, dtype="<i2").reshape(-1, CHANNELS)
    fp1 = samples[:BLOCK, 0].astype(np.float64) * RESOLUTION
    raw = fp1 - fp1.mean()

    rp = -20.0 * math.log10(1.0 - RIPPLE)
    eps = math.sqrt(10.0 ** (rp / 10.0) - 1.0)
    ratio = math.cosh(math.acosh(1.0 / eps) / POLES)
    edge = math.atan(math.tan(math.pi * CUTOFF / RATE) / ratio) * RATE / math.pi
    b, a = sg.cheby1(POLES, rp, edge / (RATE / 2.0))
    b = b * (a.sum() / b.sum())
    low = sg.lfilter(b, a, raw)
    low = sg.lfilter(b, a, low[::-1])[::-1]

    out = sys.stdout
    out.write("# sample raw-mean low5 (uV), FP1 of test.vhdr, made by make_filtered_page_scipy.py\n")
    for k in range(0, PAGE, 10):
        out.write("%d %.4f %.4f\n" % (k, raw[k], low[k]))


if __name__ == "__main__":
    main()
