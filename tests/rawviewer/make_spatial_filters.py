#!/usr/bin/python3
"""Tables of the spatial filters kept in the test recording of spatialfilters_test.

Four electrodes (Fz, C3, C4, Pz). The CSP filter holds W (one row a
component, one value an electrode) and its inverse A = inv(W), whose column k
is component k's spatial pattern. The ICA filter holds W, the sphering matrix
S and the inverse of their product, laid out as the ICA program writes them
(the inverse stored row by row, so row r is electrode r and column k the
pattern of component k). The tables are random but fixed by the seed.
Run: /usr/bin/python3 make_spatial_filters.py > spatial_filters_reference.txt
"""
import numpy as np

rng = np.random.default_rng(20261218)
W_CSP = rng.normal(size=(4, 4))
A_CSP = np.linalg.inv(W_CSP)
W_ICA = rng.normal(size=(4, 4))
S = np.eye(4) + 0.1 * rng.normal(size=(4, 4))
S = (S + S.T) / 2
A_ICA = np.linalg.inv(W_ICA @ S)


def emit(name, m):
    print(name, m.shape[0], m.shape[1])
    for row in m:
        print(" ".join("%.17g" % v for v in row))


emit("WCSP", W_CSP)
emit("ACSP", A_CSP)
emit("WICA", W_ICA)
emit("Sphere", S)
emit("AICA", A_ICA)
# What a user keeps when component 2 is switched off: the columns of the
# other components carried back, (A with column 2 cleared) x W x S.
off = A_ICA.copy()
off[:, 1] = 0.0
emit("TableICAOff2", off @ W_ICA @ S)
