#pragma once
// Root searches shared by the bond yield and the internal rate.
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace k7q {

// Brent's method over a bracket [a, b] with f(a) = fa and f(b) = fb of
// opposite signs, narrowed to the last digit. True with `root` set when it
// got there within `passes` steps; false when f gave NaN or the steps ran
// out (`root` is then left alone).
template <class F>
bool BrentRoot(F&& f, double a, double fa, double b, double fb, int passes, double& root) {
    double c = a, fc = fa, d = b - a, e = d;
    for (int pass = 0; pass < passes; ++pass) {
        if ((fb > 0) == (fc > 0)) {
            c = a, fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol = 2 * DBL_EPSILON * std::fabs(b) + 1e-17;
        const double m = (c - b) / 2;
        if (std::fabs(m) <= tol || fb == 0) {
            root = b;
            return true;
        }
        if (std::fabs(e) < tol || std::fabs(fa) <= std::fabs(fb)) {
            d = e = m;
        } else {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * m * s;
                q = 1 - s;
            } else {
                const double r = fb / fc;
                q = fa / fc;
                p = s * (2 * m * q * (q - r) - (b - a) * (r - 1));
                q = (q - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            else p = -p;
            if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        }
        a = b, fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        fb = f(b);
        if (std::isnan(fb)) return false;
    }
    return false;
}

}  // namespace k7q
