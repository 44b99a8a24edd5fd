#!/usr/bin/python3
"""MNE reads the stored EDF+ conversion of a recording with pauses
(paused_reference.EDF, written by transcode_test.cpp's
MneReadsThePausedEdfPlus from its recording past midnight: 385 and 258
samples at 256 Hz, started at 23:59:58.500 and at 00:00:10.000, written
continuous, end to end) and writes what it finds (paused_mne.txt): rate,
sample count, start, the annotations and the values of both channels at a
few samples, in volts.
"""
import mne

raw = mne.io.read_raw_edf("paused_reference.EDF", preload=True, verbose="error")
data = raw.get_data()
with open("paused_mne.txt", "w") as out:
    out.write("sfreq %g\n" % raw.info["sfreq"])
    out.write("n_times %d\n" % raw.n_times)
    out.write("meas_date %s\n" % raw.info["meas_date"].isoformat())
    for a in raw.annotations:
        out.write("annotation %.6f %.6f %s\n" % (a["onset"], a["duration"], a["description"]))
    for name, row in zip(raw.ch_names, data):
        out.write("%s %s\n" % (name, " ".join("%d:%.9g" % (i, row[i])
                                              for i in (0, 1, 255, 384, 385, 386, 642, 643))))
