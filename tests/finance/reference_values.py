#!/usr/bin/env python3
"""Reference values for the financial tests, evaluated with 60-digit decimal
arithmetic straight from the time-value, cash-flow, amortization and
depreciation formulas. Inputs are taken as the exact values of the doubles
the tests pass in; money amounts are worked out from the numbers as written
(the shortest text of each double) and rounded half away from zero, as the
display rounds them.
Prints the C++ table rows that tvm_test.cpp, cashflow_test.cpp and
depreciation_test.cpp hold."""
import math
from decimal import Decimal as D, getcontext, ROUND_HALF_UP, ROUND_DOWN

getcontext().prec = 60


def d(x):
    return D(float(x))


def w(x):
    """x as its number text writes it: the shortest digits that read back."""
    return D(repr(float(x)))


def money(decs):
    """Rounding to decs decimals, half away from zero (ROUND_HALF_UP)."""
    q = D(1).scaleb(-decs)
    return lambda x: x.quantize(q, rounding=ROUND_HALF_UP)


def whole_and_frac(n, decper):
    n = d(n)
    if decper:
        return n, D(0)
    k = D(format(n, '.10e')).to_integral_value(ROUND_DOWN)  # 11 significant digits, then truncated
    return k, n - k


def power(base, e):
    return (e * base.ln()).exp()


def pv(n, i, pmt, fv, beg=False, odd=False, decper=False):
    pmt, fv, i = d(pmt), d(fv), d(i)
    if i == 0:
        return -(pmt * d(n) + fv)
    r = i / 100
    k, f = whole_and_frac(n, decper)
    b = power(1 + r, k)
    s = 1 + r if beg else D(1)
    R = -s * pmt * (1 - 1 / b) / r - fv / b
    div = power(1 + r, f) if odd else 1 + r * f
    return R / div


def odd_pv(pv0, r, f, odd):
    return pv0 * (power(1 + r, f) if odd else 1 + r * f)


def pmt(n, i, pv0, fv, beg=False, odd=False, decper=False):
    pv0, fv, i = d(pv0), d(fv), d(i)
    r = i / 100
    k, f = whole_and_frac(n, decper)
    pvp = odd_pv(pv0, r, f, odd)
    if r == 0:
        return -(pvp + fv) / k
    v = power(1 + r, -k)
    s = 1 + r if beg else D(1)
    return -(v * fv + pvp) * r / (1 - v) / s


def fv(n, i, pv0, pmt_, beg=False, odd=False, decper=False):
    pv0, pmt_, i = d(pv0), d(pmt_), d(i)
    r = i / 100
    k, f = whole_and_frac(n, decper)
    pvp = odd_pv(pv0, r, f, odd)
    if r == 0:
        return -(pmt_ * k + pvp)
    v = power(1 + r, -k)
    s = 1 + r if beg else D(1)
    return -(s * pmt_ * (1 - v) / r + pvp) / v


def n_solve(i, pv0, pmt_, fv_, beg=False):
    i, pv0, pmt_, fv_ = d(i), d(pv0), d(pmt_), d(fv_)
    r = i / 100
    if r == 0:
        return -(pv0 + fv_) / pmt_
    B = pmt_ / r * ((1 + r) if beg else 1)
    return ((B - fv_) / (B + pv0)).ln() / (1 + r).ln()


def bisect(f, lo, hi, steps=230):
    lo, hi = D(lo), D(hi)
    flo = f(lo)
    for _ in range(steps):
        m = (lo + hi) / 2
        fm = f(m)
        if fm == 0:
            return m
        if (fm < 0) == (flo < 0):
            lo, flo = m, fm
        else:
            hi = m
    return (lo + hi) / 2


def i_solve(n, pv0, pmt_, fv_, lo, hi, beg=False, odd=False, decper=False):
    target = d(pv0)
    return bisect(lambda x: target - pv(n, float(x) if False else x, pmt_, fv_, beg, odd, decper), lo, hi)


def npv(rate, flows):
    r = (rate if isinstance(rate, D) else d(rate)) / 100
    total, p = D(0), 0
    v = 1 / (1 + r)
    for amount, count in flows:
        a = d(amount)
        for _ in range(max(1, count)):
            total += a * v ** p
            p += 1
    return total


def irr(flows, lo, hi):
    return bisect(lambda x: npv(x, flows), lo, hi)


def amort(periods, i, pv0, pmt_, decs=2, begin_first_free=False):
    rnd = money(decs)
    r = w(i) / 100
    bal, pay = rnd(w(pv0)), rnd(w(pmt_))
    isum = psum = D(0)
    for p in range(1, periods + 1):
        it = D(0) if (begin_first_free and p == 1) else rnd(bal * r)
        si = abs(it).copy_sign(pay)
        pr = pay - si
        bal += pr
        isum += si
        psum += pr
    return isum, psum, bal


def depreciation(method, cost, salvage, life, year, factor, decs):
    """Year `year`'s amount and the remaining depreciable value."""
    rnd = money(decs)
    B, S, L, F = w(cost), w(salvage), w(life), w(factor)
    if year > math.ceil(L):
        return D(0), D(0)
    if L <= 1 and year == 1:
        return B - S, D(0)
    rdv, rbv, dep = B - S, B, D(0)
    W = L.to_integral_value(ROUND_DOWN)
    den = (W + 1) * (W + 2 * (L - W)) / 2
    for y in range(1, year + 1):
        if method == 'SL':
            amount = rnd((B - S) / L)
        elif method == 'SOYD':
            amount = rnd((L - y + 1) * (B - S) / den)
        else:
            amount = rnd(rbv * (F / 100) / L)
        if y >= L or amount >= rdv:  # the last year takes the rest; never below salvage
            amount = rdv
        rdv -= amount
        rbv -= amount
        dep = amount
    return dep, rdv


def g(x):
    return format(+x, '.17g') if isinstance(x, D) else repr(x)


def row(*vals):
    return '    {' + ', '.join(vals) + '},'


if __name__ == '__main__':
    B = lambda b: 'true' if b else 'false'
    print('// PV: n, i, PMT, FV, begin, odd, whole periods only, PV')
    for c in [(360, 0.5, -599.55, 0, False, False, False), (360, 0.5, -599.55, 0, True, False, False),
              (10.5, 1, -100, 0, False, False, False), (10.5, 1, -100, 0, False, True, False),
              (10.5, 1, -100, 0, False, False, True), (0, 5, -100, 250, False, False, False),
              (7.25, 0, -10, -1000, False, False, False), (48, 1e-9, -100, 0, False, False, False),
              (600, 0.75, -1200, -50000, True, True, False), (3, 250, 10, 1000, False, False, False)]:
        print(row(*map(repr, c[:4]), *map(B, c[4:]), g(pv(*c))))
    print('// PMT: n, i, PV, FV, begin, odd, whole periods only, PMT')
    for c in [(48, 0.75, 100000, 0, False, False, False), (10, 5, 100, 0, False, False, False),
              (360, 0.5, 100000, 0, True, False, False), (360.5, 0.5, 100000, -20000, False, False, False),
              (360.5, 0.5, 100000, -20000, False, True, False), (360.5, 0.5, 100000, -20000, False, False, True),
              (12, 0, 1200, -600, False, False, False), (12.5, 0, 1200, 0, False, False, False),
              (36, 1e-10, 10000, 0, False, False, False), (1e4, 0.01, 1e6, 0, False, False, False)]:
        print(row(*map(repr, c[:4]), *map(B, c[4:]), g(pmt(*c))))
    print('// FV: n, i, PV, PMT, begin, odd, whole periods only, FV')
    for c in [(0, 5, 100, -10, False, False, False), (120, 0.5, -1000, -100, False, False, False),
              (120, 0.5, -1000, -100, True, False, False), (20.75, 2, -5000, 0, False, True, False),
              (20.75, 2, -5000, 0, False, False, False), (20.75, 2, -5000, 0, False, False, True),
              (12.5, 0, -100, -10, False, False, False), (1000, 1e-8, -1, -1, False, False, False),
              (300, 3, -1, 0, False, False, False)]:
        print(row(*map(repr, c[:4]), *map(B, c[4:]), g(fv(*c))))
    print('// n: i, PV, PMT, FV, begin, n before rounding')
    for c in [(0.5, 100000, -599.55, 0, False), (1, 1000, -100, 0, True), (0, 1000, -30, 0, False),
              (0.75, -2000, 0, 3000, False), (2, 5000, -300, -2000, False), (1e-7, 100, -1, 0, False)]:
        print(row(*map(repr, c[:4]), B(c[4]), g(n_solve(*c))))
    print('// i: n, PV, PMT, FV, begin, odd, whole periods only, i (root bracket for the reference)')
    for c, lo, hi in [((360, 100000, -599.55, 0, False, False, False), 0.1, 1),
                      ((48, 100000, -2488.50, 0, False, False, False), 0.1, 2),
                      ((10, 100, -12.95, 0, True, False, False), 1, 20),
                      ((10, -100, 0, 200, False, False, False), 1, 20),
                      ((12.5, 1000, -90, 0, False, True, False), 1, 20),
                      ((12.5, 1000, -90, 0, False, False, False), 1, 20),
                      ((5, -1000, 100, 800, False, False, False), 5, 8),
                      ((360, 100000, -2000, 0, False, False, False), 1, 3),
                      ((2, -100, 0, 10000, False, False, False), 800, 999),
                      ((12.5, 1000, -81, 0, False, False, False), -5, -0.0001)]:
        n_, pv0, pmt_, fv_, beg, odd, dp = c
        print(row(*map(repr, c[:4]), *map(B, c[4:]), g(i_solve(n_, pv0, pmt_, fv_, lo, hi, beg, odd, dp))))
    print('// NPV beyond the double range: rate, flows, sign of the overflow value')
    for rate, fl in [(-99.5, [(1, 99), (1, 99), (-1, 99)]), (-99.5, [(-1, 99), (0, 99), (1e-300, 99)]),
                     (-99.999, [(5, 1), (-3, 50)])]:
        v = npv(rate, fl)
        print('    ' + repr(rate) + ' ' + repr(fl) + ' ' + ('+' if v > 0 else '-') + ' %.3e' % v)
    print('// NPV: rate, flows (amount, count), NPV')
    npv_cases = [(10, [(-1000, 1), (500, 3)]), (0, [(-1000, 1), (500, 3)]), (12.5, [(-100, 3), (40, 5), (-7.5, 1), (300, 2)]),
                 (1e-9, [(-5000, 1), (1000, 6)]), (-50, [(10, 1), (10, 1)]), (0.8, [(-250000, 1)] + [(1000 + 37 * j, 1 + j % 99) for j in range(1, 99)])]
    for rate, fl in npv_cases:
        print('    {' + repr(rate) + ', {' + ', '.join('{%r, %d}' % f for f in fl) + '}, ' + g(npv(rate, fl)) + '},')
    print('// IRR: flows, IRR')
    for fl, lo, hi in [([(-1000, 1), (500, 3)], 20, 30), ([(-100, 1), (110, 1)], 5, 15), ([(-100, 1), (110, 2)], 50, 90),
                       ([(-100, 1), (230, 1), (-132, 1)], 5, 15), ([(-1e-6, 1), (3e-7, 4)], 1, 20),
                       ([(-1e9, 1), (1.5e7, 99), (1e7, 99)], 0.1, 5), ([(5000, 1), (-1200, 5)], 1, 20),
                       ([(-2500000, 1)] + [(300 + 7 * j, 99) for j in range(1, 100)], 0.001, 0.1),
                       ([(-1000, 1), (100, 3)], -60, -20), ([(1000, 1), (-100, 3)], -60, -20),
                       ([(0, 1), (-100, 1), (0, 1), (50, 1)], -50, -10),
                       ([(-53050, 1), (1863.14, 2), (1145.78, 2), (3670.38, 3), (3523.34, 1)], -99.9999, -1e-9),
                       ([(-1000, 1), (150, 1), (60, 2)], -99.9999, -1e-9), ([(2500, 1), (-120, 1), (-3.5, 6)], -99.9999, -1e-9),
                       ([(-1000, 1), (0.5, 1), (1, 1)], -99.9999, -1e-9)]:
        print('    {{' + ', '.join('{%r, %d}' % f for f in fl) + '}, ' + g(irr(fl, lo, hi)) + '},')
    print('// AMORT: decimals, periods, i, PV, PMT, free first period, interest, principal, balance')
    for c in [(2, 1, 0.5, 100000, -1000, False), (2, 12, 0.75, 100000, -2488.5, False), (2, 48, 0.75, 100000, -2488.5, False),
              (2, 12, 0.5, 100000, -599.55, True), (0, 360, 0.5, 100000, -599.55, False), (4, 100, 1.25, -5000.12345, 80, False),
              (2, 1, 0.5, 94789, -974.22, False), (2, 12, 0.2708333333333333, 444168, -37668.83, False),
              (2, 180, 9.2, 405822, -37335.63, False), (2, 360, 1.0999999999999999, 312827.75, -3509.47, False)]:
        decs, per, i, pv0, pm, free = c
        ints, prs, bal = amort(per, i, pv0, pm, decs, free)
        print(row(*map(repr, c[:5]), B(free), g(ints), g(prs), g(bal)))
    print('// Depreciation: method, cost, salvage, life, year, factor, decimals, amount, remaining')
    for c in [('SL', 1000, 100, 999, 999, 0, 2), ('SOYD', 1000, 100, 999, 999, 0, 2), ('DB', 1000, 100, 999, 999, 150, 2),
              ('SOYD', 1000, 100, 999, 500, 0, 2), ('SL', 10.70, 0, 4, 1, 0, 2), ('DB', 54735, 0, 533, 1, 175.5, 2),
              ('SL', 100000000000.01, 1e11, 2, 1, 0, 2),
              ('SL', 6229054.66, 1386189.51, 52, 30, 0, 2), ('SOYD', 6489780.63, 1753993.97, 9, 7, 0, 9),
              ('DB', 1019833.82, 76282.77, 9.53, 3, 175.5, 2), ('SL', 7619278.08, 164420.37, 41, 9, 0, 2),
              ('SOYD', 9723375.66, 15498.49, 51, 11, 0, 0), ('DB', 3136582.31, 187149.82, 58, 12, 150, 4),
              ('SL', 2987959.1, 323766.23, 37.5, 5, 0, 0), ('SOYD', 3013660.87, 545270.7, 24.28, 3, 0, 0),
              ('DB', 3553578.04, 326286.97, 13.38, 8, 150, 2), ('SL', 2561892.74, 721694.26, 15.01, 1, 0, 9),
              ('SOYD', 7877404.27, 865374.95, 33.82, 3, 0, 2), ('DB', 6237167.94, 1785815.59, 30.5, 12, 200, 9),
              ('SL', 2509014.47, 348389.02, 30.21, 28, 0, 0), ('SOYD', 366412.14, 103965.8, 9.21, 3, 0, 0)]:
        dep, rdv = depreciation(*c)
        print(row('"%s"' % c[0], *map(repr, map(float, c[1:4])), repr(c[4]), repr(float(c[5])), repr(c[6]), g(dep), g(rdv)))
