#!/usr/bin/env python3
"""Fits the font finder's extent model: which of the starts and ends a run of
glyphs could have is the font's own. A conditional logit over the
alternatives of each run (the true extent against the others of the same
run), on the tune part and the development set only, printed as the C++
constants of src/core/finder/runextent.cpp.

    build/tests/corpus/kavrelfont_recall --no-negatives --extents build/corpus/extents.csv
    python3 tools/fitrunextent.py build/corpus/extents.csv

Runs whose true extent is not among their alternatives (the font was found
too far off its ends, or not on its grid) are left out and counted. A small
ridge penalty keeps weights of features the data does not need near zero.
Standard library only.
"""

import argparse
import csv
import math
import sys
from collections import defaultdict

from fitfontscore import solve

FIRST_FEATURE = "taken_fits"


def read(path, parts):
    groups = defaultdict(list)
    with open(path, newline="") as stream:
        reader = csv.reader(stream)
        header = next(reader)
        start = header.index(FIRST_FEATURE)
        names = header[start:]
        for row in reader:
            record = dict(zip(header, row))
            if record["part"] not in parts:
                continue
            groups[(record["part"], record["group"])].append(
                ([float(value) for value in row[start:]], record["label"] == "1", record))
    return names, groups


def objective(groups, beta, ridge):
    """The penalised log likelihood of each group's true extent."""
    total = -0.5 * ridge * sum(b * b for b in beta)
    for rows in groups:
        scores = [sum(b * v for b, v in zip(beta, features)) for features, _, _ in rows]
        top = max(scores)
        normaliser = top + math.log(sum(math.exp(s - top) for s in scores))
        total += sum(s for s, (_, truth, _) in zip(scores, rows) if truth) - normaliser
    return total


def fit(groups, dimension, ridge, iterations=60):
    """Newton's method with a halving step on the log likelihood of each
    group's true extent."""
    beta = [0.0] * dimension
    current = objective(groups, beta, ridge)
    for _ in range(iterations):
        gradient = [-ridge * b for b in beta]
        hessian = [[ridge if i == j else 0.0 for j in range(dimension)] for i in range(dimension)]
        for rows in groups:
            scores = [sum(b * v for b, v in zip(beta, features)) for features, _, _ in rows]
            top = max(scores)
            weights = [math.exp(s - top) for s in scores]
            total = sum(weights)
            p = [w / total for w in weights]
            mean = [sum(p[k] * rows[k][0][i] for k in range(len(rows))) for i in range(dimension)]
            for k, (features, truth, _) in enumerate(rows):
                if truth:
                    for i in range(dimension):
                        gradient[i] += features[i] - mean[i]
                if p[k] < 1e-12:
                    continue
                centred = [features[i] - mean[i] for i in range(dimension)]
                for i in range(dimension):
                    if centred[i] == 0:
                        continue
                    for j in range(i, dimension):
                        hessian[i][j] += p[k] * centred[i] * centred[j]
        for i in range(dimension):
            for j in range(i):
                hessian[i][j] = hessian[j][i]
        step = solve(hessian, gradient)
        scale = 1.0
        while scale > 1e-6:
            trial = [b + scale * s for b, s in zip(beta, step)]
            value = objective(groups, trial, ridge)
            if value >= current:
                break
            scale /= 2
        else:
            break
        beta, current = trial, value
        if max(abs(scale * s) for s in step) < 1e-7:
            break
    return beta


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("extents", help="the file kavrelfont_recall --extents writes")
    parser.add_argument("--part", action="append", help="the parts to fit on (default: tune and dev)")
    parser.add_argument("--ridge", type=float, default=1.0)
    parser.add_argument("--misses", action="store_true", help="list the runs whose best alternative is not the truth")
    options = parser.parse_args()
    parts = set(options.part or ["tune", "dev"])
    if "report" in parts:
        sys.exit("the report part is never fitted on")
    names, grouped = read(options.extents, parts)
    usable = [rows for rows in grouped.values() if any(truth for _, truth, _ in rows)]
    if not usable:
        sys.exit("no run of the parts %s has its true extent among its alternatives" % sorted(parts))
    beta = fit(usable, len(names), options.ridge)
    right = 0
    for rows in usable:
        best = max(rows, key=lambda row: sum(b * v for b, v in zip(beta, row[0])))
        right += best[1]
        if options.misses and not best[1]:
            record = best[2]
            truth = next(row[2] for row in rows if row[1])
            print("# %s %s: chose %s +%s, truth %s +%s" % (record["part"], record["file"], record["offset"],
                                                          record["glyphs"], truth["offset"], truth["glyphs"]),
                  file=sys.stderr)
    print("// Fitted by tools/fitrunextent.py on the parts %s: %d runs (%d more without their true extent"
          % ("+".join(sorted(parts)), len(usable), len(grouped) - len(usable)))
    print("// among the alternatives), %d of them given their true extent." % right)
    print("constexpr std::array<double, ExtentFeatures::Count> Weights = {")
    for name, value in zip(names, beta):
        print("    %.4f, // %s" % (value, name))
    print("};")


if __name__ == "__main__":
    main()
