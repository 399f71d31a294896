// The key press: prologue, prefix state machine, run or record, speech.
#include <cstdlib>
#include <string>

#include "dispatch/HelpPage.h"
#include "dispatch/KeyTable.h"
#include "dispatch/SpokenNames.h"
#include "engine/Core.h"
#include "engine/LastFn.h"

namespace k7q {

namespace {

using keytable::Row;

bool IsOperator(int code) { return code == 10 || code == 20 || code == 21 || code == 30 || code == 40; }

const char* OperatorSeq(int code) {
    switch (code) {
        case 10: return "÷";
        case 20: return "x";
        case 21: return "^";
        case 30: return "-";
        default: return "+";
    }
}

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

    bool IsF() const { return L == lastfn::kF; }
    bool IsG() const { return L == lastfn::kG; }
    bool IsSto() const { return lastfn::IsSto(L); }
    bool IsRcl() const { return lastfn::IsRcl(L); }
    bool PrefixPending() const {
        return IsF() || IsG() || IsSto() || IsRcl() || L.compare(0, 5, lastfn::kGto) == 0;
    }
    // A STO or RCL state with an operator ("44|10" ... "45|40").
    bool HasOperator() const { return L.size() == 5 && L[2] == '|' && IsOperator(std::atoi(L.c_str() + 3)); }

    void Say(const std::string& s) {
        if (S.bSpeak && !s.empty()) C.Out.Speak(s);
    }
    // The key's spoken name, worked out only when speech is on.
    void SayKey() {
        if (S.bSpeak) Say(Speech(code, L, S, calc.bPrgMode));
    }
    // The row the keys make. Every sequence the branches below form has one;
    // were one missing, the key still ends its action.
    void Sequence(std::string_view keys, const std::string& arg = {}) {
        const Row* row = keytable::Find(keys, !arg.empty());
        if (!row) {
            calc.KeyWaiting();
            return;
        }
        if (calc.bPrgMode && row->use == keytable::Use::Stored) {
            calc.PrgCodeEntry(keytable::CodeOf(*row, arg));
            return;
        }
        keytable::Run(calc, *row, arg);
        // A sequence that used up the pending prefix ends the key action even
        // when its routine stopped short (on an error, say): the next key must
        // keep its own meaning.
        if (PrefixPending() && calc.LastFn == L && keys.compare(0, 2, L, 0, 2) == 0) calc.LastFn.clear();
    }
    // The usual branch: speak, then record the code in program mode or run
    // the routine; a sequence that acts at once runs in both modes.
    void RunOrRecord(std::string_view keys, const std::string& arg = {}) {
        SayKey();
        Sequence(keys, arg);
    }
    void TemporaryDisplay() {
        C.Out.DspNumber(calc.dspLine);
        G.buUpEvent = true;
    }
    void Brightness(int step);
    void OnKey();
    void OpenHelp();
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

// A page that is not there is reported, rather than a browser opened on nothing.
void Dispatcher::OpenHelp() {
    if (HelpPage::Present(G.appHelpFile)) {
        C.Out.OpenUrl(G.appWebHelp);
        return;
    }
    const std::string where = G.appHelpFile.empty() ? std::string("beside the program") : G.appHelpFile;
    G.SetError("The help page is missing.", std::string("\"") + HelpPage::kFileName + "\" was not found: " + where);
}

void Dispatcher::OnKey() {
    if (IsF() || IsG()) {
        SayKey();
        calc.EndOfEditing();
        C.Face.down[index] = false;
        C.Out.RepaintKey(index);
        C.Out.UpdateDisplay();
        if (IsF())
            OpenHelp();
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
    if (L == lastfn::kGto || L == lastfn::kGtoDot) {
        const bool dot = L == lastfn::kGtoDot;
        const char* head = dot ? "GTO ." : "GTO ";
        SayKey();
        const std::size_t had = calc.parVal.size();
        calc.parVal += text;
        if (had == 0)
            calc.lblSeq = head + calc.parVal + "__";
        else if (had == 1)
            calc.lblSeq = head + calc.parVal + "_";
        else
            Sequence(L, calc.parVal);
        return;
    }
    if (IsF()) {
        calc.parVal = text;
        return RunOrRecord(lastfn::kF, text);
    }
    if (IsG()) {
        RunOrRecord(L + "|" + text);
        if (code == 9) TemporaryDisplay();
        return;
    }
    if (IsSto() || IsRcl()) {
        // STO ., RCL . and the operator states keep their prefix; RCL g d is RCL d.
        std::string family = L;
        if (L == lastfn::kRclG) family = lastfn::kRcl;
        if (keytable::Find(family, true)) return RunOrRecord(family, text);
    }
    RunOrRecord("", text);
}

// ÷ × y^x − + : the parts their branches share after f and g.
void Dispatcher::Operator() {
    if (IsSto() || IsRcl()) {
        SayKey();
        const bool sto = IsSto();
        calc.LastFn = std::string(sto ? lastfn::kSto : lastfn::kRcl) + "|" + text;
        calc.lblSeq = std::string(sto ? "STO" : "RCL") + OperatorSeq(code) + "_";
        return;
    }
    RunOrRecord(text);
}

// n i PV PMT FV
void Dispatcher::FinancialKey() {
    if (IsF() || IsG()) return RunOrRecord(L + "|" + text);
    if (IsSto() || IsRcl()) {
        // STO . k and RCL . k are STO k and RCL k.
        std::string prefix = IsSto() ? lastfn::kSto : lastfn::kRcl;
        if (lastfn::IsRclG(L) || HasOperator()) prefix = L;
        return RunOrRecord(prefix + "|" + text);
    }
    RunOrRecord(text);
}

void Dispatcher::Other() {
    const std::string f = std::string(lastfn::kF) + "|" + text;
    const std::string g = std::string(lastfn::kG) + "|" + text;
    switch (code) {
        case 16: case 22: case 23: case 24: case 25: case 34:
            if (IsF()) return RunOrRecord(f);
            if (IsG()) return RunOrRecord(g);
            return RunOrRecord(text);
        case 26:
            if (IsF()) return RunOrRecord(f);
            if (IsG()) return RunOrRecord(g);
            if (L == lastfn::kSto) return RunOrRecord(L + "|" + text);
            return RunOrRecord(text);
        case 31:
            if (IsF()) {
                RunOrRecord(f);
                Say(calc.bPrgMode ? "ON" : "OFF");
                return;
            }
            if (IsG()) return RunOrRecord(g);
            if (lastfn::IsRclG(L)) return RunOrRecord(std::string(lastfn::kRclG) + "|" + text);
            return RunOrRecord(text);
        case 32:
            if (IsF()) return RunOrRecord(f);
            RunOrRecord(IsG() ? g : text);
            TemporaryDisplay();
            if (!IsG()) calc.LastFn = lastfn::kSst;
            return;
        case 33:
            if (IsF()) return RunOrRecord(f);
            if (IsG()) {
                SayKey();
                calc.LastFn = lastfn::kGto;
                calc.lblSeq = "GTO___";
                return;
            }
            return RunOrRecord(text);
        case 35:
            if (IsF()) return RunOrRecord(f);
            if (IsG()) return RunOrRecord(g);
            // Delete digit: the pending prefix stays.
            if (!calc.bPrgMode && S.bDelDigit) return RunOrRecord("43|30");
            return RunOrRecord(text);
        case 36:
            if (IsF()) {
                if (calc.bPrgMode) {
                    SayKey();
                    calc.LastFn.clear();
                } else {
                    RunOrRecord(f);
                    TemporaryDisplay();
                }
                return;
            }
            return RunOrRecord(text);
        case 44:
        case 45:
            if (IsG() && S.bALG) return RunOrRecord(g);  // the parentheses act at once
            SayKey();
            calc.LastFn = text;
            calc.lblSeq = code == 44 ? "STO_" : "RCL_";
            return;
        case 48:
            if (IsF()) return RunOrRecord(f);
            if (IsG()) return RunOrRecord(g);
            if (L == lastfn::kGto || L == lastfn::kSto || L == lastfn::kRcl) {
                SayKey();
                calc.LastFn = L + "|" + text;
                calc.lblSeq = L == lastfn::kGto ? "GTO.___" : (L == lastfn::kSto ? "STO 1_" : "RCL 1_");
                return;
            }
            return RunOrRecord(text);
        case 49:
            if (IsG()) return RunOrRecord(g);
            if (L == lastfn::kRcl) return RunOrRecord(L + "|" + text);
            return RunOrRecord(text);
        default:
            return;
    }
}

void Dispatcher::Press() {
    C.Methods.PlaySound(kSoundClick);
    calc.lblSeq.clear();
    if (G.bOFF && code != 41) return;
    C.Face.down[index] = true;
    C.Out.RepaintKey(index);

    if (code <= 9) return Digit();
    if (code >= 11 && code <= 15) return FinancialKey();
    switch (code) {
        case 10:
            if (IsG()) return RunOrRecord("43|10");  // UNDO acts at once
            return Operator();
        case 20:
            if (IsG()) return RunOrRecord("43|20");
            return Operator();
        case 21:
            if (IsF()) return RunOrRecord("42|21");
            if (IsG()) return RunOrRecord("43|21");
            return Operator();
        case 30:
            if (IsF()) return Brightness(-1);
            if (IsG()) {
                if (S.bDelDigit) return RunOrRecord("35");
                RunOrRecord("43|30");  // delete, at once
                calc.LastFn.clear();
                return;
            }
            return Operator();
        case 40:
            if (IsF()) return Brightness(+1);
            if (IsG()) return RunOrRecord("43|40");
            return Operator();
        case 41:
            return OnKey();
        case 42:
            SayKey();
            calc.Key42();
            calc.lblSeq = calc.LastFn == lastfn::kF ? "FIX _" : "";
            return;
        case 43:
            SayKey();
            calc.Key43();
            calc.lblSeq = calc.LastFn == lastfn::kRclG ? "RCL G _" : "";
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
    Global_Variables& G = C.Globals;
    reportPending = false;  // a run's report not shown yet is this key's now
    if (G.bError) {
        heldReports.push_back({G.errTitle, G.errMsg});
        G.bError = false;
    }
    Dispatcher(C, index).Press();
}

}  // namespace k7q
