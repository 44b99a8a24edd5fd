#!/usr/bin/python3
"""Prints the markers MNE-Python reads from a BrainVision recording (its
header, the marker file it names), one tab-separated line an item, for the
test of the Events Manager's marker export:

  DATE <yyyy-mm-dd hh:mm:ss.fff, or none>
  AN <onset sample> <duration in samples> <description>

Usage: /usr/bin/python3 vmrk_markers_mne.py <file.vhdr>
"""
import sys

import mne

raw = mne.io.read_raw_brainvision(sys.argv[1], verbose="error")
sfreq = raw.info["sfreq"]
annotations = raw.annotations
date = raw.info["meas_date"]
print("DATE\t" + (date.strftime("%Y-%m-%d %H:%M:%S.%f")[:-3] if date is not None else "none"))
for a in annotations:
    print(f"AN\t{round((a['onset'] - raw.first_time) * sfreq)}\t{round(a['duration'] * sfreq)}\t{a['description']}")
