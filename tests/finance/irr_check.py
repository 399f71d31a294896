#!/usr/bin/env python3
"""Checks f IRR and the seeded IRR (RCL g R/S) against an exact root search
on random cash-flow sets.

Each set is keyed into the key driver as a person would (CFo, CFj, Nj, then
f IRR or a seed and RCL g R/S). Its rates are found exactly: the flows are
the coefficients of a polynomial in v = 1 / (1 + r), whose positive roots are
isolated in rational arithmetic and refined to 50 digits.

    tests/finance/irr_check.py build/tests/keyrun [OLD_KEYRUN] [--sets N] [--seed S] [--show K]

With a second driver the same sets run through both and the rates chosen
where a set has several are compared. Needs sympy and mpmath."""
import argparse
import math
import random
import signal
import subprocess
import sys
from fractions import Fraction

import mpmath
import sympy

mpmath.mp.dps = 50
V = sympy.Symbol('v')

BEST = "The best estimate is shown."


# ---- random sets

def amount(rng, lo_exp, hi_exp, digits=None):
    """A positive amount with at most 10 significant digits."""
    digits = digits or rng.randint(1, 10)
    e = rng.uniform(lo_exp, hi_exp)
    text = f"{10 ** e:.{digits - 1}e}"
    return float(text)


def signed(rng, a):
    return a if rng.random() < 0.5 else -a


def round10(x):
    return float(f"{x:.9e}")


def family_conventional(rng):
    flows = [(-amount(rng, 2, 7), 1)]
    for _ in range(rng.randint(1, 6)):
        flows.append((amount(rng, 0, 6), rng.choice([1, 1, 1, 2, 3, 5, 12])))
    return flows


def family_mixed(rng):
    flows = []
    for _ in range(rng.randint(2, 7)):
        count = rng.choice([1, 1, 1, 2, 3, 4, 5]) if rng.random() < 0.9 else rng.randint(6, 99)
        flows.append((signed(rng, amount(rng, -2, 6)), count))
    if all(a > 0 for a, _ in flows) or all(a < 0 for a, _ in flows):
        flows[-1] = (-flows[-1][0], flows[-1][1])
    return flows


def product_flows(factors):
    """Coefficients of a product of polynomials in v (lowest power first)."""
    coeffs = [1.0]
    for f in factors:
        out = [0.0] * (len(coeffs) + len(f) - 1)
        for i, a in enumerate(coeffs):
            for j, b in enumerate(f):
                out[i + j] += a * b
        coeffs = out
    return coeffs


def family_roots(rng):
    """Flows built from chosen rates, many below -50 %, rounded to 10 digits."""
    factors = []
    for _ in range(rng.randint(1, 3)):
        L = rng.uniform(-4.6, 2.3)
        factors.append([1.0, -mpmath_exp(L)])  # 1 - (1 + r) v, the rate e^L - 1
    if rng.random() < 0.3:  # a factor with no positive root
        factors.append([1.0, rng.uniform(0.1, 3)])
    scale = amount(rng, 0, 5)
    coeffs = [round10(c * scale) for c in product_flows(factors)]
    return [(c, 1) for c in coeffs]


def mpmath_exp(x):
    return float(mpmath.exp(x))


def family_double(rng):
    """(a - b v)^2, exact in doubles, times a simple factor at times."""
    a, b = rng.randint(1, 300), rng.randint(1, 300)
    coeffs = [a * a, -2 * a * b, b * b]
    if rng.random() < 0.4:
        c = rng.randint(1, 50)
        coeffs = [x * c for x in coeffs]
    return [(float(c), 1) for c in coeffs]


def family_small_later(rng):
    big = amount(rng, 9, 13.5, 10)
    flows = [(-big, 1)]
    for _ in range(rng.randint(1, 3)):
        flows.append((amount(rng, 0, 3, rng.randint(2, 5)), rng.randint(1, 99)))
    if rng.random() < 0.5:
        flows = [(-a, c) for a, c in flows]
    return flows


def family_low_rate(rng):
    flows = [(-amount(rng, 0, 6), 1)]
    for _ in range(rng.randint(1, 4)):
        flows.append((signed(rng, amount(rng, -1, 5)), rng.choice([1, 1, 2, 3])))
    flows.append((amount(rng, -2, 1), rng.choice([1, 1, 2])))
    return flows


def family_wiggly(rng):
    """Many flows of both signs and like sizes: rates close together."""
    return [(signed(rng, amount(rng, 1, 2)), rng.choice([1, 1, 1, 2, 3])) for _ in range(rng.randint(8, 15))]


FAMILIES = [(family_conventional, 25), (family_mixed, 25), (family_roots, 20), (family_double, 4),
            (family_small_later, 12), (family_low_rate, 14),
            (family_wiggly, 5)]


def random_set(rng):
    pick = rng.uniform(0, sum(w for _, w in FAMILIES))
    for family, weight in FAMILIES:
        if pick < weight:
            break
        pick -= weight
    flows = family(rng)
    flows = [(a, c) for a, c in flows][:100]
    if len(flows) < 2:
        flows.append((1.0, 1))
    guess = None
    if rng.random() < 0.08:
        guess = rng.choice([-99.99, -50.0, 0.0, 5.0, 30.0, 200.0, round(rng.uniform(-99, 500), 2)])
    return family.__name__[7:], flows, guess


# ---- keys

def number_keys(x):
    mant, _, exp = f"{abs(x):.9e}".partition("e")
    mant = mant.rstrip("0").rstrip(".")
    exp = int(exp)
    keys = ["48" if ch == "." else ch for ch in mant]
    if x < 0:
        keys.append("16")
    if exp:
        keys.append("26")
        keys += list(str(abs(exp)))
        if exp < 0:
            keys.append("16")
    return keys


def set_lines(flows, guess):
    keys = []
    for j, (a, c) in enumerate(flows):
        keys += number_keys(a) + (["43", "13"] if j == 0 else ["43", "14"])
        if c != 1:
            keys += list(str(c)) + ["43", "15"]
    run = ["42", "15"] if guess is None else number_keys(guess) + ["45", "43", "31"]
    return ["reset", " ".join(keys), " ".join(run)]


def run_driver(driver, sets):
    text = "\n".join(line for _, flows, guess in sets for line in set_lines(flows, guess)) + "\n"
    out = subprocess.run([driver], input=text, capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(out) == 3 * len(sets), (len(out), len(sets))
    results = []
    for k in range(len(sets)):
        line = out[3 * k + 2]
        before = out[3 * k + 1]
        x = float(line.split(" X=")[1].split()[0])
        err = line.split(" | ", 1)[1]
        err = "" if err == "-" else err
        x_before = float(before.split(" X=")[1].split()[0])
        results.append((x, err, x_before))
    return results


# ---- exact rates

def rates_of(flows):
    """[(rate in percent as an mpf, multiplicity)] of every rate above -100 %."""
    coeffs = []
    for a, c in flows:
        coeffs += [Fraction(repr(a))] * max(1, c)
    nonzero = [f for f in coeffs if f != 0]
    if not nonzero:
        return None
    changes = sum(1 for a, b in zip(nonzero, nonzero[1:]) if (a > 0) != (b > 0))
    if changes == 0:
        return []
    if changes == 1:  # exactly one positive root, a simple one (Descartes)
        return [(100 * (1 / one_root(coeffs) - 1), 1)]
    # As a polynomial in v = 1 / (1 + r), or in w = 1 + r: the root isolation
    # crawls towards a very large root, which the other form holds small.
    rationals = [sympy.Rational(f.numerator, f.denominator) for f in coeffs]
    for in_w in (False, True):
        try:
            signal.alarm(5)
            return exact_rates(sympy.Poly(rationals if in_w else list(reversed(rationals)), V), in_w)
        except TimeoutError:
            pass
        finally:
            signal.alarm(0)
    return "slow"


def exact_rates(poly, in_w):
    rates = []
    for factor, mult in poly.sqf_list()[1]:
        if factor.degree() == 0:
            continue
        for (lo, hi), _ in factor.intervals():
            if hi <= 0:
                continue
            lo = max(lo, sympy.Rational(0))
            root = refine(factor, Fraction(int(lo.p), int(lo.q)), Fraction(int(hi.p), int(hi.q)))
            if root is None or root <= 0:
                continue
            rates.append((100 * (root - 1 if in_w else 1 / root - 1), mult))
    return sorted(rates, key=lambda t: t[0])


def on_alarm(signum, frame):
    raise TimeoutError


signal.signal(signal.SIGALRM, on_alarm)


def one_root(coeffs):
    """The positive root of a polynomial whose coefficients change sign once."""
    cs = [mpmath.mpf(f.numerator) / f.denominator for f in reversed(coeffs)]
    f = lambda v: mpmath.polyval(cs, v)
    low = next(c for c in reversed(cs) if c != 0) > 0
    a = mpmath.mpf(1)
    while (f(a) > 0) != low:
        a /= 2
    b = mpmath.mpf(1)
    while (f(b) > 0) == low:
        b *= 2
    for _ in range(400):
        m = mpmath.sqrt(a * b)
        if (f(m) > 0) == low:
            a = m
        else:
            b = m
        if b - a < b * mpmath.mpf(10) ** -48:
            break
    return (a + b) / 2


def refine(factor, lo, hi):
    coeffs = [mpmath.mpf(int(c.p)) / int(c.q) for c in factor.all_coeffs()]
    f = lambda v: mpmath.polyval(coeffs, v)
    if lo == hi:
        return mpmath.mpf(lo.numerator) / lo.denominator
    a, b = mpmath.mpf(lo.numerator) / lo.denominator, mpmath.mpf(hi.numerator) / hi.denominator
    fa, fb = f(a), f(b)
    if fa == 0:
        return a if a > 0 else None
    if fb == 0:
        return b
    for _ in range(400):
        m = (a + b) / 2
        if m == a or m == b:
            break
        fm = f(m)
        if fm == 0:
            return m
        if (fm > 0) == (fa > 0):
            a, fa = m, fm
        else:
            b, fb = m, fm
        if b - a < abs(b) * mpmath.mpf(10) ** -48:
            break
    return (a + b) / 2


def at_rate(x, rates):
    """The exact rate that x stands for, or None."""
    if x <= -100:
        return None
    for rho, mult in rates:
        tol = 1e-8 if mult == 1 else 1e-6
        if abs(mpmath.log((1 + mpmath.mpf(x) / 100) / (1 + rho / 100))) <= tol:
            return rho
        # Near -100 % a double holds 1 + r to a few digits only.
        if abs(mpmath.mpf(x) - rho) <= 2 * math.ulp(x):
            return rho
    return None


# ---- verdicts

def verdict(flows, guess, result, rates):
    x, err, x_before = result
    failed = bool(err) and BEST not in err
    estimate = bool(err) and BEST in err
    has = bool(rates)
    hit = at_rate(x, rates) if has and not failed else None
    if not has:
        if failed:
            return "no rate: refused"
        if estimate:
            return "no rate: best estimate"
        return "WRONG: no rate, called solved"
    if failed:
        return "WRONG: refused, a rate exists"
    if hit is None:
        return "WRONG: best estimate off every rate" if estimate else "WRONG: called solved off every rate"
    return "rate: best estimate at a rate" if estimate else "rate: solved"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("old", nargs="?")
    ap.add_argument("--sets", type=int, default=3200)
    ap.add_argument("--seed", type=int, default=24)
    ap.add_argument("--show", type=int, default=3)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    sets = [random_set(rng) for _ in range(args.sets)]
    rates = [rates_of(flows) for _, flows, _ in sets]
    slow = sum(1 for rs in rates if rs == "slow")
    sets = [s for s, rs in zip(sets, rates) if rs != "slow"]
    rates = [rs for rs in rates if rs != "slow"]
    if slow:
        print(f"left out: {slow} sets whose rates the exact search did not isolate within 10 s")
    drivers = [("new", args.driver)] + ([("old", args.old)] if args.old else [])
    chosen = {}
    for name, driver in drivers:
        results = run_driver(driver, sets)
        counts, examples = {}, {}
        low, double, several = [0, 0], [0, 0], [0, 0]
        for s, r, rs in zip(sets, results, rates):
            v = verdict(s[1], s[2], r, rs or [])
            counts[v] = counts.get(v, 0) + 1
            examples.setdefault(v, []).append((s, r, rs))
            for kind, holds in ((low, rs and any(rho < -50 for rho, _ in rs)),
                                (double, rs and len(rs) == 1 and rs[0][1] > 1), (several, rs and len(rs) > 1)):
                if holds:
                    kind[0] += 1
                    kind[1] += v.startswith("rate")
        chosen[name] = results
        print(f"== {name}: {driver}")
        has = sum(1 for rs in rates if rs)
        print(f"sets {len(sets)}, with a rate above -100 %: {has}, with a rate below -50 %: {low[0]}"
              f" (found: {low[1]})")
        print(f"only a multiple rate: {double[0]} (found: {double[1]}), several rates: {several[0]}"
              f" (found: {several[1]})")
        for v in sorted(counts):
            print(f"  {counts[v]:5d}  {v}")
        for v in sorted(examples):
            if not v.startswith("WRONG"):
                continue
            for (fam, flows, guess), (x, err, _), rs in examples[v][:args.show]:
                print(f"    {v}: [{fam}] {flows} guess {guess} -> {x!r} {err!r};"
                      f" rates {[mpmath.nstr(rho, 13) for rho, _ in rs]}")
    if args.old:
        same = differ = 0
        for s, rs, a, b in zip(sets, rates, chosen["new"], chosen["old"]):
            if not rs or len(rs) < 2:
                continue
            ra, rb = at_rate(a[0], rs), at_rate(b[0], rs)
            if ra is None or rb is None:
                continue
            if ra == rb:
                same += 1
            else:
                differ += 1
                if differ <= args.show:
                    print(f"    other rate chosen: {s[1]} guess {s[2]}: new {a[0]!r}, old {b[0]!r}")
        print(f"several rates, both at a rate: same rate {same}, another rate {differ}")


if __name__ == "__main__":
    main()
