#!/usr/bin/env python3
"""Fits the font finder's score: logistic regression over the features of
every candidate the recall table looked at, on the tuning part of the
corpus only, and prints the weights as the C++ constants of
src/core/finder/fontscore.cpp.

    build/tests/corpus/kavrelfont_recall --part tune --every-candidate --csv build/corpus/candidates
    python3 tools/fitfontscore.py build/corpus/candidates-finds.csv

A candidate labelled "font" lies on a font of the truth lists in its
geometry and is a positive; "false" ones are negatives, also a font's bytes
read at a wrong geometry; "unshowable" ones (fonts the editor cannot show)
are left out. Each candidate counts once and each font FONT_WEIGHT times,
so the score is a probability calibrated on the tuning part with that
share of fonts: of its candidates scoring about p, about p are fonts (the
table printed last shows how closely). Besides each feature
the model weighs a few named products of two (PRODUCTS): a font's strokes
continue and its rows mirror together, which a line alone cannot say. A
small ridge penalty keeps weights the data does not need near zero.
Standard library only; the fit is deterministic.
"""

import argparse
import csv
import math
import sys

FIRST_FEATURE = "vertical"
# How many times each font counts. How many false candidates the tuning part
# holds per font is set by how many negatives it takes in (2.5 GB of /usr/bin
# and /usr/lib); counting each font three times calibrates the score for a
# third of them, as if the part held about 850 MB of negatives. Counted
# once, rendered fonts of 95 glyphs alone in an image scored about 0.33.
FONT_WEIGHT = 3.0
# Products of two features the model weighs too, as (first, second).
PRODUCTS = [
    ("symmetry", "vertical"),
    ("symmetry", "symmetry"),
    ("gaps", "gaps"),
    ("runs_per_row", "runs_per_row"),
    ("same_place", "symmetry"),
    ("row_variety", "row_variety"),
]


def read(path, parts):
    """The features and labels of the candidates of `parts`, and the names."""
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


def terms(names, features, products):
    """The features followed by the named products."""
    index = {name: i for i, name in enumerate(names)}
    return features + [features[index[a]] * features[index[b]] for a, b in products]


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


def probability(beta, x):
    z = beta[0] + sum(b * v for b, v in zip(beta[1:], x))
    return 1 / (1 + math.exp(-max(-30.0, min(30.0, z))))


def fit(rows, ridge, font_weight=1.0, iterations=50):
    """Newton's method on the ridge-penalised log likelihood, each font
    counted `font_weight` times."""
    dimension = len(rows[0][0]) + 1
    beta = [0.0] * dimension
    for _ in range(iterations):
        gradient = [0.0] * dimension
        hessian = [[0.0] * dimension for _ in range(dimension)]
        for features, label in rows:
            x = [1.0] + features
            p = probability(beta, features)
            weight = font_weight if label > 0.5 else 1.0
            for i in range(dimension):
                gradient[i] += weight * (label - p) * x[i]
                curvature = weight * p * (1 - p) * x[i]
                row = hessian[i]
                for j in range(i, dimension):
                    row[j] += curvature * x[j]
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


def calibration(beta, rows, font_weight=1.0, bins=10):
    """Per band of the score: candidates, fonts among them (each counted
    `font_weight` times), mean score."""
    table = [[0, 0, 0.0] for _ in range(bins)]
    for features, label in rows:
        p = probability(beta, features)
        band = table[min(bins - 1, int(p * bins))]
        weight = font_weight if label > 0.5 else 1.0
        band[0] += weight
        band[1] += weight * label
        band[2] += weight * p
    return table


def log_loss(beta, rows, font_weight=1.0):
    """The mean negative log likelihood per counted candidate (fonts counted
    `font_weight` times): what the fit makes smallest, before the ridge."""
    total = 0.0
    count = 0.0
    for features, label in rows:
        p = min(1 - 1e-15, max(1e-15, probability(beta, features)))
        weight = font_weight if label > 0.5 else 1.0
        total -= weight * (math.log(p) if label > 0.5 else math.log(1 - p))
        count += weight
    return total / count


def spreads(beta, rows):
    """How far each term moves the log odds across the candidates: its
    weight times its standard deviation, so that no one term is seen to
    carry the score alone."""
    n = len(rows)
    result = []
    for i, weight in enumerate(beta[1:]):
        values = [features[i] for features, _ in rows]
        mean = sum(values) / n
        deviation = math.sqrt(sum((v - mean) ** 2 for v in values) / n)
        result.append(abs(weight) * deviation)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("finds", help="PREFIX-finds.csv of kavrelfont_recall --every-candidate --csv PREFIX")
    parser.add_argument("--part", action="append", help="the parts to fit on (default: tune)")
    parser.add_argument("--ridge", type=float, default=0.1)
    parser.add_argument("--font-weight", type=float, default=FONT_WEIGHT)
    options = parser.parse_args()
    parts = set(options.part or ["tune"])
    names, rows = read(options.finds, parts)
    positives = int(sum(label for _, label in rows))
    if positives == 0 or positives == len(rows):
        sys.exit("need both fonts and false finds in the parts %s" % sorted(parts))
    rows = [(terms(names, features, PRODUCTS), label) for features, label in rows]
    beta = fit(rows, options.ridge, options.font_weight)
    correct = sum((probability(beta, f) > 0.5) == (label > 0.5) for f, label in rows)
    falseAbove = sum(probability(beta, f) > 0.5 and label < 0.5 for f, label in rows)
    print("// Fitted by tools/fitfontscore.py --ridge %g --font-weight %g on the parts %s: %d fonts and %d false finds,"
          % (options.ridge, options.font_weight, "+".join(sorted(parts)), positives, len(rows) - positives))
    print("// %d of them on the right side of 0.5, %d false finds above it." % (correct, falseAbove))
    print("constexpr double Intercept = %.4f;" % beta[0])
    print("constexpr std::array<double, FontFeatures::Count> Weights = {")
    for name, value in zip(names, beta[1:]):
        print("    %.4f, // %s" % (value, name))
    print("};")
    print("constexpr std::array<Product, %d> Products = {{" % len(PRODUCTS))
    for (a, b), value in zip(PRODUCTS, beta[1 + len(names):]):
        print("    {FontFeatures::%s, FontFeatures::%s, %.4f}," % (camel(a), camel(b), value))
    print("}};")
    print("// Log loss on the same candidates (fonts counted %g times): %.5f." % (options.font_weight, log_loss(beta, rows, options.font_weight)))
    print("// Spread of each term's part in the log odds (weight times standard deviation), largest first:")
    term_names = names + ["%s*%s" % product for product in PRODUCTS]
    ranked = sorted(zip(spreads(beta, rows), term_names), reverse=True)
    for start in range(0, len(ranked), 4):
        print("//  " + "".join(" %-26s" % ("%s %.2f" % (name, spread)) for spread, name in ranked[start:start + 4]).rstrip())
    print("// Calibration on the same candidates: score band, candidates, fonts, mean score.")
    for band, (count, fonts, total) in enumerate(calibration(beta, rows, options.font_weight)):
        if count:
            print("//   %.1f-%.1f %8.0f %5.0f %.3f" % (band / 10, (band + 1) / 10, count, fonts, total / count))


def camel(name):
    return "".join(part.capitalize() for part in name.split("_"))


if __name__ == "__main__":
    main()
