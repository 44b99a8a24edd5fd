#!/usr/bin/python3
"""2-D electrode positions of MNE's standard_1020 (its 19 classic 10-20
electrodes) and biosemi64 montages, for the scalp layout tests.

Each electrode's 3-D head position is projected azimuthally (as MNE's own
topographic layouts do: distance from the vertex along the scalp) onto the
plane, with x to the right and y growing toward the back of the head (screen
orientation). Writes montage_positions.txt beside this script: lines of
"<montage> <name> <x> <y>".
"""
import os

import mne
import numpy as np

CLASSIC_19 = ["Fp1", "Fp2", "F7", "F3", "Fz", "F4", "F8", "T7", "C3", "Cz",
              "C4", "T8", "P7", "P3", "Pz", "P4", "P8", "O1", "O2"]


def project(pos):
    x, y, z = pos / np.linalg.norm(pos)
    theta = np.arccos(np.clip(z, -1, 1))  # angle from the vertex
    phi = np.arctan2(y, x)
    return theta * np.cos(phi), -theta * np.sin(phi)


def main():
    out = []
    for name, pick in (("standard_1020", CLASSIC_19), ("biosemi64", None)):
        montage = mne.channels.make_standard_montage(name)
        positions = montage.get_positions()["ch_pos"]
        names = pick if pick else list(positions.keys())
        for ch in names:
            x, y = project(np.asarray(positions[ch]))
            out.append(f"{name} {ch} {x:.5f} {y:.5f}")
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "montage_positions.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
