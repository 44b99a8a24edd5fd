#!/usr/bin/python3
"""Reads a BrainVision recording with MNE-Python (Debian's python3-mne) and
prints what bvawriter_test compares: rate, sample count, channel names, the
samples of every channel in file units (MNE gives volts for the microvolt
default unit) and the markers as onset sample, length and description.

    /usr/bin/python3 mne_readback.py rec.vhdr
Exit status 77 when MNE is not installed.
"""
import sys

try:
    import mne
except ImportError:
    sys.exit(77)

raw = mne.io.read_raw_brainvision(sys.argv[1], preload=True, verbose="error")
print("rate %d" % round(raw.info["sfreq"]))
print("samples %d" % raw.n_times)
print("names %s" % "|".join(raw.ch_names))
data = raw.get_data()
for i, name in enumerate(raw.ch_names):
    # The writer states no unit: MNE takes microvolts and scales to volts.
    print("values %s" % " ".join("%.4f" % (v * 1e6) for v in data[i]))
for a in raw.annotations:
    print("marker %d %d %s" % (round(a["onset"] * raw.info["sfreq"]), round(a["duration"] * raw.info["sfreq"]), a["description"]))
