#!/usr/bin/env python3
"""Checks tools/fitfontscore.py on candidates drawn from a known logistic
model: the fit finds the model's weights again, its score is calibrated,
and it fits on the named parts' fonts and false finds alone."""

import csv
import math
import os
import random
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import fitfontscore  # noqa: E402  (found through the path set above)

# The first feature column, every feature the products name, and one more.
NAMES = ["vertical"] + sorted({name for pair in fitfontscore.PRODUCTS for name in pair} - {"vertical"}) + ["density"]
TRUE_INTERCEPT = -2.0
_weights = {"vertical": 3.0, "symmetry": 2.0, "gaps": -4.0, "same_place": -1.5, "density": 1.0}
TRUE_WEIGHTS = [_weights.get(name, 0.0) for name in NAMES]
_products = {("symmetry", "vertical"): 1.5, ("runs_per_row", "runs_per_row"): -2.0}
TRUE_PRODUCTS = [_products.get(pair, 0.0) for pair in fitfontscore.PRODUCTS]


def true_probability(features):
    x = fitfontscore.terms(NAMES, features, fitfontscore.PRODUCTS)
    return 1 / (1 + math.exp(-(TRUE_INTERCEPT + sum(w * v for w, v in zip(TRUE_WEIGHTS + TRUE_PRODUCTS, x)))))


def write_candidates(path, count, seed=23, noise_rows=0):
    """Candidates of the tune part labelled by the true model, then
    `noise_rows` rows the fit must leave out: report-part rows and
    unshowable ones, labelled against the model."""
    engine = random.Random(seed)
    with open(path, "w", newline="") as stream:
        writer = csv.writer(stream)
        writer.writerow(["part", "kind", "file", "offset", "layout", "width", "height", "glyphs", "score", "label"] + NAMES)
        for i in range(count + noise_rows):
            features = [engine.random() for _ in NAMES]
            is_font = engine.random() < true_probability(features)
            part, label = "tune", "font" if is_font else "false"
            if i >= count:
                part = "report" if i % 2 else "tune"
                label = "false" if is_font else "font"
                if part == "tune":
                    label = "unshowable"
            writer.writerow([part, "planted", "f%d" % i, 0, "ORD", 8, 16, 256, 0, label] + ["%.5f" % v for v in features])


class FitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.folder.name, "candidates-finds.csv")
        write_candidates(cls.path, 20000, noise_rows=3000)
        cls.names, cls.rows = fitfontscore.read(cls.path, {"tune"})
        cls.expanded = [(fitfontscore.terms(cls.names, f, fitfontscore.PRODUCTS), label) for f, label in cls.rows]
        cls.beta = fitfontscore.fit(cls.expanded, ridge=0.01)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_reads_the_tune_parts_fonts_and_false_finds_only(self):
        self.assertEqual(self.names, NAMES)
        self.assertEqual(len(self.rows), 20000)

    def test_finds_the_models_weights_again(self):
        expected = [TRUE_INTERCEPT] + TRUE_WEIGHTS + TRUE_PRODUCTS
        terms = ["intercept"] + NAMES + ["%s*%s" % pair for pair in fitfontscore.PRODUCTS]
        self.assertEqual(len(self.beta), len(terms))
        for name, fitted, true in zip(terms, self.beta, expected):
            with self.subTest(term=name):
                self.assertAlmostEqual(fitted, true, delta=1.2)

    def test_score_is_calibrated(self):
        for band, (count, fonts, total) in enumerate(fitfontscore.calibration(self.beta, self.expanded)):
            if count >= 300:
                # Three standard deviations of the share of fonts in a band that size.
                mean = total / count
                with self.subTest(band=band):
                    self.assertAlmostEqual(fonts / count, mean, delta=3 * math.sqrt(mean * (1 - mean) / count) + 0.01)

    def test_score_counting_fonts_more_is_calibrated_as_counted(self):
        beta = fitfontscore.fit(self.expanded, ridge=0.01, font_weight=3.0)
        bands = fitfontscore.calibration(beta, self.expanded, font_weight=3.0)
        for band, (count, fonts, total) in enumerate(bands):
            if count >= 300:
                mean = total / count
                with self.subTest(band=band):
                    self.assertAlmostEqual(fonts / count, mean, delta=3 * math.sqrt(mean * (1 - mean) / count) + 0.01)
        # Counted three times, fonts score higher than counted once.
        self.assertGreater(beta[0], self.beta[0])

    def test_ranks_as_the_model_does(self):
        # Pairs of a font and a false find that the fitted score orders as the true one does.
        engine = random.Random(5)
        agree = 0
        for _ in range(2000):
            a = [engine.random() for _ in NAMES]
            b = [engine.random() for _ in NAMES]
            fitted = fitfontscore.probability(self.beta, fitfontscore.terms(NAMES, a, fitfontscore.PRODUCTS)) > \
                fitfontscore.probability(self.beta, fitfontscore.terms(NAMES, b, fitfontscore.PRODUCTS))
            agree += fitted == (true_probability(a) > true_probability(b))
        self.assertGreater(agree, 1800)

    def test_fit_is_deterministic(self):
        again = fitfontscore.fit(self.expanded, ridge=0.01)
        self.assertEqual(again, self.beta)

    def test_ridge_holds_weights_back(self):
        held = fitfontscore.fit(self.expanded, ridge=1000.0)
        self.assertLess(sum(abs(b) for b in held[1:]), 0.5 * sum(abs(b) for b in self.beta[1:]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
