#!/usr/bin/python3
"""Makes edf_spectra_reference.txt for the EDF test of spectra_reference_test.cpp.

Usage: /usr/bin/python3 tests/freqstore/make_edf_spectra_reference.py [../shared/data/edf/test_generator.edf]
Reads the recording with MNE (Debian's python3-mne), takes the signals in the
file's units (uV, as the recording object holds them) and writes "name bin
value" lines: the mean power per bin of scipy.signal.welch (boxcar, nperseg
400 = 2 s at 200 Hz, noverlap 200, no detrend, scaling "spectrum") times 2,
the constant of an FFT scaled by 2/n, for the sines at 8 and 15 Hz and the
noise, bins 1 to 199.
"""
import os
import sys

import mne
from scipy import signal

here = os.path.dirname(os.path.abspath(__file__))
path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../../shared/data/edf/test_generator.edf")
raw = mne.io.read_raw_edf(path, preload=True, verbose="error")
fs = raw.info["sfreq"]
lines = []
for name in ("sine 8 Hz", "sine 15 Hz", "noise"):
    x = raw.get_data(picks=[name])[0] * 1e6
    _, pxx = signal.welch(x, fs, window="boxcar", nperseg=400, noverlap=200, detrend=False, scaling="spectrum")
    for k in range(1, 200):
        lines.append(f"{name.replace(' ', '_')} {k} {2 * pxx[k]:.10e}")
with open(os.path.join(here, "edf_spectra_reference.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
