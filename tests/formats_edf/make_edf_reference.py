#!/usr/bin/python3
"""Turns what MNE-Python reported for the shared EDF and BDF files (their
*.mne.json) into edf_reference.txt, a tab-separated table the reader test
reads without a JSON parser:

  FILE <path under the shared data folder> <rate> <samples> <channels>
  CH <name> <unit> <index:value,...> <mean> <std>
  AN <onset s> <duration s> <description>

Run from this folder: /usr/bin/python3 make_edf_reference.py <shared data folder>
"""
import json
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else "../../../shared/data")
with open("edf_reference.txt", "w", encoding="utf-8") as out:
    for name in ["edf/test.edf", "edf/test_generator.edf", "bdf/test.bdf", "edf/SC4001EC-Hypnogram.edf"]:
        ref = json.loads((root / name).with_suffix(".mne.json").read_text())
        # An annotation-only file: MNE reports its annotations alone.
        out.write(f"FILE\t{name}\t{ref.get('sfreq', 1):.0f}\t{ref.get('n_samples', 0)}\t{ref['n_channels']}\n")
        for ch in ref.get("channels", []):
            at = ",".join(f"{k}:{v!r}" for k, v in ch["samples_at"].items())
            out.write(f"CH\t{ch['name']}\t{ch['unit']}\t{at}\t{ch['mean']!r}\t{ch['std']!r}\n")
        for a in ref["annotations"]:
            out.write(f"AN\t{a['onset']!r}\t{a['duration']!r}\t{a['description']}\n")
