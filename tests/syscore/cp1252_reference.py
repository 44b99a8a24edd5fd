#!/usr/bin/python3
"""Writes cp1252_reference.txt: every byte that Windows code page 1252 defines,
with the Unicode code point Python's own cp1252 codec gives it (hex, one pair a
line). textconv_test.cpp checks the suite's conversion against this table."""
import os

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "cp1252_reference.txt"), "w") as out:
    for b in range(256):
        try:
            ch = bytes([b]).decode("cp1252")
        except UnicodeDecodeError:
            continue  # undefined in the code page
        out.write("%02X %04X\n" % (b, ord(ch)))
