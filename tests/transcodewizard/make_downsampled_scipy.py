#!/usr/bin/python3
"""Reference for transcodewizard_test: test.vhdr taken from 1000 Hz to 500 Hz
as TranscodeWizard does it with the settings a user gets on choosing 500 Hz:
the anti-alias low-pass at 250 Hz (Chebyshev, 4 poles, 0.5 % ripple, forwards
then backwards), then "Mean" of every two samples; computed here with numpy and
scipy from the file's samples.

The filter runs over the whole recording with scipy's own edge handling
(sosfiltfilt, odd extension of 2 s, as long as the converter's filters settle
over inside a recording). The converter puts its Chebyshev cut-off where the
response is 3 dB below the ripple peak; scipy's cheby1 puts its edge at the end
of the ripple band, so the edge is moved down by the Chebyshev ratio
cosh(acosh(1/eps)/n) (in the warped frequency), and the gain is set to 1 at
0 Hz. A last block of one sample is its own mean.

Writes: channel, output sample, value (µV): every one of the first and last 40
output samples of FP1, O1 and Cz, and every 25th between them.
Usage: make_downsampled_scipy.py ../shared/data/brainvision/test.eeg > downsampled_scipy.txt
"""
import math
import sys

import numpy as np
import scipy.signal as sg

RATE = 1000.0
CHANNELS = 32
RESOLUTION = 0.5  # µV a unit, from test.vhdr
FACTOR = 2
CUTOFF = 250.0
POLES = 4
RIPPLE = 0.005
PADDING = 2000  # 2 s
PICKED = {"FP1": 0, "O1": 8, "Cz": 16}
ENDS = 40


def lowpass_sos(rate=RATE, cutoff=CUTOFF):
    """The converter's anti-alias low-pass at `cutoff` for `rate` (also used by
    make_paused_scipy.py)."""
    rp = -20.0 * math.log10(1.0 - RIPPLE)
    eps = math.sqrt(10.0 ** (rp / 10.0) - 1.0)
    ratio = math.cosh(math.acosh(1.0 / eps) / POLES)
    edge = math.atan(math.tan(math.pi * cutoff / rate) / ratio) * rate / math.pi
    sos = sg.cheby1(POLES, rp, edge / (rate / 2.0), output="sos")
    gain = np.prod(sos[:, :3].sum(axis=1) / sos[:, 3:].sum(axis=1))
    sos[0, :3] /= gain
    return sos


def block_means(y):
    n = len(y)
    return np.array([y[p : min(p + FACTOR, n)].mean() for p in range(0, n, FACTOR)])


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "../shared/data/brainvision/test.eeg"
    samples = np.fromfile(path, dtype="<i2").reshape(-1, CHANNELS)
    sos = lowpass_sos()
    out = sys.stdout
    out.write("# channel sample value (uV): test.vhdr at 500 Hz, made by make_downsampled_scipy.py\n")
    for name, column in PICKED.items():
        x = samples[:, column].astype(np.float32).astype(np.float64) * RESOLUTION
        y = block_means(sg.sosfiltfilt(sos, x, padtype="odd", padlen=PADDING))
        m = len(y)
        for k in range(m):
            if k < ENDS or k >= m - ENDS or k % 25 == 0:
                out.write("%s %d %.5f\n" % (name, k, y[k]))


if __name__ == "__main__":
    main()
