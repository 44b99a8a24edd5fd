#!/usr/bin/python3
"""Writes dspwindows.txt: numpy's symmetric hamming, hanning and blackman windows
(the same as scipy.signal.windows.hamming/hann/blackman with sym=True).

Run with Debian's python3 (python3-numpy): /usr/bin/python3 dspwindows_reference.py
"""
import os

import numpy as np

lines = ["# window.n values... (numpy %s)" % np.__version__]
for n in (1, 2, 3, 5, 16, 33, 256):
    for name, fn in (("hamming", np.hamming), ("hanning", np.hanning), ("blackman", np.blackman)):
        lines.append("%s.%d %s" % (name, n, " ".join(repr(float(v)) for v in fn(n))))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "dspwindows.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
