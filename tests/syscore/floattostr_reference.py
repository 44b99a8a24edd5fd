#!/usr/bin/python3
"""Makes floattostr_reference.txt: numbers rounded half away from zero on the
exact value of the double, as GenericLocale::FloatToStr writes them with a dot.

Each line: the value (shortest text that reads back as the same double), the
count of decimals, the expected text. Run with /usr/bin/python3 from this folder.
"""
import random
from decimal import Decimal, ROUND_HALF_UP

rng = random.Random(20240611)
values = []
for _ in range(120):  # exact halves and near-halves
    d = rng.randint(0, 4)
    k = rng.randint(-20000, 20000)
    values.append((k + 0.5) / 10**d)
for _ in range(60):  # binary fractions, many of them exact ties
    values.append(rng.randint(-4000, 4000) / rng.choice([2, 4, 8, 16, 32, 64]))
for _ in range(120):  # spread over magnitudes
    values.append(rng.uniform(-1, 1) * 10 ** rng.randint(-6, 12))
values += [0.0, -0.0, 1.005, 9.995, 0.05, -0.004, 2.675, 1e-300, 123456789012345.67]

with open("floattostr_reference.txt", "w") as out:
    for v in values:
        for d in (0, 1, 2, 3, 6):
            q = Decimal(v).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
            text = format(q, "f")
            if d == 0 and q == 0:
                text = "0"  # no minus sign without decimals
            elif v < 0 and q == 0 and not text.startswith("-"):
                text = "-" + text
            elif not (v < 0) and text.startswith("-"):
                text = text[1:]
            out.write(f"{v!r} {d} {text}\n")
