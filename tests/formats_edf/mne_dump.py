#!/usr/bin/python3
"""Prints what MNE-Python reads from a recording, one tab-separated line an
item, for the tests that compare the suite's reading or writing with it:

  RATE <sfreq> <samples>
  DATE <yyyy-mm-dd hh:mm:ss.ffffff, or none>
  CH <name> <unit text in the file> <MNE unit: V or other> <value at each index...>
  AN <onset s> <duration s> <description>

Values are MNE's (volts for voltage channels). Usage:
  /usr/bin/python3 mne_dump.py <file> <index,index,...>
"""
import sys

import mne

path = sys.argv[1]
indexes = [int(i) for i in sys.argv[2].split(",")] if len(sys.argv) > 2 and sys.argv[2] else []
raw = mne.io.read_raw(path, preload=True, verbose="error")
data = raw.get_data()
print(f"RATE\t{raw.info['sfreq']:.6f}\t{raw.n_times}")
date = raw.info["meas_date"]
print("DATE\t" + (date.strftime("%Y-%m-%d %H:%M:%S.%f") if date is not None else "none"))
units = getattr(raw, "_orig_units", None) or {}
for k, name in enumerate(raw.ch_names):
    kind = "V" if raw.info["chs"][k]["unit"] == mne.io.constants.FIFF.FIFF_UNIT_V else "other"
    values = "\t".join(repr(float(data[k][i])) if i < raw.n_times else "nan" for i in indexes)
    print(f"CH\t{name}\t{units.get(name, '')}\t{kind}\t{values}")
for a in raw.annotations:
    print(f"AN\t{a['onset']!r}\t{a['duration']!r}\t{a['description']}")
