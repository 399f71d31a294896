// The first row of keys: n, i, PV, PMT, FV, AMORT, INT, BEG, END, 12x, 12÷.
#include <cmath>
#include <cstdint>

#include "engine/Core.h"

namespace k7q {

namespace {

struct TvmKeyInfo {
    double TvmBrain::*reg;
    void (TvmBrain::*solve)();
    const char* title;
    const char* storeLabel;
    const char* solveLabel;
};

constexpr TvmKeyInfo kTvmKeys[5] = {
    {&TvmBrain::N, &TvmBrain::CalcN, "ERROR: 'n' calculation", "[ n ] =", "[ n ]* ="},
    {&TvmBrain::xI, &TvmBrain::CalcI, "ERROR: 'i' calculation", "[ i ] =", "[ i ]* ="},
    {&TvmBrain::PV, &TvmBrain::CalcPV, "ERROR: 'PV' calculation", "[ PV ] =", "[ PV ]* ="},
    {&TvmBrain::PMT, &TvmBrain::CalcPMT, "ERROR: 'PMT' calculation", "[ PMT ] =", "[ PMT ]* ="},
    {&TvmBrain::FV, &TvmBrain::CalcFV, "ERROR: 'FV' calculation", "[ FV ] =", "[ FV ]* ="},
};

// The largest payment count f AMORT takes: one pass per payment keeps the
// calculator busy for a moment, never longer.
constexpr double kMaxAmortPeriods = 99999;

}  // namespace

// Stores X into the key's register, or, right after another TVM key, solves
// for it. A failed solve keeps the marker, so the next press solves again.
void Calculator::TvmKey(int k) {
    const TvmKeyInfo& key = kTvmKeys[k];
    G.errTitle = key.title;
    double& reg = Fin.*key.reg;
    if (LastFn != "TVM") {
        CalcPrevious(true);
        if (G.bError) return;
        reg = Stk[1];
        PrintX(key.storeLabel);
        EndOfEditing();
        LastFn = "TVM";
        return;
    }
    (Fin.*key.solve)();
    if (G.bError) return;
    // A solved n counts the last, partial period as a whole one.
    if (k == 0 && !S.bDecPer) Fin.N = std::ceil(Fin.N - 0.005);
    if (bLift) LiftStack();
    Stk[1] = reg;
    PrintX(key.solveLabel);
    EndOfEditing();
    LastFn = "TVM";
}

void Calculator::Key11() { TvmKey(0); }
void Calculator::Key12() { TvmKey(1); }
void Calculator::Key13() { TvmKey(2); }
void Calculator::Key14() { TvmKey(3); }
void Calculator::Key15() { TvmKey(4); }

void Calculator::Key4211() {
    if (G.bPrint) {
        PrintEntry();
        Print("[ AMORT ]", "");
    }
    CalcPrevious(true);
    G.errTitle = "ERROR: 'AMORT' invalid argument";
    const double x = Stk[1];
    if (x < 0) {
        G.bError = true;
        G.errMsg = "Amortization Period < 0";
    }
    if (x != std::floor(x)) {
        G.bError = true;
        G.errMsg = "Non integer amortization period";
    }
    if (x > kMaxAmortPeriods) {
        G.bError = true;
        G.errMsg = "Amortization Period > 99,999";
    }
    if (G.bError || Fin.CheckData()) {
        EndOfEditing();
        return;
    }
    Fin.Amort(0, static_cast<std::int64_t>(x));
    if (std::isnan(Fin.xBalance) || std::isnan(Fin.xInterest) || std::isnan(Fin.xPrincipal)) {
        G.SetError("ERROR: Amortization calculation", "Result is not a number");
        EndOfEditing();
        return;
    }
    LiftStack();
    LiftStack();
    Fin.N += x;
    Fin.PV = Global_Methods::ClampRange(Fin.xBalance);
    Stk[2] = Global_Methods::ClampRange(Fin.xPrincipal);
    Stk[1] = Global_Methods::ClampRange(Fin.xInterest);
    bLift = true;
    EndOfEditing();
    if (G.bPrint) {
        Print("N =", M.Display(Fin.N));
        Print("PV =", M.Display(Fin.PV));
        Print("Principal =", M.Display(Stk[2]));
        Print("Interest =", M.Display(Stk[1]));
    }
}

void Calculator::Key4212() {
    if (G.bPrint) {
        PrintEntry();
        Print("[ INT ]", "");
    }
    // In long double the product of three finite registers cannot overflow
    // on the way: only a result beyond the double range is clamped.
    const long double owed = static_cast<long double>(Fin.PV) * -Fin.N;
    const double i360 = static_cast<double>(Fin.xI * owed / 360 / 100);
    const double i365 = static_cast<double>(Fin.xI * owed / 365 / 100);
    if (std::isnan(i360) || std::isnan(i365)) {
        G.SetError("ERROR: 'INT' calculation", "Result is not a number");
        EndOfEditing();
        return;
    }
    Stk[4] = Stk[1];
    Stk[1] = Global_Methods::ClampRange(i360);
    Stk[2] = -Fin.PV;
    Stk[3] = Global_Methods::ClampRange(i365);
    EndOfEditing();
    if (G.bPrint) {
        Print("Interest 365-day =", M.Display(Stk[3]));
        Print("Principal =", M.Display(Stk[2]));
        Print("Interest 360-day =", M.Display(Stk[1]));
    }
}

void Calculator::PaymentMode(bool begin) {
    if (G.bPrint) PrintEntry();
    Fin.Begin = begin;
    EndOfEditing();
    LastFn = "TVM";
    Print(begin ? "[ BEG ] Mode" : "[ END ] Mode", "");
}

void Calculator::Key437() { PaymentMode(true); }
void Calculator::Key438() { PaymentMode(false); }

void Calculator::Key4311() {
    if (G.bPrint) PrintEntry();
    CalcPrevious(true);
    if (G.bError) return;
    Stk[1] = Global_Methods::ClampRange(12 * Stk[1]);
    Fin.N = Stk[1];
    EndOfEditing();
    LastFn = "TVM";
    PrintX("[12x] -> [ n ] =");
}

void Calculator::Key4312() {
    if (G.bPrint) PrintEntry();
    CalcPrevious(true);
    if (G.bError) return;
    Stk[1] = Stk[1] / 12;
    Fin.xI = Stk[1];
    EndOfEditing();
    LastFn = "TVM";
    PrintX("[12÷] -> [ i ] =");
}

}  // namespace k7q
