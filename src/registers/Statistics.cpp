// Two-variable statistics over the running sums in R1..R6.
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/Core.h"

namespace k7q {

namespace {

// Sums beyond the double range stay at the overflow value.
double Sum(double v) { return Global_Methods::ClampRange(v); }

// A result that is not a number (the sums so large that their products
// overflow) is refused under the key's own title; nothing is stored.
bool Numbers(Global_Variables& G, const char* title, std::initializer_list<double> values) {
    for (double v : values)
        if (std::isnan(v)) {
            G.SetError(title, "Result is not a number");
            return false;
        }
    return true;
}

}  // namespace

void Calculator::SigmaKey(bool add) {
    PrintEntry();
    auto& R = StoReg;
    const double x = Stk[1];
    const double y = Stk[2];
    // After Σ+ (or RCL Σ+) with only number entry since, x alone counts.
    const bool withY = LastFn != "49";
    if (add) {
        R[1] = Sum(R[1] + 1);
        R[2] = Sum(x + R[2]);
        R[3] = Sum((x * x) + R[3]);
        if (withY) {
            R[4] = Sum(y + R[4]);
            R[5] = Sum((y * y) + R[5]);
            R[6] = Sum((y * x) + R[6]);
        }
    } else {
        R[1] = Sum(R[1] - 1);
        R[2] = Sum(R[2] - x);
        R[3] = Sum(R[3] - (x * x));
        if (withY) {
            R[4] = Sum(R[4] - y);
            R[5] = Sum(R[5] - (y * y));
            R[6] = Sum(R[6] - (y * x));
        }
    }
    if (!S.bALG) Stk[0] = x;
    Stk[1] = R[1];
    EndOfEditing();
    bLift = false;
    if (add) {
        LastFn = "49";
        PrintX("[ ∑+ ]");
    } else {
        PrintX("[ ∑- ] =");
    }
}

void Calculator::Key49() { SigmaKey(true); }
void Calculator::Key4349() { SigmaKey(false); }

// A refused statistics key still ends the key action, so the g prefix that
// reached it does not stay pending and shift the next key.

// x̄ and s: two results pushed as Y and X.
void Calculator::Meanlike(bool deviation) {
    PrintEntry();
    const auto& R = StoReg;
    double y = 0, x = 0;
    const char* title = deviation ? "ERROR: 's' calculation" : "ERROR: Mean calculation";
    if (deviation) {
        const double Sx = (R[3] * R[1]) - (R[2] * R[2]);
        const double Sy = (R[5] * R[1]) - (R[4] * R[4]);
        const double D = (R[1] - 1) * R[1];
        G.errTitle = title;
        auto fail = [this](const char* msg) {
            G.bError = true;
            G.errMsg = msg;
        };
        if (R[1] < 2) fail("Insufficient number of data samples. 'R₁' < 2");
        if (Sx < 0) fail("n•∑x^2 - (∑x)^2 < 0");
        if (Sy < 0) fail("n•∑y^2 - (∑y)^2 < 0");
        if (G.bError) return EndOfEditing();
        y = std::sqrt(Sy / D);
        x = std::sqrt(Sx / D);
    } else {
        if (R[1] == 0) {
            G.SetError(title, "Division by 0. 'R₁' = 0.0");
            return EndOfEditing();
        }
        y = R[4] / R[1];
        x = R[2] / R[1];
    }
    if (!Numbers(G, title, {x, y})) return EndOfEditing();
    if (bLift && !S.bALG) LiftStack();
    LiftStack();
    Stk[2] = Sum(y);
    Stk[1] = Sum(x);
    EndOfEditing();
    if (G.bPrint) Print(deviation ? "[ Y-std ] =" : "[ Y-mean ] =", M.Display(Stk[2]));
    PrintX(deviation ? "[ X-std ] =" : "[ X-mean ] =");
}

void Calculator::Key430() { Meanlike(false); }
void Calculator::Key4348() { Meanlike(true); }

// x̂,r and ŷ,r: the estimate from the input in X, with r pushed as Y.
void Calculator::Estimate(bool forX) {
    PrintEntry();
    const auto& R = StoReg;
    const double Sx = (R[3] * R[1]) - (R[2] * R[2]);
    const double Sy = (R[5] * R[1]) - (R[4] * R[4]);
    const double Sxy = (R[6] * R[1]) - (R[4] * R[2]);
    const char* title = forX ? "ERROR: 'X,r' calculation" : "ERROR: 'Y,r' calculation";
    G.errTitle = title;
    auto fail = [this](const char* msg) {
        G.bError = true;
        G.errMsg = msg;
    };
    if (R[1] == 0) fail("Insufficient number of data samples. 'R₁' = 0");
    if (Sxy == 0) fail("R₁•∑x•y - ∑x•∑y = 0");
    if (Sx * Sy <= 0) fail("[R₁•∑x^2-(∑x)^2]•[R₁•∑y^2-(∑y)^2] ≤ 0");
    if (G.bError) return EndOfEditing();
    const double in = Stk[1];
    const double r = Sxy / std::sqrt(Sx * Sy);
    const double est = forX ? ((in * (R[1] * Sx)) - ((R[4] * Sx) - (R[2] * Sxy))) / (R[1] * Sxy)
                            : ((((in * R[1]) - R[2]) * Sxy) + (R[4] * Sx)) / (R[1] * Sx);
    if (!Numbers(G, title, {r, est})) return EndOfEditing();
    if (!S.bALG) Stk[0] = in;
    LiftStack();
    Stk[2] = Sum(r);
    Stk[1] = Sum(est);
    EndOfEditing();
    if (G.bPrint) Print("[ R² ] =", M.Display(Stk[2]));
    PrintX(forX ? "[ X-estimation ] =" : "[ Y-estimation ] =");
}

void Calculator::Key431() { Estimate(true); }
void Calculator::Key432() { Estimate(false); }

void Calculator::Key436() {
    PrintEntry();
    const auto& R = StoReg;
    if (R[2] == 0) {
        G.SetError("ERROR: 'X,w' calculation", "∑x in R₂ = 0.0");
        EndOfEditing();
        return;
    }
    const double w = Sum(R[6] / R[2]);
    if (bLift) LiftStack();
    Stk[1] = w;
    EndOfEditing();
    PrintX("[ X,w ] =");
}

}  // namespace k7q
