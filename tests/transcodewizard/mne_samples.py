#!/usr/bin/python3
"""What MNE-Python (Debian's python3-mne) reads of a converted recording's
samples, for the test of conversions to a lower rate.

    /usr/bin/python3 mne_samples.py rec.EDF|rec.vhdr
Prints "rate R", "samples N", then one line "channel C V0 V1 ..." a channel,
its values in the file's own unit (MNE's volts back to µV; a channel of no
voltage unit as MNE reads it).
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
data = raw.get_data()
volts = ("V", "mV", "\u00b5V", "uV", "nV")
for c, row in enumerate(data):
    if raw._orig_units.get(raw.ch_names[c], "uV") in volts:
        row = row * 1e6
    print("channel %d %s" % (c, " ".join("%.4f" % v for v in row)))
