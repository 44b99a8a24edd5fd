#!/usr/bin/python3
"""Reads a BrainVision recording with MNE-Python (Debian's python3-mne) and
prints what bvawriter_test compares: rate, sample count, channel names, the
units of the header, the start date, the samples of every channel as MNE
gives them (volts for voltage channels, µS as siemens, other units as stored)
and the markers as onset sample, length and description.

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
print("units %s" % "|".join(raw._orig_units.get(n, "") for n in raw.ch_names))
date = raw.info["meas_date"]
print("date %s" % (date.strftime("%Y-%m-%d %H:%M:%S.%f") if date else "none"))
data = raw.get_data()
for i, name in enumerate(raw.ch_names):
    print("values %s" % " ".join("%.9g" % v for v in data[i]))
for a in raw.annotations:
    print("marker %d %d %s" % (round(a["onset"] * raw.info["sfreq"]), round(a["duration"] * raw.info["sfreq"]), a["description"]))
