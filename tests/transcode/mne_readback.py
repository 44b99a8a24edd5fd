#!/usr/bin/python3
"""Independent check of a converted recording: MNE reads the conversion, and
the original where MNE reads its format, and compares sampling rate, length,
channel names, samples (within the output's resolution) and markers; and,
given the original's stored MNE reference (its .mne.json), the date, the
units of its channels and its annotations.

usage: mne_readback.py ORIGINAL CONVERTED SAMPLES [REFERENCE]
       mne_readback.py --subject EDF
       mne_readback.py --segments CONVERTED TWIN
The second form prints MNE's reading of an EDF file's patient field: code,
sex, birth date (DD-MON-YYYY) and name. The third checks the "New Segment"
markers of a BrainVision conversion of a recording stopped and started
against the samples where the stretches of another export of it (TWIN)
begin: where its samples jump, after the largest changes from one sample to
the next, one a stretch after the first.
ORIGINAL is "-" for a format MNE does not read; SAMPLES is the sample count
the conversion holds (the original's, and any padding of its last record).
Prints "OK" or the first difference found.
"""
import datetime
import json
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


def last_part(text):
    return text.split("/")[-1].strip()


# The SI unit a reference gives a channel: "V", or the name in MNE's
# "112 (FIFF_UNIT_T)" form.
def si_unit(text):
    if text == "V":
        return "V"
    if "FIFF_UNIT_T)" in text:
        return "T"
    return None


def status_triggers(original):
    """A BioSemi original's triggers, which MNE keeps in the Status channel
    and its reference therefore lacks: each run of the low 16 bits other than
    the code they rest at (the most common one) and other than 0, dated by its
    first sample and named by its code."""
    if not original.lower().endswith(".bdf"):
        return []
    raw = mne.io.read_raw_bdf(original, verbose="error")
    if "Status" not in raw.ch_names:
        return []
    codes = raw.get_data(picks=["Status"])[0].astype(np.int64) & 0xFFFF
    values, counts = np.unique(codes, return_counts=True)
    rest = values[np.argmax(counts)]
    starts = np.flatnonzero(np.diff(codes, prepend=codes[0] - 1) != 0)
    return [(i / raw.info["sfreq"], str(codes[i])) for i in starts if codes[i] not in (0, rest)]


def against_reference(b, path, edf_plain, original="-"):
    """The conversion against the original's MNE reference: date (to the
    second), the unit of every channel of a voltage or field, and the
    annotations (but the segment marker, which each writer of BrainVision
    files writes itself; a plain EDF holds none)."""
    ref = json.load(open(path))
    # Exactly: MNE divides a record's samples by its duration.
    if "sfreq" in ref and b.info["sfreq"] != ref["sfreq"]:
        return f"rate {b.info['sfreq']!r}, the original's is {ref['sfreq']!r}"
    date = ref.get("meas_date")
    if date and date != "None":
        want = datetime.datetime.fromisoformat(date)
        got = b.info["meas_date"]
        if got is None:
            return f"no date, the original's is {date}"
        if abs((got - want).total_seconds()) >= 1.0:
            return f"date {got}, the original's is {date}"
    units = {n.strip(): u for n, u in b._orig_units.items()}
    for ch in ref.get("channels", []):
        si = si_unit(ch["unit"])
        name = ch["name"].strip()
        if si is None or name not in units:
            continue
        unit = units[name]
        # Trigger and clock codes carry no unit on purpose ("n/a", as
        # BrainVision and BIDS write it), where MNE gives them volts.
        if unit == "n/a":
            continue
        if not unit.endswith(si):
            return f"channel {name}: unit {unit!r}, the original's is {si}"
    if edf_plain:
        return None
    rate = b.info["sfreq"]
    want = [(a["onset"], last_part(a["description"])) for a in ref.get("annotations", [])
            if not a["description"].startswith("New Segment/")]
    if original != "-":
        want = sorted(want + status_triggers(original))
    else:
        want = sorted(want)
    got = sorted((a["onset"], last_part(a["description"])) for a in b.annotations
                 if not a["description"].startswith("New Segment/"))
    if len(want) != len(got):
        return f"annotations {len(got)}, the original's {len(want)}: {got[:4]} / {want[:4]}"
    # An exporter may count positions from 0 where MNE counts from 1.
    for (ow, dw), (og, dg) in zip(want, got):
        if dw != dg or abs(ow - og) > 1.5 / rate:
            return f"annotation {dg} at {og}, the original's {dw} at {ow}"
    return None


def main():
    b = read(sys.argv[2])
    samples = int(sys.argv[3])
    if b.n_times != samples:
        return f"length {b.n_times}, the conversion holds {samples}"
    edf_plain = sys.argv[2].endswith(".edf")
    if len(sys.argv) > 4:
        problem = against_reference(b, sys.argv[4], edf_plain, sys.argv[1])
        if problem:
            return problem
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
    if edf_plain:
        return "OK"  # plain EDF holds no annotations
    ma, mb = markers(a) + status_triggers(sys.argv[1]), markers(b)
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


def subject(path):
    raw = mne.io.read_raw_edf(path, verbose="error")
    info = raw._raw_extras[0].get("subject_info") or {}
    birthday = info.get("birthday")
    if isinstance(birthday, (datetime.date, datetime.datetime)):
        birthday = birthday.strftime("%d-%b-%Y").upper()
    return " ".join(str(info.get(k)) for k in ("id", "sex")) + f" {birthday} {info.get('name')}"


def segments(converted, twin):
    ours = read(converted)
    starts = sorted(int(round(a["onset"] * ours.info["sfreq"])) for a in ours.annotations
                    if a["description"].startswith("New Segment/"))
    x = read(twin).get_data()
    # Each channel's changes in steps of its own spread, summed over the channels.
    steps = np.abs(np.diff(x, axis=1)) / (x.std(axis=1, keepdims=True) + 1e-30)
    jumps = np.argsort(steps.sum(axis=0))[::-1][: max(0, len(starts) - 1)]
    want = [0] + sorted(int(j) + 1 for j in jumps)
    return "OK" if starts == want else f"segments at {starts}, the stretches begin at {want}"


if __name__ == "__main__":
    if sys.argv[1] == "--subject":
        print(subject(sys.argv[2]))
    elif sys.argv[1] == "--segments":
        print(segments(sys.argv[2], sys.argv[3]))
    else:
        print(main())
