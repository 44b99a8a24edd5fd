#!/usr/bin/python3
"""Writes speller.dat once: a BCI2000 P300 speller run of 4 int16 channels at
240 Hz spelling "BCI" on a 6 x 6 matrix, its rows and columns coded as
BCI2000's P3Speller codes them (1-6 the rows top to bottom, 7-12 the
columns left to right), each of the 12 rows and columns flashed twice a
sequence in a random order, 15 samples on and 15 off; the speller's states (StimulusCode,
StimulusType, StimulusBegin, PhaseInSequence 1 before, 2 during and 3 after a
sequence, SelectedTarget, SelectedRow and SelectedColumn during phase 3) and a
half second of phase 0 at both ends. Also writes speller_sensors.txt (the four
channel names, one a line) and speller.xml (the row-column encoder: each
letter's codeword its row code, then its column code).

Then reads the states with python3-neo's BCI2000 reader into
neo_speller_reference.txt: "rate samples", then a line a state,
"name first i:v,i:v,...", first the value at sample 0 (neo lists changes only;
every state is 0 there, as written) and then every change neo finds.

Run from this folder: /usr/bin/python3 make_speller.py
"""
import math
import random
import struct

from bci2000_header import first_line

rate, channels = 240, 4
matrix = ["ABCDEF", "GHIJKL", "MNOPQR", "STUVWX", "YZ1234", "56789_"]
text = "BCI"
on, off, repeats = 15, 15, 2
# neo 0.11 reads a state that ends on a byte boundary as 0, so none of the
# states compared does here.
states = [("Running", 1), ("Recording", 1), ("SourceTime", 16), ("StimulusCode", 5), ("PhaseInSequence", 2),
          ("StimulusType", 1), ("SelectedTarget", 7), ("SelectedRow", 3), ("SelectedColumn", 3),
          ("StimulusBegin", 1)]
random.seed(2731)

rows = []  # a sample: dict of state values


def add(n, **values):
    for _ in range(n):
        row = {name: 0 for name, _ in states}
        row.update(Running=1, Recording=1)
        row.update(values)
        rows.append(row)


add(rate // 2)
for letter in text:
    r = next(i for i, line in enumerate(matrix) if letter in line)
    c = matrix[r].index(letter)
    targets = {r + 1, 7 + c}
    add(rate, PhaseInSequence=1)
    for _ in range(repeats):
        order = list(range(1, 13))
        random.shuffle(order)
        for code in order:
            t = 1 if code in targets else 0
            add(1, StimulusCode=code, StimulusType=t, StimulusBegin=1, PhaseInSequence=2)
            add(on - 1, StimulusCode=code, StimulusType=t, PhaseInSequence=2)
            add(off, PhaseInSequence=2)
    add(rate, PhaseInSequence=3, SelectedTarget=6 * r + c + 1, SelectedRow=r + 1, SelectedColumn=c + 1)
add(rate // 2)

svl_bits = sum(bits for _, bits in states)
svl = (svl_bits + 7) // 8
params = [
    "Source:Signal%20Properties:DataIOFilter int SourceCh= 4 16 1 % // number of channels",
    "Source:Signal%20Properties:DataIOFilter int SamplingRate= 240Hz 256Hz 1 % // rate",
    "Source:Signal%20Properties:DataIOFilter floatlist SourceChGain= 4 1 1 1 1 % % // gains",
    "Source:Signal%20Properties:DataIOFilter floatlist SourceChOffset= 4 0 0 0 0 0 % % // offsets",
    "Application:Speller%20Targets:P3SpellerTask int NumMatrixRows= 6 6 0 % // rows",
    "Application:Speller%20Targets:P3SpellerTask int NumMatrixColumns= 6 6 0 % // columns",
    "Application:Speller:P3SpellerTask string TextToSpell= " + text + " % % % // copy spelling",
    "Application:Sequencing:StimulusTask int NumberOfSequences= 2 15 1 % // repetitions",
    "Application:Sequencing:StimulusTask float StimulusDuration= 62.5ms 31.25ms 0 % // on",
    "Application:Sequencing:StimulusTask float ISIMinDuration= 62.5ms 31.25ms 0 % // off",
    "Storage:Documentation string StorageTime= 2024-05-06T07:08:09 // start",
]
body = "[ State Vector Definition ]\r\n"
bit = 0
for name, bits in states:
    assert name in ("Running", "Recording", "SourceTime", "StimulusBegin") or (bit + bits) % 8 != 0
    body += f"{name} {bits} 0 {bit // 8} {bit % 8}\r\n"
    bit += bits
body += "[ Parameter Definition ]\r\n" + "".join(p + "\r\n" for p in params) + "\r\n"
first = first_line(channels, svl, body)

data = bytearray()
since_target = 10**6
for s, row in enumerate(rows):
    since_target = 0 if row["StimulusBegin"] and row["StimulusType"] else since_target + 1
    # Alpha, and a positive wave 300 ms after every target flash.
    bump = 40 * math.exp(-(((since_target / rate) - 0.3) / 0.06) ** 2)
    for ch in range(channels):
        v = 20 * math.sin(2 * math.pi * 10 * s / rate + ch) + bump * (1 + ch % 2) + 5 * random.gauss(0, 1)
        data += struct.pack("<h", int(round(v * 10)))
    word = 0
    bit = 0
    for name, bits in states:
        word |= (row[name] if name != "SourceTime" else (s * 1000 // rate) & 0xFFFF) << bit
        bit += bits
    data += word.to_bytes(svl, "little")
open("speller.dat", "wb").write((first + body).encode() + bytes(data))
open("speller_sensors.txt", "w").write("Fz\nCz  \n\nPz\nOz\n")

enc = ['<encoder name="P300 Speller" algorithm="RowColumn" undo="">',
       '<alphabet kind="logical" name="Rows and columns" type="string">']
enc += [f'<symbol text="StimulusCode_{k:02d}"/>' for k in range(1, 13)]
enc += ["</alphabet>", '<alphabet kind="semantic" name="Speller matrix" type="char">']
letters = "".join(matrix)
enc += [f'<symbol text="{ch}" prob="{1 / 36!r}"/>' for ch in letters]
enc += ["</alphabet>"]
for r, line in enumerate(matrix):
    for c, ch in enumerate(line):
        enc.append(f'<code symbol="{ch}">{r} {6 + c}</code>')
enc.append("</encoder>")
open("speller.xml", "w").write("\n".join(enc) + "\n")

from neo.rawio.bci2000rawio import BCI2000RawIO
reader = BCI2000RawIO(filename="speller.dat")
reader.parse_header()
n = reader.get_signal_size(0, 0, 0)
known = ["StimulusCodeRes", "StimulusCode", "StimulusType", "StimulusTypeRes", "PhaseInSequence",
         "SelectedTarget", "SelectedRow", "SelectedColumn"]
with open("neo_speller_reference.txt", "w") as out:
    out.write(f"{int(reader.get_signal_sampling_rate(0))} {n}\n")
    for k, ch in enumerate(reader.header["event_channels"]):
        if ch["name"] not in known:
            continue
        ts, _, labels = reader.get_event_timestamps(block_index=0, seg_index=0, event_channel_index=k)
        assert rows[0][ch["name"]] == 0
        out.write(f"{ch['name']} 0 " + ",".join(f"{t}:{v}" for t, v in zip(ts, labels)) + "\n")
