#!/usr/bin/python3
"""What MNE-Python (Debian's python3-mne) reads of a converted recording's
samples, for the test of conversions to a lower rate.

    /usr/bin/python3 mne_samples.py rec.EDF|rec.vhdr
Prints "rate R", "samples N", then one line "channel C V0 V1 ..." a channel,
its values in the file's own unit (MNE's volts back to µV).
"""
import sys

import mne

path = sys.argv[1]
if path.lower().endswith(".vhdr"):
    raw = mne.io.read_raw_brainvision(path, verbose="error")
else:
    raw = mne.io.read_raw_edf(path, verbose="error")
print("rate %g" % raw.info["sfreq"])
print("samples %d" % raw.n_times)
data = raw.get_data() * 1e6
for c, row in enumerate(data):
    print("channel %d %s" % (c, " ".join("%.4f" % v for v in row)))
