#!/usr/bin/python3
"""A small BrainVision recording with triggers close to both of its ends
(edge_trials.vhdr, .vmrk, .eeg) and MNE's average of it (edge_trials_mne.txt).

Two channels at 500 Hz for 8 s, int16 at 0.1 µV, clock from 23:59:57 (it runs
past midnight). "S1" markers at samples 60 (120 ms after the start), 124, 125,
1000, 2000, 3624 and 3625 of the 4000; the window -250 .. 750 ms (-125 .. 375
samples) fits those at 125 (its first sample is the recording's first), 1000,
2000 and 3624 (its last sample is the recording's last). MNE's Epochs on
them, baseline from the window's start to the trigger, averaged.

Lines: "trials N", then "C S V" for both channels C at samples S from the
window's start, values V in microvolts.

Usage: /usr/bin/python3 edge_trials_mne.py   (writes beside this script)
"""
import os

import mne
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 500
COUNT = 4000
TRIGGERS = [60, 124, 125, 1000, 2000, 3624, 3625]
NAMES = ["Cz", "Pz"]


def write_recording():
    t = np.arange(COUNT) / RATE
    cz = 30 * np.sin(2 * np.pi * 3 * t) + 10 * np.sin(2 * np.pi * 11 * t) + 2.5 * t
    pz = 20 * np.cos(2 * np.pi * 5 * t) - 15 * np.sin(2 * np.pi * 0.7 * t) - 4 * t
    data = np.round(np.vstack([cz, pz]) * 10).astype("<i2")
    data.T.tofile(os.path.join(HERE, "edge_trials.eeg"))
    with open(os.path.join(HERE, "edge_trials.vhdr"), "w", newline="\r\n") as f:
        f.write("Brain Vision Data Exchange Header File Version 1.0\n\n[Common Infos]\nCodepage=UTF-8\n"
                "DataFile=edge_trials.eeg\nMarkerFile=edge_trials.vmrk\nDataFormat=BINARY\n"
                "DataOrientation=MULTIPLEXED\nNumberOfChannels=2\nSamplingInterval=%d\n\n"
                "[Binary Infos]\nBinaryFormat=INT_16\n\n[Channel Infos]\n" % (1000000 // RATE))
        for k, name in enumerate(NAMES):
            f.write("Ch%d=%s,,0.1,µV\n" % (k + 1, name))
    with open(os.path.join(HERE, "edge_trials.vmrk"), "w", newline="\r\n") as f:
        f.write("Brain Vision Data Exchange Marker File, Version 1.0\n\n[Common Infos]\nCodepage=UTF-8\n"
                "DataFile=edge_trials.eeg\n\n[Marker Infos]\n"
                "Mk1=New Segment,,1,1,0,20261219235957000000\n")
        for k, s in enumerate(TRIGGERS):
            # Positions count from 1.
            f.write("Mk%d=Stimulus,S1,%d,1,0\n" % (k + 2, s + 1))


def main():
    write_recording()
    raw = mne.io.read_raw_brainvision(os.path.join(HERE, "edge_trials.vhdr"), preload=True, verbose="error")
    events, ids = mne.events_from_annotations(raw, verbose="error")
    epochs = mne.Epochs(raw, events, event_id={"S1": ids["Stimulus/S1"]}, tmin=-0.25, tmax=0.75,
                        baseline=(None, 0), preload=True, reject=None, flat=None, reject_by_annotation=False,
                        verbose="error")
    evoked = epochs.average(picks="all")
    with open(os.path.join(HERE, "edge_trials_mne.txt"), "w") as out:
        out.write("trials %d\n" % len(epochs))
        for name in NAMES:
            row = evoked.get_data(picks=[name])[0] * 1e6
            for s in (0, 1, 62, 125, 126, 250, 499, 500):
                out.write("%s %d %.10g\n" % (name, s, row[s]))


if __name__ == "__main__":
    main()
