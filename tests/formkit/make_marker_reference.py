#!/usr/bin/python3
"""Writes eventcalc_markers_reference.txt: what the event calculator must find in
the BrainVision test recording, computed with numpy from MNE's annotations.

  after254 <sample>          the first S255 whose onset lies after each 254
  pattern <begin> <end>      S253 then the next S255, at most 1000 ms apart
"""
import json
import pathlib

import numpy as np

here = pathlib.Path(__file__).resolve().parent
ref = json.loads((here / "../../../shared/data/brainvision/test.mne.json").read_text())
sf = ref["sfreq"]


def onsets(description):
    return np.array(sorted(round(a["onset"] * sf) for a in ref["annotations"] if a["description"] == description))


e254 = onsets("Event/254")
s253 = onsets("Stimulus/S253")
s255 = onsets("Stimulus/S255")

lines = []
idx = np.searchsorted(s255, e254, side="right")
lines += [f"after254 {s255[i]}" for i in idx if i < len(s255)]
# Markers of one sample are spots: the search for the next type starts at the spot.
idx = np.searchsorted(s255, s253, side="right")
for b, i in zip(s253, idx):
    if i < len(s255) and (s255[i] - b) * 1000 / sf <= 1000:
        lines.append(f"pattern {b} {s255[i]}")
(here / "eventcalc_markers_reference.txt").write_text("\n".join(lines) + "\n")
