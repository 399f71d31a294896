#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sizes.h"
#include "finance/TvmBrain.h"

namespace k7q {

class Core;
class Settings_Vars;
class Global_Variables;
class Global_Methods;
struct ProgramLineCache;

// The calculator's whole working state and its key routines. Routines are
// named after the key codes of their sequence (Key4211 is f then n) and are
// defined in the folder of the subsystem they belong to.
class Calculator {
public:
    explicit Calculator(Core& core);

    // ---- State
    std::array<double, 5> Stk{};                    // 0 last X, 1 X, 2 Y, 3 Z, 4 T
    std::array<double, kRegisterCount> StoReg{};    // registers, cash flows, statistics sums
    std::array<int, kRegisterCount> Nj{};          // cash-flow repeat counts
    std::array<std::string, kProgramLines> PrgLst;  // program memory
    int prgLine = -1;
    std::vector<std::string> OpStack;     // pending algebraic tokens
    std::vector<std::string> UndoStack;   // undo log, oldest first
    std::string editNum;
    std::string dspLine;
    std::string parVal;
    std::string LastFn;
    std::string lblSeq;
    TvmBrain Fin;
    bool bEdit = false;
    bool bLift = false;
    bool bPending = false;
    bool bUndo = false;
    bool bPrgMode = false;
    bool bPrgRun = false;
    bool bPause = false;

    // ---- Engine state, stack primitives (engine/Calculator.cpp)
    void InitMemory();
    // InitMemory, then the end of a key action: Edit > Reset Calculator and
    // every fresh start (Core::Reset).
    void ResetMemory();
    void LiftStack();
    void DropStack();
    // Prints a tape line when tape printing is on.
    void Print(const std::string& keyText, const std::string& valueText);
    // A tape line with X as shown; X is formatted only when the tape is on.
    void PrintX(const std::string& keyText);

    // ---- Display line, end of a key action, display-format keys
    void EndOfEditing();
    void DisplayX();
    void Key4209();  // f digit: FIX
    void Key4248();  // f . : SCI
    void Key4236();  // f ENTER: PREFIX

    // ---- Number entry
    void Key0_9(int digit);
    void Key48();    // decimal point
    void Key26();    // EEX
    void Key16();    // CHS
    void Key4330();  // delete the last typed digit
    void DisplayEdit();
    // Locale-free value of an entry text ("." point, "E" exponent); a text
    // without digits reads as 0.
    static double EntryValue(const std::string& text);
    // Locale-free number text to double; false for anything that is not a
    // whole, finite number.
    static bool ReadNumber(const std::string& text, double& value);
    // A whole text that is a plain int ("-3", never "+3" or "3x").
    static bool ReadInt(const std::string& text, int& value);

private:
    void StartEntry(const std::string& text);

public:

    // ---- Stack, arithmetic, percent, prefix and mode keys
    void Key10();    // ÷
    void Key20();    // ×
    void Key21();    // y^x
    void Key30();    // −
    void Key40();    // +
    void Key23();    // %T
    void Key24();    // Δ%
    void Key25();    // %
    void Key33();    // R↓
    void Key34();    // x⇄y
    void Key35();    // CLx
    void Key36();    // ENTER
    void Key42();    // f
    void Key43();    // g
    void Key4216();  // f CHS: RPN
    void Key4226();  // f EEX: ALG
    void Key4336();  // g ENTER
    void Key4340();  // g +
    // Prints the number being typed, if any, ahead of a key's own tape line.
    void PrintEntry();

private:
    // RPN: Y op X into X with the stack dropped; ALG: one chain operator.
    void OperatorKey(int code);
    // left op right for the RPN keys and the chain alike ("+", "-", "x",
    // "÷", "^"); a refusal sets the error report under the mode's title.
    bool Operate(const std::string& op, double left, double right, double& out);
    // %T, Δ% and %: X from X and Y (and the chain's left operand for ALG %).
    void PercentKey(int code);

public:

    // ---- Algebraic chain
    void Key4344();  // g STO: "("
    void Key4345();  // g RCL: ")"
    // One operator key in ALG: "+", "-", "x", "÷" or "^".
    void Algebraic(const std::string& op);
    // One evaluation step of the chain, or the whole chain when all is set;
    // does nothing in RPN.
    void CalcPrevious(bool all);
    // A pending chain keeps a recall from lifting the stack, in ALG only.
    bool ChainBlocksLift() const;

    // ---- Undo log
    void Key4310();  // g ÷: UNDO
    // Writers of clearing routines append one record per value they are
    // about to lose; they set bUndo themselves.
    // A writer calls this before its first record: once the undo mark has
    // gone out, older records can never be written back, and replaying them
    // with the new ones would overwrite values stored since.
    void UndoBeginRecords();
    void UndoSaveReg(int index);                // REG|index|value|count
    void UndoSaveStk(int index);                // STK|index|value
    void UndoSaveFin(const std::string& name);  // FIN|N, I, PV, PMT or FV|value
    void UndoSavePrg(int line);                 // PRG|line|code
    void UndoSaveDel();                         // DEL|editNum

    // ---- Registers, statistics, math and clear keys (src/registers/)
    // STO and RCL; a register digit arrives as text in parVal.
    void Key44();      // STO d
    void Key4448();    // STO . d
    void Key4411(), Key4412(), Key4413(), Key4414(), Key4415();  // STO n..FV
    void Key4426();    // STO EEX: odd-period mode
    void Key45();      // RCL d
    void Key4548();    // RCL . d
    void Key4511(), Key4512(), Key4513(), Key4514(), Key4515();  // RCL n..FV
    void Key4549();    // RCL Σ+
    void Key454311();  // RCL g n: n ÷ 12
    void Key454312();  // RCL g i: i × 12
    void Key454313();  // RCL g PV: CF0
    void Key454314();  // RCL g PMT: CFj, then n = j - 1
    void Key454315();  // RCL g FV: Nj
    void Key454331();  // RCL g R/S: IRR searched from the guess in X

    // STO op d and STO op n..FV: register = register op X.
    void Key4410(), Key4420(), Key4421(), Key4430(), Key4440();
    void Key441011(), Key441012(), Key441013(), Key441014(), Key441015();
    void Key442011(), Key442012(), Key442013(), Key442014(), Key442015();
    void Key442111(), Key442112(), Key442113(), Key442114(), Key442115();
    void Key443011(), Key443012(), Key443013(), Key443014(), Key443015();
    void Key444011(), Key444012(), Key444013(), Key444014(), Key444015();
    // RCL op d and RCL op n..FV: X = X op register.
    void Key4510(), Key4520(), Key4521(), Key4530(), Key4540();
    void Key451011(), Key451012(), Key451013(), Key451014(), Key451015();
    void Key452011(), Key452012(), Key452013(), Key452014(), Key452015();
    void Key452111(), Key452112(), Key452113(), Key452114(), Key452115();
    void Key453011(), Key453012(), Key453013(), Key453014(), Key453015();
    void Key454011(), Key454012(), Key454013(), Key454014(), Key454015();

    // Statistics over R1..R6 (n, Σx, Σx², Σy, Σy², Σxy).
    void Key49();      // Σ+
    void Key4349();    // g Σ+: Σ-
    void Key430();     // g 0: means
    void Key431();     // g 1: x estimate and r
    void Key432();     // g 2: y estimate and r
    void Key436();     // g 6: weighted mean
    void Key4348();    // g .: sample standard deviations

    // Clearing keys; each records what it clears for UNDO.
    void Key4232();    // f SST: CLEAR Σ
    void Key4234();    // f x⇄y: CLEAR FIN
    void Key4235();    // f CLx: CLEAR REG

    // Math functions of X.
    void Key22();      // 1/x
    void Key4214();    // f PMT: RND
    void Key433();     // g 3: n!
    void Key4320();    // g ×: x²
    void Key4321();    // g y^x: √x
    void Key4322();    // g 1/x: eˣ
    void Key4323();    // g %T: LN
    void Key4324();    // g Δ%: FRAC
    void Key4325();    // g %: INTG

private:
    // One register-arithmetic form: op is the operator's key code (10, 20,
    // 21, 30, 40), reg the financial key (11..15) or 0 for a digit in parVal.
    void StoArith(int op, int reg);
    void RclArith(int op, int reg);
    // STO/RCL d and . d: register number from parVal plus offset.
    void StoDigit(int offset);
    void RclDigit(int offset);
    void RclFin(int reg);
    void RclCashFlow(bool count);
    void SigmaKey(bool add);
    void Estimate(bool forX);
    void Meanlike(bool deviation);
    // Replaces X by f(X) after the shared steps of the math keys; a title of
    // nullptr means the key cannot fail.
    template <class F>
    void MathKey(const char* label, const char* title, const char* domainMsg, bool bad, F f);
    double& FinKeyRegister(int key);  // n, i, PV, PMT or FV by key code 11..15
public:

    // ---- Keystroke programming (src/programming/)
    void PrgCodeEntry(const std::string& code);  // store a code on the next line
    void ExecuteCommand();                       // run the line at prgLine
    // The line ExecuteCommand ran last may have taken long (a solver, a loop
    // over periods, flows or years): a fast run reads the clock after it.
    bool longLine = false;
    void DisplayPrg();                           // display line of the current program line
    std::string CodeToKeySeq(const std::string& code);
    void Key31();      // R/S
    void Key32();      // SST
    void Key4332();    // g SST: BST
    void Key439();     // g 9: MEM
    void Key4331();    // g R/S: PSE
    void Key4333();    // g GTO nnn (line in parVal)
    void Key433348();  // g GTO . nnn
    void Key4231();    // f R/S: P/R
    void Key4233();    // f R↓: CLEAR PRGM
    void Key4334();    // g x⇄y: x≤y test
    void Key4335();    // g CLx: x=0 test

    // ---- Key table (src/dispatch/KeyTable.cpp)
    // The routine of a key sequence whose routine is not built yet: it ends
    // the key action and nothing else.
    void KeyWaiting();

    // ---- Financial keys (src/finance/)
    void Key11();      // n
    void Key12();      // i
    void Key13();      // PV
    void Key14();      // PMT
    void Key15();      // FV
    void Key4211();    // f n: AMORT
    void Key4212();    // f i: INT
    void Key437();     // g 7: BEG
    void Key438();     // g 8: END
    void Key4311();    // g n: 12x
    void Key4312();    // g i: 12÷
    void Key4313();    // g PV: CFo
    void Key4314();    // g PMT: CFj
    void Key4315();    // g FV: Nj
    void Key4213();    // f PV: NPV
    void Key4215();    // f FV: IRR
private:
    void TvmKey(int k);             // n..FV: store or solve register k
    void PaymentMode(bool begin);   // g BEG, g END
    bool FlowKeyReady(const char* title, double limit);  // g CFj, g Nj: n as a flow index
public:

    // Dates, bonds and depreciation
    void Key434();   // g 4: D.MY
    void Key435();   // g 5: M.DY
    void Key4316();  // g CHS: DATE
    void Key4326();  // g EEX: ΔDYS
    void Key4221();  // f y^x: PRICE
    void Key4222();  // f 1/x: YTM
    void Key4223();  // f %T: SL
    void Key4224();  // f Δ%: SOYD
    void Key4225();  // f %: DB

private:
    Core& C;
    Settings_Vars& S;
    Global_Variables& G;
    Global_Methods& M;
    // Program lines as the interpreter last read them (programming/).
    std::shared_ptr<ProgramLineCache> lineCache;
};

} // namespace k7q
