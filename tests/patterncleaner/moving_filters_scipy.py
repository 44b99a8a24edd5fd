#!/usr/bin/python3
# Reference for the cleaner's moving filters: scipy.ndimage's uniform_filter1d
# and median_filter of the same row at the widths the lengths give (4 -> 5,
# 3 -> 3, 2 -> 3). Writes moving_filters_scipy.txt: one line per length,
# "length kind v0 v1 ...", the whole filtered row (the test compares the
# samples away from the edges).
import numpy as np
from scipy import ndimage

n = 40
k = np.arange(n)
row = (np.sin(k * 0.7) * 10 + (k * 37 % 11) - 5).astype(np.float32)
with open(__file__.replace('.py', '.txt'), 'w') as out:
    out.write('row ' + ' '.join(repr(float(v)) for v in row) + '\n')
    for length in (4, 3, 2):
        width = length | 1
        avg = ndimage.uniform_filter1d(row.astype(np.float64), size=width)
        med = ndimage.median_filter(row, size=width)
        out.write(f'{length} average ' + ' '.join(repr(float(v)) for v in avg) + '\n')
        out.write(f'{length} median ' + ' '.join(repr(float(v)) for v in med) + '\n')
