#include "finance/BondBrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Core.h"
#include "finance/RootSearch.h"

namespace k7q {

namespace {

constexpr const char* kBadYield = "Yield can't be ≤ -100%";
constexpr const char* kNoYield = "No yield meets the price";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

BondBrain::BondBrain(Core& core, double yield, double price, double settlement, double maturity, double coupon,
                     double redemption, bool semi, bool is360)
    : C(core) {
    Global_Variables& G = C.Globals;
    dSett.emplace(C, settlement);
    if (G.bError) {
        G.errTitle = "ERROR: Bond Settlement date";
        return;
    }
    dMatu.emplace(C, maturity);
    if (G.bError) {
        G.errTitle = "ERROR: Bond Maturity date";
        return;
    }
    const double m = dMatu->DaysTotal("ACT");
    const double s = dSett->DaysTotal("ACT");
    if (s >= m) {
        G.SetError("ERROR: Bond incompatible dates", "Maturity Date can't be before of Settlement Date");
        return;
    }
    bSemi = semi;
    b360 = is360;
    xYtm = yield;
    xPrice = price;
    xCall = redemption;
    xCpn = coupon;
    // Step back from maturity, each step from the date the last one reached,
    // until the coupon date on or before settlement.
    const double step = bSemi ? -6 : -12;
    double t = m, next = m;
    while (t > s) {
        next = t;
        dMatu->AddMonths(step);
        xN += 1;
        t = dMatu->DaysTotal("ACT");
    }
    xA = s - t;
    xDSC = next - s;
}

double BondBrain::PriceAt(double x) const {
    if (!(x > -1)) return kNaN;
    const double E = xA + xDSC;
    const double w = xDSC / E;
    const double cpn = xCpn / Periods();
    const double accrued = xA / E * cpn;
    if (xN <= 1) return (cpn + xCall) / (1 + w * x) - accrued;
    // The N coupons as one geometric sum in v = 1 / (1 + x), through log1p
    // and expm1 so that yields near zero lose nothing.
    const double lv = -std::log1p(x);
    if (lv <= 0) {
        double flows = xCall * std::exp((xN - 1) * lv);
        if (cpn != 0) flows += cpn * (lv == 0 ? xN : std::expm1(xN * lv) / std::expm1(lv));
        return std::exp(w * lv) * flows - accrued;
    }
    // At negative yields the terms grow: the largest, v^(N-1), is factored
    // out, so that only that scale can pass the double range and the sign
    // of the sum stays right.
    double inner = xCall;
    if (cpn != 0) inner += cpn * (std::expm1(-xN * lv) / std::expm1(-lv));
    if (inner == 0) return -accrued;
    return std::exp((xN - 1 + w) * lv) * inner - accrued;
}

double BondBrain::Price(double y) {
    const double x = y / 100 / Periods();
    if (x <= -1) {
        C.Globals.bError = true;
        C.Globals.errMsg = kBadYield;
        return 0;
    }
    return PriceAt(x);
}

void BondBrain::Acrrued() {
    const double E = xA + xDSC;
    xAccr = xCpn * (xA / E) / Periods();
    xFpfr = xDSC / E;
}

double BondBrain::Yield() {
    Global_Variables& G = C.Globals;
    const double f = Periods();
    const double lowest = -100 * f;  // a yield per period of -100 %
    if (!(xYtm > lowest)) {
        G.bError = true;
        G.errMsg = kBadYield;
        return xYtm;
    }
    // Price less target; beyond the double range counts as very large.
    auto g = [&](double y) {
        const double v = PriceAt(y / 100 / f) - xPrice;
        return std::isnan(v) ? v : std::clamp(v, -1e300, 1e300);
    };
    auto found = [&](double y) {
        xYtm = y;
        return y;
    };

    const double y0 = xYtm;
    const double g0 = g(y0);
    // A price that has sunk below the double range is 0 at every yield near
    // y: that is no root.
    auto flat = [&](double y) {
        const double near = 1e-6 * std::fmax(std::fabs(y), 1);
        return g(y - near) == 0 && g(y + near) == 0;
    };
    if (g0 == 0 && !flat(y0)) return found(y0);
    if (std::isnan(g0) || g0 == 0) {
        G.bError = true;
        G.errMsg = kNoYield;
        return xYtm;
    }
    // Look first the way |g| falls, then the other way, with steps that
    // double upwards and halve the distance to the lowest yield downwards.
    const double g1 = g(y0 + 1);
    int dir = (g0 > 0) == (g1 < g0 || std::isnan(g1)) ? 1 : -1;
    double a = 0, b = 0, ga = 0, gb = 0;
    bool bracketed = false;
    for (int attempt = 0; attempt < 2 && !bracketed; ++attempt, dir = -dir) {
        double y = y0, gy = g0, h = 1;
        for (int pass = 0; pass < 200; ++pass, h *= 2) {
            const double t = dir > 0 ? y + h : std::max(y - h, lowest + (y - lowest) / 2);
            if (t == y || !(t < 1e15)) break;
            const double gt = g(t);
            if (std::isnan(gt)) break;
            if (gt == 0) {
                if (flat(t)) break;
                return found(t);
            }
            if ((gt > 0) != (gy > 0)) {
                a = y, ga = gy, b = t, gb = gt;
                bracketed = true;
                break;
            }
            y = t;
            gy = gt;
        }
    }
    if (!bracketed) {
        G.bError = true;
        G.errMsg = kNoYield;
        return xYtm;
    }

    // Brent's method inside the bracket, to the last digit.
    double root = 0;
    if (BrentRoot(g, a, ga, b, gb, G.maxIteration, root)) return found(root);
    G.bError = true;
    G.errMsg = kNoYield;
    return xYtm;
}

// ---- Keys

namespace {

// The bond of the registers and the stack: yield i, price PV, coupon PMT,
// settlement in Y, maturity in X.
BondBrain FromRegisters(Core& core) {
    const Calculator& calc = core.Calc;
    return BondBrain(core, calc.Fin.xI, calc.Fin.PV, calc.Stk[2], calc.Stk[1], calc.Fin.PMT, 100, true, false);
}

void PrintHeading(Core& core, const char* heading) {
    if (!core.Globals.bPrint) return;
    core.Calc.PrintEntry();
    core.Calc.Print(heading, "");
}

}  // namespace

void Calculator::Key4221() {
    PrintHeading(C, "Bond [ PRICE ]");
    BondBrain bond = FromRegisters(C);
    // A refusal keeps the entry open but leaves no prefix pending.
    if (G.bError) return LastFn.clear();
    double p = bond.Price(Fin.xI);
    if (!G.bError && std::isnan(p)) {
        G.bError = true;
        G.errMsg = "Result is not a number";
    }
    if (G.bError) {
        G.errTitle = "ERROR: 'PRICE' invalid argument";
        return LastFn.clear();
    }
    p = Global_Methods::ClampRange(p);
    LiftStack();
    LiftStack();
    Stk[1] = p;
    bond.Acrrued();
    Stk[2] = bond.xAccr;
    Fin.N = bond.xFpfr;
    Fin.PV = p;
    Fin.FV = Global_Methods::ClampRange(100 + Fin.PMT / 2);
    EndOfEditing();
    if (G.bPrint) {
        Print("Accrued =", M.Display(Stk[2]));
        PrintX("[ PRICE ] =");
    }
}

void Calculator::Key4222() {
    PrintHeading(C, "Bond [ YTM ]");
    BondBrain bond = FromRegisters(C);
    if (G.bError) return LastFn.clear();
    const double y = bond.Yield();
    if (G.bError) {
        G.errTitle = "ERROR: 'YTM' invalid argument";
        return LastFn.clear();
    }
    LiftStack();
    Stk[1] = y;
    bond.Acrrued();
    Fin.N = bond.xFpfr;
    Fin.xI = y;
    Fin.FV = Global_Methods::ClampRange(100 + Fin.PMT / 2);
    EndOfEditing();
    PrintX("[ YTM ] =");
}

} // namespace k7q
