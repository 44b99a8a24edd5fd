#!/usr/bin/python3
"""Reference of the average a user builds on ../shared/data's
brainvision/test.vhdr (vhdr_s255_mne.txt): MNE's Epochs on the "S255"
stimulus markers, -100 to 400 ms, baseline -100 to 0 ms, averaged over all
trials ("all") and over all but the first ("without1", the first trial
rejected in the average window).

Lines: "trials SET N", then "SET C S V" for every EEG channel C (by name) at
samples S from the window's start, values V in microvolts.

Usage: /usr/bin/python3 vhdr_s255_mne.py /work/shared/data/brainvision/test.vhdr
"""
import sys

import mne

raw = mne.io.read_raw_brainvision(sys.argv[1], preload=True, verbose="error")
events, ids = mne.events_from_annotations(raw, verbose="error")
epochs = mne.Epochs(raw, events, event_id={"S255": ids["Stimulus/S255"]}, tmin=-0.1, tmax=0.4,
                    baseline=(-0.1, 0), preload=True, reject=None, flat=None, reject_by_annotation=False,
                    verbose="error")
sets = {"all": epochs, "without1": epochs[1:]}
with open("vhdr_s255_mne.txt", "w") as out:
    for name, chosen in sets.items():
        out.write("trials %s %d\n" % (name, len(chosen)))
    for name, chosen in sets.items():
        # The EEG channels: MNE keeps the others (HR, ReRef, Vb) unscaled.
        evoked = chosen.average(picks="eeg")
        for channel in evoked.ch_names:
            row = evoked.get_data(picks=[channel])[0] * 1e6
            for s in (0, 50, 100, 250, 500):
                out.write("%s %s %d %.10g\n" % (name, channel, s, row[s]))
