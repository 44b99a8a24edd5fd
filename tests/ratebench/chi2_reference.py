#!/usr/bin/python3
"""Reference chi-square tests of three count matrices (chi2_reference.txt).

Each asked symbol's row is tested as correct against not correct, with
chance 1/N of being correct (abstentions count as not correct), and the
whole matrix the same way with all rows pooled: scipy.stats.chisquare with
the expected counts, whose p is the upper tail of one degree of freedom
(scipy.stats.chi2.sf).

Lines: "matrix <rows> <cols> c.." then "total chi2 p" and "row r chi2 p".
"""
import numpy as np
from scipy import stats

matrices = [
    np.array([[8, 1, 1], [2, 6, 2]]),
    np.array([[30, 5, 3, 2], [4, 25, 6, 5], [10, 10, 15, 5]]),
    np.array([[5, 5, 0], [5, 5, 0]]),
]


def test(correct, trials, n):
    expected = [trials / n, trials - trials / n]
    chi2, p = stats.chisquare([correct, trials - correct], f_exp=expected)
    assert abs(p - stats.chi2.sf(chi2, 1)) < 1e-15
    return chi2, p


with open(__file__.replace(".py", ".txt"), "w") as out:
    for m in matrices:
        n = m.shape[0]
        out.write("matrix %d %d %s\n" % (m.shape[0], m.shape[1], " ".join(str(v) for v in m.flat)))
        chi2, p = test(np.trace(m), m.sum(), n)
        out.write("total %.17g %.17g\n" % (chi2, p))
        for r in range(n):
            chi2, p = test(m[r, r], m[r].sum(), n)
            out.write("row %d %.17g %.17g\n" % (r, chi2, p))
