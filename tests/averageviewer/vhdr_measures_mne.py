#!/usr/bin/python3
"""Reference of the measure sheet of the average window on ../shared/data's
brainvision/test.vhdr (vhdr_measures_mne.txt): MNE's average of the "S255"
stimulus markers, -100 to 400 ms, baseline -100 to 0 ms, at every sample of
FP1, Cz and O2; and for the cursors at samples 150 and 350 of the trial the
four ERP measures numpy takes of it: "Ampli" (the value at the left cursor),
"Delta" (left less right), "Area" (the sum of the absolute values from the
left cursor up to the right one, without it, over the rate: uV*s) and "Mean"
(their plain mean over the same samples).

Lines: "avg CHANNEL SAMPLE VALUE" and "measure CHANNEL LEFT RIGHT AMPLI DELTA AREA MEAN".

Usage: /usr/bin/python3 vhdr_measures_mne.py /work/shared/data/brainvision/test.vhdr
"""
import sys

import mne
import numpy as np

raw = mne.io.read_raw_brainvision(sys.argv[1], preload=True, verbose="error")
events, ids = mne.events_from_annotations(raw, verbose="error")
epochs = mne.Epochs(raw, events, event_id={"S255": ids["Stimulus/S255"]}, tmin=-0.1, tmax=0.4,
                    baseline=(-0.1, 0), preload=True, reject=None, flat=None, reject_by_annotation=False,
                    verbose="error")
evoked = epochs.average(picks="eeg")
rate = raw.info["sfreq"]
with open("vhdr_measures_mne.txt", "w") as out:
    for channel in ("FP1", "Cz", "O2"):
        w = evoked.get_data(picks=[channel])[0][:500] * 1e6
        for s, v in enumerate(w):
            out.write("avg %s %d %.10g\n" % (channel, s, v))
        left, right = 150, 350
        span = w[left:right]
        out.write("measure %s %d %d %.10g %.10g %.10g %.10g\n" %
                  (channel, left, right, w[left], w[left] - w[right], np.abs(span).sum() / rate, span.mean()))
