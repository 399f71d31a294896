#!/usr/bin/env python3
"""Reference statistics for the data sets of statistics_test.cpp, computed
exactly (fractions, 40-digit decimals) from the numbers as typed.

  stats_reference.py             prints the reference table for the test
  stats_reference.py KEYRUN      also runs the sets through the key driver
                                 and prints the correct digits of each result
"""
import math
import subprocess
import sys
from decimal import Decimal, getcontext
from fractions import Fraction as F

getcontext().prec = 40

# name: (points added, points then removed, x0 for y-hat, y0 for x-hat)
SETS = {
    "doubling": ([("1", "2"), ("2", "4"), ("3", "6")], [], "4", "8"),
    "mixed": ([("2.5", "10.3"), ("3.7", "12.8"), ("1.2", "7.7"), ("8.9", "25.1"),
               ("4.4", "15"), ("6.1", "19.6")], [], "5", "14"),
    "mixed_with_removals": ([("2.5", "10.3"), ("99", "-50"), ("3.7", "12.8"), ("1.2", "7.7"),
                             ("8.9", "25.1"), ("3.7", "12.8"), ("4.4", "15"), ("6.1", "19.6")],
                            [("99", "-50"), ("3.7", "12.8")], "5", "14"),
    "offset_1e6": ([("1000000.1", "1000001.3"), ("1000000.2", "1000001.1"), ("1000000.3", "1000001.6"),
                    ("1000000.45", "1000001.9"), ("1000000.5", "1000002.2")], [], "1000000.25", "1000001.5"),
    "offset_1e6_removals": ([("1000000.1", "1000001.3"), ("1000000.2", "1000001.1"), ("5", "-7"),
                             ("1000000.3", "1000001.6"), ("1000000.45", "1000001.9"),
                             ("1000000.5", "1000002.2")], [("5", "-7")], "1000000.25", "1000001.5"),
    "offset_1e6_linear": ([("1000000.01", "2000003.02"), ("1000000.02", "2000003.04"),
                           ("1000000.04", "2000003.08"), ("1000000.07", "2000003.14")],
                          [], "1000000.05", "2000003.10"),
}

RESULTS = ["xmean", "ymean", "sx", "sy", "r", "yhat", "xhat", "xw"]


def sqrt(q):
    return Decimal(q.numerator) / Decimal(q.denominator) if q == 0 else \
        (Decimal(q.numerator) / Decimal(q.denominator)).sqrt()


def reference(points, removed, x0, y0):
    pts = [(F(x), F(y)) for x, y in points]
    for p in removed:
        pts.remove((F(p[0]), F(p[1])))
    n = len(pts)
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    sxy = sum((x - mx) * (y - my) for x, y in pts)
    b = sxy / sxx
    dec = lambda q: Decimal(q.numerator) / Decimal(q.denominator)
    return {
        "xmean": dec(mx), "ymean": dec(my),
        "sx": sqrt(sxx / (n - 1)), "sy": sqrt(syy / (n - 1)),
        "r": dec(sxy) / (dec(sxx) * dec(syy)).sqrt(),
        "yhat": dec(my + b * (F(x0) - mx)),
        "xhat": dec(mx + (F(y0) - my) / b),
        "xw": dec(sum(x * y for x, y in pts) / sum(xs)),
    }


def keys(points, removed, x0, y0):
    lines = ["reset"]
    for x, y in points:
        lines.append(f"{typed(y)} 36 {typed(x)} 49")
    for x, y in removed:
        lines.append(f"{typed(y)} 36 {typed(x)} 43 49")
    lines += ["43 0", "43 48", "43 6", f"{typed(x0)} 43 2", f"{typed(y0)} 43 1"]
    return lines


def typed(num):
    out = []
    neg = num.startswith("-")
    for c in num.lstrip("-"):
        out.append("48" if c == "." else c)
    if neg:
        out.append("16")
    return " ".join(out)


def state(line):
    f = dict(part.split("=") for part in line.split("]")[1].split("|")[0].split())
    return float(f["X"]), float(f["Y"])


def measured(keyrun, name):
    lines = keys(*SETS[name])
    res = subprocess.run([keyrun], input="\n".join(lines) + "\n", capture_output=True, text=True).stdout.splitlines()
    mean, std, xw, yhat, xhat = (state(l) for l in res[-5:])
    return {"xmean": mean[0], "ymean": mean[1], "sx": std[0], "sy": std[1], "xw": xw[0],
            "yhat": yhat[0], "r": yhat[1], "xhat": xhat[0]}


def digits(got, want):
    if want == 0:
        return 17 if got == 0 else 0
    err = abs((Decimal(got) - want) / want)
    return 17 if err == 0 else max(0, min(17, int(-math.log10(err))))


if __name__ == "__main__":
    for name, spec in SETS.items():
        ref = reference(*spec)
        print(name, " ".join(f"{k}={ref[k]:.17g}" for k in RESULTS))
        if len(sys.argv) > 1:
            got = measured(sys.argv[1], name)
            print("   correct digits:", " ".join(f"{k}={digits(got[k], ref[k])}" for k in RESULTS))
