// The register file: STO and RCL on the storage registers, the financial
// registers, the statistics sums and the cash flows.
#include "registers/RegisterFile.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Core.h"

namespace k7q {

namespace regfile {

// An empty text reads as 0, and the offset is added before truncating: "2.7" with offset 10 gives
// trunc(12.7) = 12.
bool Number(const std::string& text, int offset, long long& n) {
    double v = 0;
    if (!text.empty() && !Calculator::ReadNumber(text, v)) return false;
    v = std::trunc(v + offset);
    // Far outside any register either way; keeps the conversion defined.
    if (std::fabs(v) > 1e15) return false;
    n = static_cast<long long>(v);
    return true;
}

std::string InvalidIndex(bool numeric, long long n, const std::string& text) {
    return "Invalid register index " + (numeric ? std::to_string(n) : text);
}

// %02lld pads to two digits: 5 gives 05, while 123 stays 123.
std::string TwoDigits(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", n);
    return buf;
}

}  // namespace regfile

// Financial key codes 11 to 15 map to n, i, PV, PMT, FV; any other code falls to FV.
double& Calculator::FinKeyRegister(int key) {
    switch (key) {
        case 11: return Fin.N;
        case 12: return Fin.xI;
        case 13: return Fin.PV;
        case 14: return Fin.PMT;
        default: return Fin.FV;
    }
}

namespace {

// Indexed by key code minus 11, matching FinKeyRegister.
const char* const kFinLabel[5] = {"[ n ]", "[ i ]", "[ PV ]", "[ PMT ]", "[ FV ]"};

}  // namespace

// ---- STO

void Calculator::StoDigit(int offset) {
    // Offset 10 is the STO . form, reaching registers 10 to 19; plain STO accepts 0 to 99.
    const bool dot = offset != 0;
    if (dot) PrintEntry();
    long long n = 0;
    const bool numeric = regfile::Number(parVal, offset, n);
    // Copied before EndOfEditing so the error detail shows the text as typed.
    const std::string text = parVal;
    EndOfEditing();
    // STO . 9 gives n = 19 and is accepted; STO . 10 gives 20 and is refused.
    if (!numeric || n < 0 || n > (dot ? 19 : 99)) {
        G.SetError(dot ? "ERROR: 'STO.' operation" : "ERROR: 'STO' operation",
                   regfile::InvalidIndex(numeric, n, text));
        return;
    }
    StoReg[static_cast<std::size_t>(n)] = Stk[1];
    if (dot)
        Print("[ STO ] " + regfile::TwoDigits(n), "");
    else
        PrintX("[ STO ] " + std::to_string(n));
}

void Calculator::Key44() { StoDigit(0); }
void Calculator::Key4448() { StoDigit(10); }

// Stores X in n, i, PV, PMT or FV (Key4411 to Key4415) with no checks.
#define K7Q_STO_FIN(k)                                   \
    void Calculator::Key44##k() {                        \
        FinKeyRegister(k) = Stk[1];                         \
        EndOfEditing();                                  \
        PrintX(std::string("[ STO ] ") + kFinLabel[k - 11]); \
    }
K7Q_STO_FIN(11)
K7Q_STO_FIN(12)
K7Q_STO_FIN(13)
K7Q_STO_FIN(14)
K7Q_STO_FIN(15)
#undef K7Q_STO_FIN

void Calculator::Key4426() {
    PrintEntry();
    EndOfEditing();
    // Each press only toggles Fin.Odd.
    Fin.Odd = !Fin.Odd;
    Print("[ STO ] [ EEX ]", "");
}

// ---- RCL

void Calculator::RclDigit(int offset) {
    const bool dot = offset != 0;
    PrintEntry();
    long long n = 0;
    const bool numeric = regfile::Number(parVal, offset, n);
    if (dot) G.errTitle = "ERROR: 'RCL.' operation";
    if (!numeric || n < 0 || n > (dot ? 19 : 99)) {
        G.SetError(dot ? "ERROR: 'RCL.' operation" : "ERROR: 'RCL' operation",
                   regfile::InvalidIndex(numeric, n, parVal));
        EndOfEditing();
        return;
    }
    // The lift happens only when lift is on and the pending chain allows it; otherwise the
    // recalled value replaces X.
    if (bLift && !ChainBlocksLift()) LiftStack();
    Stk[1] = StoReg[static_cast<std::size_t>(n)];
    EndOfEditing();
    PrintX(dot ? "[ RCL ] " + regfile::TwoDigits(n) : "[ RCL ] " + std::to_string(n) + " =");
}

void Calculator::Key45() { RclDigit(0); }
void Calculator::Key4548() { RclDigit(10); }

void Calculator::RclFin(int key) {
    PrintEntry();
    if (bLift && !ChainBlocksLift()) LiftStack();
    Stk[1] = FinKeyRegister(key);
    EndOfEditing();
    PrintX(std::string("[ RCL ] ") + kFinLabel[key - 11] + " =");
}

void Calculator::Key4511() { RclFin(11); }
void Calculator::Key4512() { RclFin(12); }
void Calculator::Key4513() { RclFin(13); }
void Calculator::Key4514() { RclFin(14); }
void Calculator::Key4515() { RclFin(15); }

void Calculator::Key4549() {
    PrintEntry();
    // ∑y (R4) and ∑x (R2) need two slots: in RPN with lift on the stack lifts twice, else once,
    // and the old X then in Y is overwritten.
    if (bLift && !S.bALG) LiftStack();
    LiftStack();
    Stk[2] = StoReg[4];
    Stk[1] = StoReg[2];
    EndOfEditing();
    // Like Σ+: a number typed next replaces X, and a Σ+ next adds x only.
    LastFn = "49";
    bLift = false;
    PrintX("[ RCL ] [ ∑ ]");
}

namespace {

// The RCL g recalls that cannot fail: a value computed from the registers.
template <class F>
void RclG(Calculator& c, bool alg, F value, const char* label) {
    c.PrintEntry();
    // In ALG mode, or with lift off, X is replaced without a lift.
    if (c.bLift && !alg) c.LiftStack();
    c.Stk[1] = Global_Methods::ClampRange(value());
    c.EndOfEditing();
    c.PrintX(label);
}

}  // namespace

void Calculator::Key454311() {
    // RCL 12x gives n / 12 (n = 36 gives 3), and RCL 12÷ gives i * 12.
    RclG(*this, S.bALG, [this] { return Fin.N / 12; }, "[ RCL ] [ 12x ] =");
}
void Calculator::Key454312() {
    RclG(*this, S.bALG, [this] { return Fin.xI * 12; }, "[ RCL ] [ 12÷ ] =");
}
void Calculator::Key454313() {
    RclG(*this, S.bALG, [this] { return StoReg[0]; }, "[ RCL ] [ CFo ] =");
}

void Calculator::RclCashFlow(bool count) {
    PrintEntry();
    // Every failing check overwrites errMsg, so the last one is reported: n = -1.5 reports the
    // non-integer message.
    G.errTitle = count ? "ERROR:'Nj' invalid argument" : "ERROR:'CFj' invalid argument";
    const double n = Fin.N;
    auto fail = [this](const char* msg) {
        G.bError = true;
        G.errMsg = msg;
    };
    if (n < 0) fail("Negative Cash Flow Index. 'n' < 0");
    if (n != std::floor(n)) fail("Non-integer Cash Flow Index 'n'");
    if (n > 99) fail("Cash Flow Index Overflow. 'n' > 99.");
    if (G.bError) {
        EndOfEditing();
        return;
    }
    if (bLift && !S.bALG) LiftStack();
    // After the checks n is a whole number from 0 to 99.
    const int j = static_cast<int>(n);
    if (count) {
        Stk[1] = Nj[static_cast<std::size_t>(j)];
    } else {
        Stk[1] = StoReg[static_cast<std::size_t>(j)];
        // Recalling CFj steps n back by one, so repeated recalls walk the flows downward: n = 3
        // reads R3 and leaves n = 2; recalling Nj leaves n alone.
        Fin.N = j - 1;
    }
    EndOfEditing();
    PrintX(std::string(count ? "[ RCL ] Nj[ " : "[ RCL ] CFj[ ") + regfile::TwoDigits(j) + " ] =");
}

void Calculator::Key454331() {
    PrintEntry();
    Global_Methods::RateEnd end;
    // cfloRateFor reports through end; on Failed nothing is stored.
    const double rate = M.cfloRateFor(Stk[1], end);
    if (end == Global_Methods::RateEnd::Failed) {
        // Ends the key action, so no RCL g is left pending for the next key.
        EndOfEditing();
        return;
    }
    if (bLift && !S.bALG) LiftStack();
    Stk[1] = rate;
    // The rate is stored in both X and i.
    Fin.xI = rate;
    EndOfEditing();
    Print("[ IRR seed ]", "");
}

// false reads the flow value from StoReg, true reads its count from Nj.
void Calculator::Key454314() { RclCashFlow(false); }
void Calculator::Key454315() { RclCashFlow(true); }

}  // namespace k7q
