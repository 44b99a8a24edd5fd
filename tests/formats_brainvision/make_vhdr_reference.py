#!/usr/bin/python3
"""Turns what MNE-Python reports for ../shared/data/brainvision/test.vhdr
(test.mne.json beside it) into the plain reference that vhdr_realfile_test
reads: one line a fact, values as the file's units times its resolutions,
onsets in samples.

    /usr/bin/python3 make_vhdr_reference.py ../../../shared/data/brainvision/test.mne.json > test_vhdr_reference.txt
"""
import json
import sys

d = json.load(open(sys.argv[1]))
# MNE gives values in SI units: a unit with a micro prefix in the header (the
# fourth field of a channel entry) was scaled by 1e-6, other units are as stored.
micro = {}
header = sys.argv[1].replace(".mne.json", ".vhdr")
for line in open(header, encoding="utf-8"):
    if line.startswith("Ch") and "=" in line:
        fields = line.split("=", 1)[1].rstrip("\r\n").split(",")
        unit = fields[3] if len(fields) > 3 and fields[3] else "\u00b5V"
        micro[fields[0]] = unit[:1] in ("\u00b5", "u")
rate = d["sfreq"]
print("rate %d" % round(rate))
print("samples %d" % d["n_samples"])
print("channels %d" % d["n_channels"])
for ch in d["channels"]:
    scale = 1e6 if micro.get(ch["name"], False) else 1.0
    values = " ".join("%s:%.6f" % (k, v * scale) for k, v in sorted(ch["samples_at"].items(), key=lambda kv: int(kv[0])))
    print("channel %s %.6f %.6f %s" % (ch["name"], ch["mean"] * scale, ch["std"] * scale, values))
for a in d["annotations"]:
    # MNE joins type and description with a slash; durations are in seconds.
    kind, _, desc = a["description"].partition("/")
    print("marker %d %d %s|%s" % (round(a["onset"] * rate), round(a["duration"] * rate), kind, desc))
