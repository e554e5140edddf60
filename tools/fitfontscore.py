#!/usr/bin/env python3
"""Fits the font finder's score: logistic regression over the features of
the finds that the recall table writes (build/corpus/recall-finds.csv), on
the tuning part of the corpus only, and prints the weights as the C++
constants of src/core/finder/fontscore.cpp.

    bash tests/corpus/recall.sh            # writes build/corpus/recall-finds.csv
    python3 tools/fitfontscore.py build/corpus/recall-finds.csv

A find labelled "font" overlaps a font of the truth lists and is a positive;
"false" finds are negatives; "unshowable" ones (fonts the editor cannot show)
are left out. Fonts and false finds are weighed so that each class counts as
much in all, and a small ridge penalty keeps weights of features the data
does not need near zero. Standard library only.
"""

import argparse
import csv
import math
import sys

FIRST_FEATURE = "vertical"


def read(path, parts):
    rows = []
    with open(path, newline="") as stream:
        reader = csv.reader(stream)
        header = next(reader)
        start = header.index(FIRST_FEATURE)
        names = header[start:]
        for row in reader:
            record = dict(zip(header, row))
            if record["part"] not in parts or record["label"] not in ("font", "false"):
                continue
            rows.append(([float(value) for value in row[start:]], 1.0 if record["label"] == "font" else 0.0))
    return names, rows


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    a = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for column in range(n):
        pivot = max(range(column, n), key=lambda r: abs(a[r][column]))
        a[column], a[pivot] = a[pivot], a[column]
        if abs(a[column][column]) < 1e-12:
            continue
        for r in range(n):
            if r != column:
                factor = a[r][column] / a[column][column]
                for c in range(column, n + 1):
                    a[r][c] -= factor * a[column][c]
    return [a[i][n] / a[i][i] if abs(a[i][i]) > 1e-12 else 0.0 for i in range(n)]


def fit(rows, ridge, iterations=50):
    dimension = len(rows[0][0]) + 1
    positives = sum(label for _, label in rows)
    negatives = len(rows) - positives
    weight_of = {1.0: len(rows) / (2 * positives), 0.0: len(rows) / (2 * negatives)}
    beta = [0.0] * dimension
    for _ in range(iterations):
        gradient = [0.0] * dimension
        hessian = [[0.0] * dimension for _ in range(dimension)]
        for features, label in rows:
            x = [1.0] + features
            z = sum(b * v for b, v in zip(beta, x))
            p = 1 / (1 + math.exp(-max(-30.0, min(30.0, z))))
            w = weight_of[label]
            for i in range(dimension):
                gradient[i] += w * (label - p) * x[i]
                for j in range(i, dimension):
                    hessian[i][j] += w * p * (1 - p) * x[i] * x[j]
        for i in range(dimension):
            for j in range(i):
                hessian[i][j] = hessian[j][i]
            if i > 0:  # the intercept is not held back
                gradient[i] -= ridge * beta[i]
                hessian[i][i] += ridge
        step = solve(hessian, gradient)
        beta = [b + s for b, s in zip(beta, step)]
        if max(abs(s) for s in step) < 1e-8:
            break
    return beta


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("finds", help="recall-finds.csv of the recall table")
    parser.add_argument("--part", action="append", help="the parts to fit on (default: tune)")
    parser.add_argument("--ridge", type=float, default=1.0)
    options = parser.parse_args()
    parts = set(options.part or ["tune"])
    names, rows = read(options.finds, parts)
    positives = int(sum(label for _, label in rows))
    if positives == 0 or positives == len(rows):
        sys.exit("need both fonts and false finds in the parts %s" % sorted(parts))
    beta = fit(rows, options.ridge)
    correct = sum((1 / (1 + math.exp(-(beta[0] + sum(b * v for b, v in zip(beta[1:], f))))) > 0.5) == (label > 0.5)
                  for f, label in rows)
    print("// Fitted by tools/fitfontscore.py on the parts %s: %d fonts and %d false finds,"
          % ("+".join(sorted(parts)), positives, len(rows) - positives))
    print("// %d of them on the right side of 0.5." % correct)
    print("constexpr double Intercept = %.4f;" % beta[0])
    print("constexpr std::array<double, FontFeatures::Count> Weights = {")
    for name, value in zip(names, beta[1:]):
        print("    %.4f, // %s" % (value, name))
    print("};")


if __name__ == "__main__":
    main()
