#!/usr/bin/python3
"""Independent check of a converted recording: MNE reads the conversion, and
the original where MNE reads its format, and compares sampling rate, length,
channel names, samples (within the output's resolution) and markers.

usage: mne_readback.py ORIGINAL CONVERTED SAMPLES
ORIGINAL is "-" for a format MNE does not read; SAMPLES is the original's
sample count. Prints "OK" or the first difference found.
"""
import sys

import mne
import numpy as np


def read(path):
    low = path.lower()
    if low.endswith(".vhdr"):
        return mne.io.read_raw_brainvision(path, preload=True, verbose="error")
    if low.endswith(".bdf"):
        return mne.io.read_raw_bdf(path, preload=True, verbose="error")
    if low.endswith(".gdf"):
        return mne.io.read_raw_gdf(path, preload=True, verbose="error")
    return mne.io.read_raw_edf(path, preload=True, verbose="error")


def markers(raw):
    # The segment marker is the recording's start, written by each writer of
    # BrainVision files itself.
    return [(a["onset"], a["description"]) for a in raw.annotations
            if not a["description"].startswith("New Segment/")]


def main():
    b = read(sys.argv[2])
    samples = int(sys.argv[3])
    if b.n_times != samples:
        return f"length {b.n_times}, the original has {samples}"
    if sys.argv[1] == "-":
        return "OK"
    a = read(sys.argv[1])
    if abs(a.info["sfreq"] - b.info["sfreq"]) > 1e-6:
        return f"rate {a.info['sfreq']} != {b.info['sfreq']}"
    if a.n_times != b.n_times:
        return f"length {a.n_times} != {b.n_times}"
    edf = sys.argv[2].lower().endswith(".edf")
    types = a.get_channel_types()
    # Samples a record of each channel of an EDF-layout original: MNE brings
    # slower channels to the file's rate its own way, so only full-rate
    # channels are compared sample by sample.
    per_record = list(getattr(a, "_raw_extras", [{}])[0].get("n_samps", []))[: len(a.ch_names)]
    names_b = [n.strip() for n in b.ch_names]
    for i, name in enumerate(a.ch_names):
        if types[i] == "stim":
            continue  # MNE decodes trigger channels by their own rules
        if not a._orig_units.get(name, "V").endswith("V"):
            continue  # MNE scales only voltages by their EDF unit text
        if len(per_record) == len(a.ch_names) and per_record[i] < max(per_record):
            continue
        if name.strip() not in names_b:
            return f"channel {name} missing"
        x = a.get_data(picks=[i])[0]
        y = b.get_data(picks=[names_b.index(name.strip())])[0]
        # The input's own step, then EDF's 16-bit steps over the channel's
        # symmetric range or float32's relative precision.
        u = np.unique(x)
        step = np.diff(u).min() if len(u) > 1 else 0.0
        peak = np.abs(x).max()
        tol = peak * 2.0 / 65534.0 * 1.01 if edf else peak * 1e-6
        tol = max(tol + step, 1e-12)
        d = np.abs(x - y).max()
        if d > tol:
            return f"channel {name}: difference {d} above {tol}"
    ma, mb = markers(a), markers(b)
    # An EDF+ annotation keeps the name MNE gives the original's marker; a
    # BrainVision marker of another format's event names it twice.
    if edf or sys.argv[1].lower().endswith(".vhdr"):
        if len(ma) != len(mb):
            return f"markers {len(ma)} -> {len(mb)}: {ma[:4]} / {mb[:4]}"
        for (oa, da), (ob, db) in zip(sorted(ma), sorted(mb)):
            if da != db or abs(oa - ob) > 1.0 / a.info["sfreq"] + 1e-9:
                return f"marker {da} at {oa} -> {db} at {ob}"
    elif len(mb) < len(ma):
        return f"markers {len(ma)} -> {len(mb)}"
    return "OK"


if __name__ == "__main__":
    print(main())
