// The key press: prologue, prefix state machine, run or record, speech.
#include <cstdlib>
#include <string>

#include "dispatch/Routines.h"
#include "dispatch/SpokenNames.h"
#include "engine/Core.h"

namespace k7q {

namespace {

using routines::Routine;
namespace r = routines;

// Index of an operator key among ÷ × y^x − +, or -1.
int OperatorSlot(int code) {
    switch (code) {
        case 10: return 0;
        case 20: return 1;
        case 21: return 2;
        case 30: return 3;
        case 40: return 4;
        default: return -1;
    }
}

const char* const kOperatorSeq[5] = {"÷", "x", "^", "-", "+"};

// STO d / RCL d in each register state, by operator slot.
constexpr Routine kStoDigit[5] = {r::Key4410, r::Key4420, r::Key4421, r::Key4430, r::Key4440};
constexpr Routine kRclDigit[5] = {r::Key4510, r::Key4520, r::Key4521, r::Key4530, r::Key4540};

// Financial registers n..FV (k = 11..15): plain STO/RCL, operator forms, RCL g.
constexpr Routine kStoFin[5] = {r::Key4411, r::Key4412, r::Key4413, r::Key4414, r::Key4415};
constexpr Routine kRclFin[5] = {r::Key4511, r::Key4512, r::Key4513, r::Key4514, r::Key4515};
constexpr Routine kRclGFin[5] = {r::Key454311, r::Key454312, r::Key454313, r::Key454314, r::Key454315};
constexpr Routine kStoOpFin[5][5] = {
    {r::Key441011, r::Key441012, r::Key441013, r::Key441014, r::Key441015},
    {r::Key442011, r::Key442012, r::Key442013, r::Key442014, r::Key442015},
    {r::Key442111, r::Key442112, r::Key442113, r::Key442114, r::Key442115},
    {r::Key443011, r::Key443012, r::Key443013, r::Key443014, r::Key443015},
    {r::Key444011, r::Key444012, r::Key444013, r::Key444014, r::Key444015}};
constexpr Routine kRclOpFin[5][5] = {
    {r::Key451011, r::Key451012, r::Key451013, r::Key451014, r::Key451015},
    {r::Key452011, r::Key452012, r::Key452013, r::Key452014, r::Key452015},
    {r::Key452111, r::Key452112, r::Key452113, r::Key452114, r::Key452115},
    {r::Key453011, r::Key453012, r::Key453013, r::Key453014, r::Key453015},
    {r::Key454011, r::Key454012, r::Key454013, r::Key454014, r::Key454015}};

// f and g functions of n..FV, CHS and 1/x..EEX that follow the plain pattern.
constexpr Routine kFFin[5] = {r::Key4211, r::Key4212, r::Key4213, r::Key4214, r::Key4215};
constexpr Routine kGFin[5] = {r::Key4311, r::Key4312, r::Key4313, r::Key4314, r::Key4315};
constexpr Routine kPlainFin[5] = {r::Key11, r::Key12, r::Key13, r::Key14, r::Key15};
constexpr Routine kGDigit[9] = {r::Key430, r::Key431, r::Key432, r::Key433, r::Key434,
                                r::Key435, r::Key436, r::Key437, r::Key438};

// Keys whose branch tests only f and g.
struct Plain {
    int code;
    Routine plain, f, g;
};
constexpr Plain kPlain[] = {
    {16, r::Key16, r::Key4216, r::Key4316}, {22, r::Key22, r::Key4222, r::Key4322},
    {23, r::Key23, r::Key4223, r::Key4323}, {24, r::Key24, r::Key4224, r::Key4324},
    {25, r::Key25, r::Key4225, r::Key4325}, {34, r::Key34, r::Key4234, r::Key4334}};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

class Dispatcher {
public:
    Dispatcher(Core& core, int index)
        : C(core), calc(core.Calc), S(core.Settings), G(core.Globals), index(index),
          code(CalcContainer::Code(index)), text(std::to_string(code)), L(calc.LastFn) {}

    void Press();

private:
    Core& C;
    Calculator& calc;
    Settings_Vars& S;
    Global_Variables& G;
    const int index;
    const int code;
    const std::string text;  // the key code text
    const std::string L;     // the pending prefix as the press found it

    bool IsF() const { return L == "42"; }
    bool IsG() const { return L == "43"; }
    bool IsSto() const { return StartsWith(L, "44"); }
    bool IsRcl() const { return StartsWith(L, "45"); }
    bool IsRclG() const { return StartsWith(L, "45|43"); }
    // The operator slot of a "44|op" or "45|op" state, or -1.
    int PendingOperator() const {
        if (L.size() != 5 || L[2] != '|') return -1;
        return OperatorSlot(std::atoi(L.c_str() + 3));
    }

    void Say(const std::string& s) {
        if (S.bSpeak && !s.empty()) C.Out.Speak(s);
    }
    // The key's spoken name, worked out only when speech is on.
    void SayKey() {
        if (S.bSpeak) Say(Speech(code, L, S, calc.bPrgMode));
    }
    void Call(const Routine& rt) { (calc.*rt.fn)(); }
    // The usual branch: record the code in program mode, run the routine otherwise.
    void RunOrRecord(const Routine& rt, const std::string& prgCode) {
        if (!rt) return;
        SayKey();
        if (calc.bPrgMode)
            calc.PrgCodeEntry(prgCode);
        else
            Call(rt);
    }
    // A function that acts at once in both modes and is never recorded.
    bool AtOnce(const Routine& rt) {
        if (!rt) return false;
        SayKey();
        Call(rt);
        return true;
    }
    void TemporaryDisplay() {
        C.Out.DspNumber(calc.dspLine);
        G.buUpEvent = true;
    }
    void Brightness(int step);
    void OnKey();
    void Digit();
    void Operator();
    void FinancialKey();
    void Other();
};

void Dispatcher::Brightness(int step) {
    SayKey();
    S.iDspBrth = Settings_Vars::kBrightness.Clamp(S.iDspBrth + step);
    G.colorDsp = Global_Variables::DisplayColour(S.iDspBrth);
    C.Out.RepaintBezel();
    calc.LastFn.clear();
}

void Dispatcher::OnKey() {
    if (IsF() || IsG()) {
        SayKey();
        calc.EndOfEditing();
        C.Face.down[index] = false;
        C.Out.RepaintKey(index);
        C.Out.UpdateDisplay();
        if (IsF())
            C.Out.OpenUrl(G.appWebHelp);
        else
            C.Out.OpenSettingsDialog();
    } else if (S.bOnKeyQuit) {
        Say("Exit");
        C.Out.Quit();
    } else {
        G.bOFF = !G.bOFF;
        Say(G.bOFF ? "OFF" : "ON");
        C.Out.SetMenusVisible(!G.bOFF);
    }
}

void Dispatcher::Digit() {
    if (L == "43|33" || L == "43|33|48") {
        const bool dot = L == "43|33|48";
        const char* head = dot ? "GTO ." : "GTO ";
        const Routine& rt = dot ? r::Key433348 : r::Key4333;
        if (!rt) return;
        SayKey();
        const std::size_t had = calc.parVal.size();
        calc.parVal += text;
        if (had == 0)
            calc.lblSeq = head + calc.parVal + "__";
        else if (had == 1)
            calc.lblSeq = head + calc.parVal + "_";
        else if (dot || !calc.bPrgMode)
            Call(rt);
        else
            calc.PrgCodeEntry("43|33|" + calc.parVal);
        return;
    }
    if (IsF()) {
        if (!r::Key4209) return;
        SayKey();
        calc.parVal = text;
        if (calc.bPrgMode)
            calc.PrgCodeEntry("42|" + text);
        else
            Call(r::Key4209);
        return;
    }
    if (IsG()) {
        if (code == 9) {
            if (AtOnce(r::Key439)) TemporaryDisplay();
        } else {
            RunOrRecord(kGDigit[code], "43|" + text);
        }
        return;
    }
    if (IsSto() || IsRcl()) {
        Routine rt;
        if (L == "44") rt = r::Key44;
        else if (L == "44|48") rt = r::Key4448;
        else if (L == "45" || L == "45|43") rt = r::Key45;
        else if (L == "45|48") rt = r::Key4548;
        else if (const int slot = PendingOperator(); slot >= 0)
            rt = IsSto() ? kStoDigit[slot] : kRclDigit[slot];
        if (!rt) return;
        SayKey();
        if (calc.bPrgMode) {
            calc.PrgCodeEntry((L == "45|43" ? std::string("45") : L) + "|" + text);
        } else {
            calc.parVal = text;
            Call(rt);
        }
        return;
    }
    SayKey();
    if (calc.bPrgMode)
        calc.PrgCodeEntry(text);
    else
        calc.Key0_9(code);
}

// ÷ × y^x − + : the parts their branches share after f and g.
void Dispatcher::Operator() {
    if (IsSto() || IsRcl()) {
        SayKey();
        const bool sto = IsSto();
        calc.LastFn = std::string(sto ? "44|" : "45|") + text;
        calc.lblSeq = std::string(sto ? "STO" : "RCL") + kOperatorSeq[OperatorSlot(code)] + "_";
        return;
    }
    const Routine plain[5] = {r::Key10, r::Key20, r::Key21, r::Key30, r::Key40};
    RunOrRecord(plain[OperatorSlot(code)], text);
}

// n i PV PMT FV
void Dispatcher::FinancialKey() {
    const int k = code - 11;
    if (IsF()) return RunOrRecord(kFFin[k], "42|" + text);
    if (IsG()) return RunOrRecord(kGFin[k], "43|" + text);
    if (IsSto() || IsRcl()) {
        Routine rt;
        const int slot = PendingOperator();
        if (IsRclG()) rt = kRclGFin[k];
        else if (slot >= 0) rt = IsSto() ? kStoOpFin[slot][k] : kRclOpFin[slot][k];
        else rt = IsSto() ? kStoFin[k] : kRclFin[k];
        std::string prefix = L;
        if (L == "44|48") prefix = "44";
        if (L == "45|48") prefix = "45";
        return RunOrRecord(rt, prefix + "|" + text);
    }
    RunOrRecord(kPlainFin[k], text);
}

void Dispatcher::Other() {
    const std::string f = "42|" + text;
    const std::string g = "43|" + text;
    for (const Plain& p : kPlain) {
        if (p.code != code) continue;
        if (IsF()) return RunOrRecord(p.f, f);
        if (IsG()) return RunOrRecord(p.g, g);
        return RunOrRecord(p.plain, text);
    }
    switch (code) {
        case 26:
            if (IsF()) return RunOrRecord(r::Key4226, f);
            if (IsG()) return RunOrRecord(r::Key4326, g);
            if (L == "44") return RunOrRecord(r::Key4426, "44|26");
            return RunOrRecord(r::Key26, text);
        case 31:
            if (IsF()) {
                if (AtOnce(r::Key4231)) Say(calc.bPrgMode ? "ON" : "OFF");
                return;
            }
            if (IsG()) return RunOrRecord(r::Key4331, g);
            if (IsRclG()) return RunOrRecord(r::Key454331, "45|43|31");
            return RunOrRecord(r::Key31, text);
        case 32:
            if (IsF()) return RunOrRecord(r::Key4232, f);
            if (IsG()) {
                if (AtOnce(r::Key4332)) TemporaryDisplay();
                return;
            }
            if (AtOnce(r::Key32)) {
                TemporaryDisplay();
                calc.LastFn = "SST";
            }
            return;
        case 33:
            if (IsF()) {
                AtOnce(r::Key4233);
                return;
            }
            if (IsG()) {
                SayKey();
                calc.LastFn = "43|33";
                calc.lblSeq = "GTO___";
                return;
            }
            return RunOrRecord(r::Key33, text);
        case 35:
            if (IsF()) return RunOrRecord(r::Key4235, f);
            if (IsG()) return RunOrRecord(r::Key4335, g);
            if (!calc.bPrgMode && S.bDelDigit) {
                AtOnce(r::Key4330);
                return;
            }
            return RunOrRecord(r::Key35, text);
        case 36:
            if (IsF()) {
                if (calc.bPrgMode) {
                    SayKey();
                    calc.LastFn.clear();
                } else if (AtOnce(r::Key4236)) {
                    TemporaryDisplay();
                }
                return;
            }
            return RunOrRecord(r::Key36, text);
        case 44:
        case 45:
            if (IsG() && S.bALG) {
                AtOnce(code == 44 ? r::Key4344 : r::Key4345);
                return;
            }
            SayKey();
            calc.LastFn = text;
            calc.lblSeq = code == 44 ? "STO_" : "RCL_";
            return;
        case 48:
            if (IsF()) return RunOrRecord(r::Key4248, f);
            if (IsG()) return RunOrRecord(r::Key4348, g);
            if (L == "43|33" || L == "44" || L == "45") {
                SayKey();
                calc.LastFn = L + "|48";
                calc.lblSeq = L == "43|33" ? "GTO.___" : (L == "44" ? "STO 1_" : "RCL 1_");
                return;
            }
            return RunOrRecord(r::Key48, text);
        case 49:
            if (IsG()) return RunOrRecord(r::Key4349, g);
            if (L == "45") return RunOrRecord(r::Key4549, "45|49");
            return RunOrRecord(r::Key49, text);
        default:
            return;
    }
}

void Dispatcher::Press() {
    C.Methods.PlaySound(0);
    calc.lblSeq.clear();
    if (G.bOFF && code != 41) return;
    C.Face.down[index] = true;
    C.Out.RepaintKey(index);

    if (code <= 9) return Digit();
    if (code >= 11 && code <= 15) return FinancialKey();
    switch (code) {
        case 10:
            if (IsG()) {
                AtOnce(r::Key4310);
                return;
            }
            return Operator();
        case 20:
            if (IsG()) return RunOrRecord(r::Key4320, "43|20");
            return Operator();
        case 21:
            if (IsF()) return RunOrRecord(r::Key4221, "42|21");
            if (IsG()) return RunOrRecord(r::Key4321, "43|21");
            return Operator();
        case 30:
            if (IsF()) return Brightness(-1);
            if (IsG()) {
                if (S.bDelDigit) return RunOrRecord(r::Key35, "35");
                if (AtOnce(r::Key4330)) calc.LastFn.clear();
                return;
            }
            return Operator();
        case 40:
            if (IsF()) return Brightness(+1);
            if (IsG()) return RunOrRecord(r::Key4340, "43|40");
            return Operator();
        case 41:
            return OnKey();
        case 42:
        case 43:
            SayKey();
            if (code == 42) {
                if (!r::Key42) return;
                Call(r::Key42);
                calc.lblSeq = calc.LastFn == "42" ? "FIX _" : "";
            } else {
                if (!r::Key43) return;
                Call(r::Key43);
                calc.lblSeq = calc.LastFn == "45|43" ? "RCL G _" : "";
            }
            return;
        default:
            return Other();
    }
}

}  // namespace

void CalcContainer::kbdDown(int index) {
    if (C.Calc.bPrgRun) {
        C.Calc.bPrgRun = false;
        return;
    }
    if (Code(index) < 0) return;
    Dispatcher(C, index).Press();
}

}  // namespace k7q
