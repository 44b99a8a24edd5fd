#!/usr/bin/python3
"""Writes statistics.txt: special functions from scipy.special, normal
probabilities from scipy.stats.norm, and pooled two-sample t tests from
scipy.stats.ttest_ind with numpy's mean and std(ddof=1) of the same samples.

Run with Debian's python3 (python3-scipy): /usr/bin/python3 statistics_reference.py
Lines:
  gammln x value
  betai a b x value
  gammq a x value
  pfromz z one_tail two_tails
  ttest<k>.a samples...   ttest<k>.b samples...
  ttest<k>.result t p meanA sdA meanB sdB
"""
import os

import numpy as np
import scipy
from scipy import special, stats

lines = ["# scipy %s, numpy %s" % (scipy.__version__, np.__version__)]


def put(name, *values):
    lines.append(name + " " + " ".join(repr(float(v)) for v in values))


for x in (0.1, 0.5, 1.0, 1.5, 2.0, 3.7, 10.0, 55.5, 171.3, 1000.25):
    put("gammln", x, special.gammaln(x))

for a, b, x in ((1, 1, 0.3), (2.5, 0.5, 0.2), (0.5, 0.5, 0.9), (19, 0.5, 0.7), (19, 0.5, 0.999),
                (5, 7, 0.5), (150, 0.5, 0.98), (2000, 0.5, 0.999), (0.2, 3, 0.01), (30, 40, 0.45)):
    put("betai", a, b, x, special.betainc(a, b, x))

# Includes arguments where a series of 100 terms or 1000 continued-fraction
# steps does not reach double precision (a of a few hundred and more, x near a).
for a, x in ((1, 0.5), (1, 3), (0.5, 0.1), (3, 10), (2.5, 2.0), (10, 20), (200, 190), (200, 215),
             (1e4, 9950), (1e4, 10100), (1e6, 1e6), (1e6, 1.001e6), (0.01, 5)):
    put("gammq", a, x, special.gammaincc(a, x))

for z in (-3.0, -1.96, -0.5, 0.25, 1.0, 1.96, 2.5758, 4.0):
    put("pfromz", z, stats.norm.cdf(z), 2 * stats.norm.cdf(abs(z)) - 1)

rng = np.random.default_rng(4711)
cases = (
    (rng.normal(10, 2, 20), rng.normal(9, 2, 20)),
    (rng.normal(0.0, 1.0, 35), rng.normal(0.05, 3.0, 12)),
    (rng.normal(5, 0.5, 60), rng.normal(3, 0.5, 55)),  # a very small p
    (rng.normal(1, 1, 2), rng.normal(2, 1, 1)),  # one degree of freedom, one lone value
    (rng.normal(-3e3, 40, 300), rng.normal(-2.995e3, 40, 280)),
)
for k, (a, b) in enumerate(cases, 1):
    if len(a) > 1 and len(b) > 1:
        r = stats.ttest_ind(a, b)
        t, p = r.statistic, r.pvalue
    else:
        # ttest_ind gives NaN when a sample holds one value, whose own variance
        # is undefined; the pooled variance is still defined (it adds nothing).
        df = len(a) + len(b) - 2
        ss = sum(((s - s.mean()) ** 2).sum() for s in (a, b))
        t = (a.mean() - b.mean()) / np.sqrt(ss / df * (1 / len(a) + 1 / len(b)))
        p = 2 * stats.t.sf(abs(t), df)
    put("ttest%d.a" % k, *a)
    put("ttest%d.b" % k, *b)
    put("ttest%d.result" % k, t, p, a.mean(), a.std(ddof=1) if len(a) > 1 else 0.0,
        b.mean(), b.std(ddof=1) if len(b) > 1 else 0.0)

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "statistics.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
