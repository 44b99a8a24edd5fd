#!/usr/bin/python3
"""What MNE-Python (Debian's python3-mne) reads of a converted recording's
time line: its sample count, its start and its annotations, for the test of
conversions of a selection of events.

    /usr/bin/python3 mne_events.py rec.EDF|rec.vhdr
Prints "samples N", "date YYYY-MM-DD HH:MM:SS" (or "date none") and one line
"event ONSET DURATION NAME" an annotation, in samples, ordered by onset then
name; NAME is the part of MNE's description after its last "/" (a
BrainVision marker reads "type/description"). The segment marker that every
BrainVision writer puts at the start is left out. Channel names follow on a
line "names A|B|...".
"""
import sys

import mne

path = sys.argv[1]
if path.lower().endswith(".vhdr"):
    raw = mne.io.read_raw_brainvision(path, verbose="error")
else:
    raw = mne.io.read_raw_edf(path, verbose="error")
rate = raw.info["sfreq"]
print("samples %d" % raw.n_times)
date = raw.info["meas_date"]
print("date %s" % (date.strftime("%Y-%m-%d %H:%M:%S") if date else "none"))
events = []
for a in raw.annotations:
    if a["description"].startswith("New Segment/"):
        continue
    events.append((round(a["onset"] * rate), round(a["duration"] * rate), a["description"].split("/")[-1]))
for onset, duration, name in sorted(events):
    print("event %d %d %s" % (onset, duration, name))
print("names %s" % "|".join(raw.ch_names))
