// Texts of a stored program line: the program-mode display line and the
// bracketed key sequence shown on the tape and in the memory panel.
#include <string>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

struct KeyTexts {
    int code;
    const char* plain;
    const char* f;
    const char* g;
};

// Key names by key code; "" where the key has no such function. The ENTER
// text depends on the logic mode and is decided by the caller.
constexpr KeyTexts kKeyTexts[] = {
    {10, "[ ÷ ]", "", ""},
    {11, "[ n ]", "[ f ] [ AMORT ]", "[ g ] [ 12x ]"},
    {12, "[ i ]", "[ f ] [ INT ]", "[ g ] [ 12÷ ]"},
    {13, "[ PV ]", "[ f ] [ NPV ]", "[ g ] [ CFo ]"},
    {14, "[ PMT ]", "[ f ] [ RND ]", "[ g ] [ CFj ]"},
    {15, "[ FV ]", "[ f ] [ IRR ]", "[ g ] [ Nj ]"},
    {16, "[ CHS ]", "[ f ] [ RPN ]", "[ g ] [ DATE ]"},
    {20, "[ x ]", "", "[ g ] [ x² ]"},
    {21, "[ y^x ]", "[ f ] [ PRICE ]", "[ g ] [ √x ]"},
    {22, "[ 1/x ]", "[ f ] [ YTM ]", "[ g ] [ eˣ ]"},
    {23, "[ %T ]", "[ f ] [ SL ]", "[ g ] [ LN ]"},
    {24, "[ ∆% ]", "[ f ] [ SOYD ]", "[ g ] [ FRAC ]"},
    {25, "[ % ]", "[ f ] [ DB ]", "[ g ] [ INTG ]"},
    {26, "[ EXX ]", "[ f ] [ ALG ]", "[ g ] [ ∆DYS ]"},
    {30, "[ - ]", "", ""},
    {31, "[ R/S ]", "", "[ g ] [ PSE ]"},
    {32, "", "[ f ] [ clear ∑ ]", ""},
    {33, "[ R↓ ]", "", ""},
    {34, "[ X⇄Y ]", "[ f ] [ clear FIN ]", "[ g ] [ X<Y? ]"},
    {35, "[ CLX ]", "[ f ] [ clear REG ]", "[ g ] [ X=0? ]"},
    {36, "", "", "[ g ] [ LSTX ]"},
    {40, "[ + ]", "", "[ g ] [ LSTX ]"},
    {44, "", "", "[ g ] [ ( ]"},
    {45, "", "", "[ g ] [ ) ]"},
    {48, "[ • ]", "", "[ g ] [ s ]"},
    {49, "[ ∑+ ]", "", "[ g ] [ ∑- ]"},
};

constexpr const char* kGDigitTexts[10] = {
    "[ g ] [ ẍ ]",    "[ g ] [ ẋ,r ]",  "[ g ] [ ẏ,r ]", "[ g ] [ n! ]",  "[ g ] [ D.MY ]",
    "[ g ] [ M.DY ]", "[ g ] [ ẋ,w ]", "[ g ] [ BEG ]", "[ g ] [ END ]", "",
};

const KeyTexts* FindKey(long long code) {
    for (const auto& k : kKeyTexts)
        if (k.code == code) return &k;
    return nullptr;
}

std::string PlainText(long long v, bool alg) {
    if (v >= 0 && v <= 9) return "[ " + std::to_string(v) + " ]";
    if (v == 36) return alg ? "[ = ]" : "[ ENTER ]";
    const KeyTexts* k = FindKey(v);
    return k ? k->plain : "";
}

std::string FText(long long v) {
    if (v >= 0 && v <= 9) return "[ f ] " + std::to_string(v);
    const KeyTexts* k = FindKey(v);
    return k ? k->f : "";
}

std::string GText(long long v) {
    if (v >= 0 && v <= 9) return kGDigitTexts[v];
    const KeyTexts* k = FindKey(v);
    return k ? k->g : "";
}

bool IsFinancialKey(long long v) { return v >= 11 && v <= 15; }

std::string RegisterArithmeticPrefix(long long keyNumber) {
    switch (keyNumber) {
        case 4410: return "[ STO ] [ ÷ ] ";
        case 4420: return "[ STO ] [ x ] ";
        case 4421: return "[ STO ] [ ^ ] ";
        case 4430: return "[ STO ] [ - ] ";
        case 4440: return "[ STO ] [ + ] ";
        case 4510: return "[ RCL ] [ ÷ ] ";
        case 4520: return "[ RCL ] [ x ] ";
        case 4521: return "[ RCL ] [ ^ ] ";
        case 4530: return "[ RCL ] [ - ] ";
        case 4540: return "[ RCL ] [ + ] ";
        default: return "";
    }
}

std::string RclGText(long long v) {
    switch (v) {
        case 11: return "[ RCL ] [ g ] [ 12x ]";
        case 12: return "[ RCL ] [ g ] [ 12÷ ]";
        case 13: return "[ RCL ] [ g ] [ CFo ]";
        case 14: return "[ RCL ] [ g ] [ CFj ]";
        case 15: return "[ RCL ] [ g ] [ Nj ]";
        case 31: return "[ RCL ] [ g ] [ R/S ]";
        default: return "";
    }
}

std::string TwoFieldText(const std::string& p, const std::string& f, bool alg) {
    const long long v = prgcode::FieldNumber(f);
    if (p == "42") return (v >= 0 && v <= 9) ? "[ f ] " + f : FText(v);
    if (p == "43") return GText(v);
    if (p == "44") {
        if (v >= 0 && v <= 10) return "[ STO ] " + f;
        if (IsFinancialKey(v) || v == 26) return "[ STO ] " + PlainText(v, alg);
    }
    if (p == "45") {
        if (v >= 0 && v <= 9) return "[ RCL ] " + f;
        if (IsFinancialKey(v) || v == 49) return "[ RCL ] " + PlainText(v, alg);
    }
    return "";
}

std::string ThreeFieldText(const std::string& code, const std::vector<std::string>& fields, bool alg) {
    const long long keyNumber = 100 * prgcode::FieldNumber(fields[0]) + prgcode::FieldNumber(fields[1]);
    const std::string& c = fields[2];
    const long long v = prgcode::FieldNumber(c);
    if (keyNumber == 4333) return "[ g ] [ GTO ] " + c;
    if (keyNumber == 4448) return "[ STO ] 1" + c;
    if (keyNumber == 4548) return "[ RCL ] 1" + c;
    if (keyNumber == 4543) return RclGText(v);
    const std::string family = RegisterArithmeticPrefix(keyNumber);
    if (family.empty()) return code;
    if (v >= 0 && v <= 9) return family + c;
    if (IsFinancialKey(v)) return family + PlainText(v, alg);
    return "";
}

// Code columns of the display line after "+nnn,".
std::string CodeColumns(const std::string& line) {
    const std::vector<std::string> fields = prgcode::Split(line);
    std::string a, b, c;
    if (fields.size() == 3) {
        a = fields[0];
        b = fields[1];
        c = fields[2];
    } else if (fields.size() == 2) {
        b = fields[0];
        c = fields[1];
    } else {
        c = line;
    }
    const std::size_t na = prgcode::CharCount(a), nb = prgcode::CharCount(b), nc = prgcode::CharCount(c);
    if (na == 2 && nc == 3) return a + "," + b + "," + c;
    if (na == 2 && nc == 2) return a + "," + b + ", " + c;
    if (na == 2) return a + " " + b + " " + c;
    if (nb == 2 && nc == 2) return "  " + b + " " + c;
    if (nb == 2) return "  " + b + "  " + c;
    if (nc == 2) return "     " + c;
    return "      " + c;
}

}  // namespace

std::string Calculator::CodeToKeySeq(const std::string& code) {
    if (code.empty()) return "";
    const std::vector<std::string> fields = prgcode::Split(code);
    switch (fields.size()) {
        case 1: {
            const long long v = prgcode::FieldNumber(code);
            return (v >= 0 && v <= 9) ? "[ " + code + " ]" : PlainText(v, S.bALG);
        }
        case 2: return TwoFieldText(fields[0], fields[1], S.bALG);
        case 3: return ThreeFieldText(code, fields, S.bALG);
        default: return code;
    }
}

void Calculator::DisplayPrg() {
    if (prgLine < 0 || prgLine > 999) prgLine = 0;
    if (prgLine == 0) {
        dspLine = "+000";
        return;
    }
    dspLine = "+" + prgcode::ThreeDigits(prgLine) + ",";
    const std::string& line = PrgLst[prgLine];
    if (line.empty()) return;
    dspLine += CodeColumns(line);
    Print(CodeToKeySeq(line), dspLine);
}

}  // namespace k7q
