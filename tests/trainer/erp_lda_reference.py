"""Cross-validated accuracy of scikit-learn's linear discriminant analysis on
an exported P300 data set (ARFF), for the form's validation test.

Rows come trial after trial, each trial's iteration groups in order, twelve
flashes a group. Each trial in turn is tested on a model fitted to the other
trials; in every group the flash with the highest decision value is chosen,
and a choice is right when it is the first symbol of the trial's codeword
(the flash code given as the second argument per trial, comma-separated).
Prints the share of right choices. Run with Debian's /usr/bin/python3."""
import sys

import numpy as np
from scipy.io import arff
from sklearn.discriminant_analysis import LinearDiscriminantAnalysis


def main():
    data, meta = arff.loadarff(sys.argv[1])
    asked = [int(a) for a in sys.argv[2].split(",")]
    names = meta.names()
    x = np.array([[row[n] for n in names[:-2]] for row in data], dtype=float)
    flash = np.array([int(row["Flash"]) for row in data])
    y = np.array([int(row["Class"]) for row in data])
    per_trial = len(x) // len(asked)
    trial = np.arange(len(x)) // per_trial
    right = total = 0
    for t in range(len(asked)):
        model = LinearDiscriminantAnalysis().fit(x[trial != t], y[trial != t])
        rows = np.where(trial == t)[0]
        for g in range(0, len(rows), 12):
            group = rows[g:g + 12]
            best = group[np.argmax(model.decision_function(x[group]))]
            right += flash[best] == asked[t]
            total += 1
    print(right / total)


if __name__ == "__main__":
    main()
