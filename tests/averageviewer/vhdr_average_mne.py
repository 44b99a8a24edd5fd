#!/usr/bin/python3
"""Reference of the automatic average of ../shared/data's brainvision/test.vhdr
(vhdr_average_mne.txt): MNE's Epochs on every "Stimulus" marker, -100 to
400 ms, baseline from the start of the window to the trigger, averaged.

Lines: "trials N", then "C S V" for a few channels C (by name), samples S
from the window's start and values V in microvolts.

Usage: /usr/bin/python3 vhdr_average_mne.py /work/shared/data/brainvision/test.vhdr
"""
import sys

import mne

raw = mne.io.read_raw_brainvision(sys.argv[1], preload=True, verbose="error")
events, ids = mne.events_from_annotations(raw, verbose="error")
stim = {k: v for k, v in ids.items() if k.startswith("Stimulus/")}
epochs = mne.Epochs(raw, events, event_id=stim, tmin=-0.1, tmax=0.4, baseline=(None, 0), preload=True,
                    reject=None, flat=None, reject_by_annotation=False, verbose="error")
evoked = epochs.average(picks="all")
with open("vhdr_average_mne.txt", "w") as out:
    out.write("trials %d\n" % len(epochs))
    for name in ("FP1", "Cz", "O2"):
        row = evoked.get_data(picks=[name])[0] * 1e6
        for s in (0, 50, 100, 101, 250, 500):
            out.write("%s %d %.10g\n" % (name, s, row[s]))
