#!/usr/bin/env python3
"""Checks f IRR and the seeded IRR (RCL g R/S) against an exact root search
on random cash-flow sets.

Each set is keyed into the key driver as a person would (CFo, CFj, Nj, then
f IRR or a seed and RCL g R/S). Its rates are found exactly: the flows are
the coefficients of a polynomial in v = 1 / (1 + r), whose positive roots are
isolated in rational arithmetic and refined to 50 digits.

    tests/finance/irr_check.py build/tests/keyrun [OLD_KEYRUN] [--sets N] [--seed S] [--show K]

Each driver's time over all the sets is given, with the time per family and
the slowest set (keyed a set at a time through stdbuf, the least of two
runs). With a second
driver the same sets run through both and the rates chosen where a set has
several are compared. Needs sympy and mpmath."""
import argparse
import math
import random
import signal
import subprocess
import sys
import time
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


def family_close(rng):
    """Rates built close together: a pair or three within 1E-2..1E-7 of
    ln(1 + r), at times with a pair that only just fails to be real (a dip
    of the value), rounded to 10 digits, which may part or join them."""
    L = rng.uniform(-1.5, 1.5)
    factors = []
    for _ in range(rng.choice([2, 2, 3])):
        factors.append([1.0, -mpmath_exp(L)])
        L += 10 ** rng.uniform(-7, -2)
    if rng.random() < 0.4:  # (1 - (1 + r) v)^2 + e v^2: a dip, no root
        a = mpmath_exp(L + 10 ** rng.uniform(-6, -2))
        factors.append([1.0, -2 * a, a * a * (1 + 10 ** rng.uniform(-12, -6))])
    scale = amount(rng, 0, 4)
    return [(round10(c * scale), 1) for c in product_flows(factors)]


def family_sparse(rng):
    """Few flows apart by long runs of 0 (counts up to 99), two rates close
    together, amounts far apart in size: A, 0s, -B, 0s, C and at times a
    tiny last flow."""
    p1 = rng.randint(2, 100)
    p2 = p1 + rng.randint(2, 100)
    L1 = rng.uniform(-0.7, 0.9)
    L2 = L1 + 10 ** rng.uniform(-3.5, -1.3)
    x1, x2 = mpmath.exp(-p1 * L1), mpmath.exp(-p1 * L2)
    y1, y2 = mpmath.exp(-p2 * L1), mpmath.exp(-p2 * L2)
    b = (y1 - y2) / (x1 - x2)  # A - B e^(-p1 L) + e^(-p2 L) is nil at L1 and L2
    a = b * x1 - y1
    scale = mpmath.mpf(10) ** rng.uniform(-30, 10)
    flows = [(round10(float(a * scale)), 1), (0.0, p1 - 1), (round10(float(-b * scale)), 1),
             (0.0, p2 - p1 - 1), (round10(float(scale)), 1)]
    if rng.random() < 0.5:
        flows.append((round10(float(scale * mpmath.mpf(10) ** rng.uniform(-30, -3))), 1))
    return flows


def family_many(rng):
    """8 to 13 rates spread between -70 % and 400 %, at times with a factor
    that has none, rounded to 10 digits: the value between them is a small
    difference of large terms."""
    factors = [[1.0, -(1 + rng.uniform(-70, 400) / 100)] for _ in range(rng.randint(8, 13))]
    if rng.random() < 0.4:
        factors.append([1.0, rng.uniform(0.1, 3)])
    scale = amount(rng, 0, 3)
    return [(round10(c * scale), 1) for c in product_flows(factors)]


def family_multiple(rng):
    """(a v - b)^3 times another factor of small integers, exact in doubles:
    a triple rate, at times a fourfold one or another rate beside it."""
    a, b = rng.randint(1, 9), rng.randint(1, 9)
    factors = [[-b, a]] * 3
    other = rng.choice([[1], [-b, a], [rng.randint(1, 9), rng.randint(1, 9)], [-rng.randint(1, 9), rng.randint(1, 9)],
                        [rng.randint(1, 5), -rng.randint(1, 5), rng.randint(1, 5)]])
    factors.append(other)
    return [(float(c), 1) for c in product_flows(factors)]


FAMILIES = [(family_conventional, 25), (family_mixed, 25), (family_roots, 20), (family_double, 4),
            (family_small_later, 12), (family_low_rate, 14),
            (family_wiggly, 5), (family_close, 10), (family_sparse, 10), (family_many, 6), (family_multiple, 4)]


def keyable(flows):
    """Amounts a person can key: 0, or 1E-99 up to below 1E100."""
    return all(a == 0 or 1e-99 <= abs(a) < 1e100 for a, _ in flows)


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
    """The answers of one driver run over every set, and its time."""
    text = "\n".join(line for _, flows, guess in sets for line in set_lines(flows, guess)) + "\n"
    start = time.perf_counter()
    out = subprocess.run([driver], input=text, capture_output=True, text=True, check=True).stdout.splitlines()
    seconds = time.perf_counter() - start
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
    return results, seconds


def time_sets(driver, sets, passes=2):
    """Seconds each set takes, keyed into one driver a set at a time (its
    output made line-buffered) and timed from the keys to the answer; the
    least of `passes` runs, so that a pause of the machine is no set's."""
    best = [float("inf")] * len(sets)
    for _ in range(passes):
        p = subprocess.Popen(["stdbuf", "-oL", driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        p.stdin.write("reset\n")  # the driver's start is no set's time
        p.stdin.flush()
        p.stdout.readline()
        for k, (_, flows, guess) in enumerate(sets):
            lines = set_lines(flows, guess)
            start = time.perf_counter()
            p.stdin.write("\n".join(lines) + "\n")
            p.stdin.flush()
            for _ in lines:
                p.stdout.readline()
            best[k] = min(best[k], time.perf_counter() - start)
        p.stdin.close()
        p.wait()
    return best


# ---- exact rates

def rates_of(flows, held=False):
    """[(rate in percent as an mpf, multiplicity)] of every rate above -100 %:
    of the amounts as keyed (decimal), or as held (the nearest doubles)."""
    coeffs = []
    for a, c in flows:
        coeffs += [Fraction(a) if held else Fraction(repr(a))] * max(1, c)
    nonzero = [f for f in coeffs if f != 0]
    if not nonzero:
        return None
    changes = sum(1 for a, b in zip(nonzero, nonzero[1:]) if (a > 0) != (b > 0))
    if changes == 0:
        return []
    if changes == 1:  # exactly one positive root, a simple one (Descartes)
        return [(100 * (1 / one_root(coeffs) - 1), 1)]
    if len(nonzero) <= 8 and len(coeffs) > 40:  # few terms far apart
        return sparse_rates([(f, p) for p, f in enumerate(coeffs) if f != 0])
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


def sparse_rates(terms):
    """The rates of a few terms a e^(-p L), L = ln(1 + r), by Rolle's theorem:
    e^(p0 L) times the sum has the same roots, and between two roots of it
    lies one of its slope, itself a sum of one term fewer. Worked at 120
    digits, which holds the terms' sizes and periods exactly enough."""
    with mpmath.workdps(120):
        terms = [(mpmath.mpf(f.numerator) / f.denominator, p) for f, p in terms]
        roots = exp_roots(terms, mpmath.mpf(-3000), mpmath.mpf(3000))
        return [(100 * mpmath.expm1(L), mult) for L, mult in roots]


def exp_roots(terms, lo, hi):
    """[(L, multiplicity)] of the roots of the sum of a e^(-p L) in (lo, hi)."""
    if len(terms) < 2:
        return []
    p0 = terms[0][1]
    slope = exp_roots([(a * (p0 - p), p) for a, p in terms[1:]], lo, hi)
    f = lambda L: mpmath.fsum(a * mpmath.exp(-p * L) for a, p in terms)
    size = lambda L: mpmath.fsum(abs(a) * mpmath.exp(-p * L) for a, p in terms)
    roots = []
    for L, _ in slope:  # a root of the slope where the value is nil too
        if abs(f(L)) <= size(L) * mpmath.mpf(10) ** -90:
            roots.append((L, 2))
    points = [lo] + [L for L, _ in slope] + [hi]
    for u, w in zip(points, points[1:]):
        fu, fw = f(u), f(w)
        if fu == 0 or fw == 0 or (fu > 0) == (fw > 0):
            continue
        for _ in range(500):
            m = (u + w) / 2
            fm = f(m)
            if (fm > 0) == (fu > 0):
                u, fu = m, fm
            else:
                w = m
            if w - u < mpmath.mpf(10) ** -100 * max(1, abs(u)):
                break
        roots.append(((u + w) / 2, 1))
    return sorted(roots)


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
        tol = 1e-8 if mult == 1 else 1e-7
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
        # Where rates lie so close together that the amounts' rounding to
        # doubles moves them by more than the tolerance, the rate of the
        # amounts as held is the one a double can be asked for.
        held = rates_of(flows, held=True)
        if isinstance(held, list) and held and at_rate(x, held) is not None:
            return "rate: at a rate of the amounts as held" + (", best estimate" if estimate else "")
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
    # Sets left out are counted, by family and reason.
    left = {}
    kept = []
    for s in sets:
        if not keyable(s[1]):
            left[(s[0], "amounts no one can key")] = left.get((s[0], "amounts no one can key"), 0) + 1
        else:
            kept.append(s)
    sets = kept
    rates = [rates_of(flows) for _, flows, _ in sets]
    for s, rs in zip(sets, rates):
        if rs == "slow":
            key = (s[0], "rates not isolated within 10 s")
            left[key] = left.get(key, 0) + 1
    sets = [s for s, rs in zip(sets, rates) if rs != "slow"]
    rates = [rs for rs in rates if rs != "slow"]
    print(f"left out: {sum(left.values())} sets")
    for (fam, why), n in sorted(left.items()):
        print(f"  {n:5d}  {fam}: {why}")
    drivers = [("new", args.driver)] + ([("old", args.old)] if args.old else [])
    chosen = {}
    for name, driver in drivers:
        results, seconds = run_driver(driver, sets)
        times = time_sets(driver, sets)
        counts, examples = {}, {}
        low, double, several = [0, 0], [0, 0], [0, 0]
        verdicts = []
        for s, r, rs in zip(sets, results, rates):
            v = verdict(s[1], s[2], r, rs or [])
            verdicts.append(v)
            counts[v] = counts.get(v, 0) + 1
            examples.setdefault(v, []).append((s, r, rs))
            for kind, holds in ((low, rs and any(rho < -50 for rho, _ in rs)),
                                (double, rs and len(rs) == 1 and rs[0][1] > 1), (several, rs and len(rs) > 1)):
                if holds:
                    kind[0] += 1
                    kind[1] += v.startswith("rate")
        chosen[name] = results
        print(f"== {name}: {driver}")
        slow = max(range(len(sets)), key=lambda k: times[k])
        print(f"{seconds:.2f} s in one driver; slowest set {1000 * times[slow]:.1f} ms:"
              f" [{sets[slow][0]}] {sets[slow][1]} guess {sets[slow][2]}")
        has = sum(1 for rs in rates if rs)
        print(f"sets {len(sets)}, with a rate above -100 %: {has}, with a rate below -50 %: {low[0]}"
              f" (found: {low[1]})")
        print(f"only a multiple rate: {double[0]} (found: {double[1]}), several rates: {several[0]}"
              f" (found: {several[1]})")
        for v in sorted(counts):
            print(f"  {counts[v]:5d}  {v}")
        print("  by family: sets / with a rate / wrong / ms in all / slowest ms")
        for family, _ in FAMILIES:
            fam = family.__name__[7:]
            mine = [(v, rs) for (f, _, _), v, rs in zip(sets, verdicts, rates) if f == fam]
            wrong = sum(1 for v, _ in mine if v.startswith("WRONG"))
            spent = [t for (f, _, _), t in zip(sets, times) if f == fam]
            print(f"    {fam:14s} {len(mine):5d} {sum(1 for _, rs in mine if rs):5d} {wrong:5d}"
                  f" {1000 * sum(spent):9.1f} {1000 * max(spent, default=0):8.2f}")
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
