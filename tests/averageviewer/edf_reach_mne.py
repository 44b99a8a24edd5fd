#!/usr/bin/python3
"""Reference of the average a user builds on ../shared/data's edf/test.edf
(edf_reach_mne.txt): MNE's Epochs on the "start" and "type B" annotations,
0 to 1000 ms, no baseline correction, averaged. The viewer draws each curve
about its mean over the window (what the mean remover takes from every
trial), so each line gives a channel's farthest reach from that mean.

Lines: "C REACH MS": channel C (by name), the largest |average - its mean| in
microvolts, and the time in ms of that sample from the trigger.

Usage: /usr/bin/python3 edf_reach_mne.py /work/shared/data/edf/test.edf
"""
import sys

import mne
import numpy as np

raw = mne.io.read_raw_edf(sys.argv[1], preload=True, verbose="error")
events, ids = mne.events_from_annotations(raw, verbose="error")
epochs = mne.Epochs(raw, events, event_id={"start": ids["start"], "type B": ids["type B"]}, tmin=0.0,
                    tmax=1.0, baseline=None, preload=True, reject=None, flat=None,
                    reject_by_annotation=False, verbose="error")
evoked = epochs.average(picks="all")
with open("edf_reach_mne.txt", "w") as out:
    for channel in evoked.ch_names:
        row = evoked.get_data(picks=[channel])[0] * 1e6
        centred = row - row.mean()
        k = int(np.argmax(np.abs(centred)))
        out.write("%s %.4f %.1f\n" % (channel, abs(centred[k]), evoked.times[k] * 1000))
