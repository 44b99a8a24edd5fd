#!/usr/bin/python3
"""Writes int32/rec.vhdr, .eeg and .vmrk (a small BrainVision recording of
32-bit integer samples, as an analysis program exports it) and prints what
MNE-Python reads from it: the values of every channel in microvolts (its
resolution and unit applied) and its markers as onset sample, length and name.

    /usr/bin/python3 make_int32_fixture.py > int32_reference.txt
"""
import os

import mne
import numpy as np

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "int32")
names = ["Fz", "Cz", "Pz"]
resolutions = [0.1, 0.0488281, 1.0]
units = ["\u00b5V", "\u00b5V", "nV"]
n = 40
rng = np.random.default_rng(107)
data = rng.integers(-2_000_000_000, 2_000_000_000, size=(n, len(names)), dtype=np.int32)
# The extremes and values a 32-bit float cannot hold exactly.
data[0] = [np.iinfo(np.int32).min, np.iinfo(np.int32).max, 16_777_217]
data[1] = [-1, 0, 1]
data.astype("<i4").tofile(os.path.join(here, "rec.eeg"))

header = ["Brain Vision Data Exchange Header File Version 1.0", "", "[Common Infos]", "Codepage=UTF-8",
          "DataFile=rec.eeg", "MarkerFile=rec.vmrk", "DataFormat=BINARY", "DataOrientation=MULTIPLEXED",
          "NumberOfChannels=%d" % len(names), "SamplingInterval=2000", "", "[Binary Infos]",
          "BinaryFormat=INT_32", "", "[Channel Infos]"]
header += ["Ch%d=%s,,%s,%s" % (i + 1, c, r, u) for i, (c, r, u) in enumerate(zip(names, resolutions, units))]
open(os.path.join(here, "rec.vhdr"), "w", encoding="utf-8", newline="\r\n").write("\n".join(header) + "\n")
markers = ["Brain Vision Data Exchange Marker File, Version 1.0", "", "[Common Infos]", "Codepage=UTF-8",
           "DataFile=rec.eeg", "", "[Marker Infos]", "Mk1=New Segment,,1,1,0,20261225101500000000",
           "Mk2=Stimulus,S  1,5,1,0", "Mk3=Response,R  2,21,3,0"]
open(os.path.join(here, "rec.vmrk"), "w", encoding="utf-8", newline="\r\n").write("\n".join(markers) + "\n")

raw = mne.io.read_raw_brainvision(os.path.join(here, "rec.vhdr"), preload=True, verbose="error")
print("rate %d" % round(raw.info["sfreq"]))
print("samples %d" % raw.n_times)
values = raw.get_data()
for i, name in enumerate(raw.ch_names):
    # MNE gives volts.
    print("channel %s %s" % (name, " ".join("%.9g" % (v * 1e6) for v in values[i])))
for a in raw.annotations:
    print("marker %d %d %s" % (round(a["onset"] * raw.info["sfreq"]), round(a["duration"] * raw.info["sfreq"]),
                               a["description"]))
