// The key table: every key sequence that has a routine, once.
//
// A row whose routine is not built yet holds kWaiting in its routine column.
// To build it, write the routine (a Calculator member in its subsystem's
// folder) and replace kWaiting in its row with &Calculator::KeyNNNN; change
// nothing else. The keyboard, a program line, the listing, the tape text and
// the spoken name then all reach it, and tests/dispatch/keytable_test.cpp
// proves they agree (delete the row from its list of waiting rows there).
// Two routines serve two rows each: Key44 fills "44" (digit) and "44|10",
// Key45 fills "45" (digit) and "45|43" (digit).
#include "dispatch/KeyTable.h"

#include <array>
#include <unordered_map>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

// Target of a key sequence without a routine. It only ends editing, so the key closes any entry in
// progress and changes nothing else; the dispatcher's Sequence calls it when Find returns no row.
void Calculator::KeyWaiting() { EndOfEditing(); }

namespace keytable {

namespace {

using C = Calculator;
// Short local names for the Arg and Use values, so each row fits on one line.
constexpr Arg kNone = Arg::None, kDigit = Arg::Digit, kEntry = Arg::Entry, kLine = Arg::Line;
// An AtOnce row runs even in program mode instead of being recorded, and Runnable refuses it as a
// program line.
constexpr Use kAtOnce = Use::AtOnce, kLineOnly = Use::Line;

// Each row holds the key codes joined by '|', its argument kind, its routine, the listing text and
// the spoken name. A '#' in either text is replaced by the argument. A key may appear twice only
// if the rows differ in whether they take an argument. Example: "44|10" exists as a plain row and
// as a digit row, which Index files as "44|10" and "44|10#". Rows without a last column take Row's
// default use.
constexpr Row kRows[] = {
    // ---- Plain keys
    {"",   kEntry, nullptr,    "[ # ]",      "#"},
    {"10", kNone, &C::Key10,   "[ ÷ ]",      "Divide"},
    {"11", kNone, &C::Key11,    "[ n ]",      "Number of periods"},
    {"12", kNone, &C::Key12,    "[ i ]",      "Interest rate"},
    {"13", kNone, &C::Key13,    "[ PV ]",     "Present Value"},
    {"14", kNone, &C::Key14,    "[ PMT ]",    "Payment"},
    {"15", kNone, &C::Key15,    "[ FV ]",     "Future Value"},
    {"16", kNone, &C::Key16,   "[ CHS ]",    "Change sign"},
    {"20", kNone, &C::Key20,   "[ x ]",      "Times"},
    {"21", kNone, &C::Key21,   "[ y^x ]",    "Power"},
    {"22", kNone, &C::Key22,    "[ 1/x ]",    "Reciprocal"},
    {"23", kNone, &C::Key23,   "[ %T ]",     "Percent of Total"},
    {"24", kNone, &C::Key24,   "[ ∆% ]",     "Percent Change"},
    {"25", kNone, &C::Key25,   "[ % ]",      "Percent"},
    {"26", kNone, &C::Key26,   "[ EXX ]",    "Exponent"},
    {"30", kNone, &C::Key30,   "[ - ]",      "Minus"},
    {"31", kNone, &C::Key31,   "[ R/S ]",    "Program Run"},
    {"32", kNone, &C::Key32,   "",           "Program step Advance", kAtOnce},
    {"33", kNone, &C::Key33,   "[ R↓ ]",     "Roll down"},
    {"34", kNone, &C::Key34,   "[ X⇄Y ]",    "Swap X by Y"},
    {"35", kNone, &C::Key35,   "[ CLX ]",    "Clear display"},
    {"36", kNone, &C::Key36,   "[ ENTER ]",  "Enter"},
    {"40", kNone, &C::Key40,   "[ + ]",      "Plus"},
    {"48", kNone, &C::Key48,   "[ • ]",      "point"},
    {"49", kNone, &C::Key49,    "[ ∑+ ]",     "Sum"},

    // ---- f functions
    {"42",    kDigit, &C::Key4209, "[ f ] #",             "Set Fix format to # decimals"},
    {"42|11", kNone, &C::Key4211,     "[ f ] [ AMORT ]",     "Amort"},
    {"42|12", kNone, &C::Key4212,     "[ f ] [ INT ]",       "Simple interest"},
    {"42|13", kNone, &C::Key4213,     "[ f ] [ NPV ]",       "Net Present Value"},
    {"42|14", kNone, &C::Key4214,     "[ f ] [ RND ]",       "Round"},
    {"42|15", kNone, &C::Key4215,     "[ f ] [ IRR ]",       "Internal Rate of Return"},
    {"42|16", kNone, &C::Key4216,  "[ f ] [ RPN ]",       "Reverse Polish Notation Mode"},
    {"42|21", kNone, &C::Key4221,     "[ f ] [ PRICE ]",     "Bond Price"},
    {"42|22", kNone, &C::Key4222,     "[ f ] [ YTM ]",       "Bond Yield to Maturity"},
    {"42|23", kNone, &C::Key4223,     "[ f ] [ SL ]",        "Straight Line Depreciation"},
    {"42|24", kNone, &C::Key4224,     "[ f ] [ SOYD ]",      "Sum of the years digits Depreciation"},
    {"42|25", kNone, &C::Key4225,     "[ f ] [ DB ]",        "Declining balance Depreciation"},
    {"42|26", kNone, &C::Key4226,  "[ f ] [ ALG ]",       "Algebraic Mode"},
    {"42|31", kNone, &C::Key4231,  "",                    "Program mode", kAtOnce},
    {"42|32", kNone, &C::Key4232,     "[ f ] [ clear ∑ ]",   "Clear Statistics"},
    {"42|33", kNone, &C::Key4233,  "",                    "clear Program", kAtOnce},
    {"42|34", kNone, &C::Key4234,     "[ f ] [ clear FIN ]", "clear Financial registers"},
    {"42|35", kNone, &C::Key4235,     "[ f ] [ clear REG ]", "clear Registers"},
    {"42|36", kNone, &C::Key4236,  "",                    "PREFIX", kAtOnce},
    {"42|48", kNone, &C::Key4248,  "",                    "Set Scientific format"},

    // ---- g functions
    {"43|0",  kNone, &C::Key430,    "[ g ] [ ẍ ]",    "Statistic mean"},
    {"43|1",  kNone, &C::Key431,    "[ g ] [ ẋ,r ]",  "X Estimation"},
    {"43|2",  kNone, &C::Key432,    "[ g ] [ ẏ,r ]",  "Y Estimation"},
    {"43|3",  kNone, &C::Key433,    "[ g ] [ n! ]",   "Factorial"},
    {"43|4",  kNone, &C::Key434,  "[ g ] [ D.MY ]", "Date format, Day point Month year"},
    {"43|5",  kNone, &C::Key435,  "[ g ] [ M.DY ]", "Date format, Month point Day year"},
    {"43|6",  kNone, &C::Key436,    "[ g ] [ ẋ,w ]",  "Weigthed mean"},
    {"43|7",  kNone, &C::Key437,    "[ g ] [ BEG ]",  "Set Begin mode"},
    {"43|8",  kNone, &C::Key438,    "[ g ] [ END ]",  "Set End mode"},
    {"43|9",  kNone, &C::Key439,  "",               "Memory.", kAtOnce},
    {"43|10", kNone, &C::Key4310, "",               "Undo", kAtOnce},
    {"43|11", kNone, &C::Key4311,    "[ g ] [ 12x ]",  "12 times"},
    {"43|12", kNone, &C::Key4312,    "[ g ] [ 12÷ ]",  "12 divide"},
    {"43|13", kNone, &C::Key4313,    "[ g ] [ CFo ]",  "Initial Cash Flow"},
    {"43|14", kNone, &C::Key4314,    "[ g ] [ CFj ]",  "Cash Flow"},
    {"43|15", kNone, &C::Key4315,    "[ g ] [ Nj ]",   "Cash Flow Repetition"},
    {"43|16", kNone, &C::Key4316, "[ g ] [ DATE ]", "Date"},
    {"43|20", kNone, &C::Key4320,    "[ g ] [ x² ]",   "Square"},
    {"43|21", kNone, &C::Key4321,    "[ g ] [ √x ]",   "Square root"},
    {"43|22", kNone, &C::Key4322,    "[ g ] [ eˣ ]",   "Exponential"},
    {"43|23", kNone, &C::Key4323,    "[ g ] [ LN ]",   "Natural Logarithm"},
    {"43|24", kNone, &C::Key4324,    "[ g ] [ FRAC ]", "Fractional part"},
    {"43|25", kNone, &C::Key4325,    "[ g ] [ INTG ]", "Integer part"},
    {"43|26", kNone, &C::Key4326, "[ g ] [ ∆DYS ]", "Number of Days"},
    {"43|30", kNone, &C::Key4330, "",               "Delete last digit", kAtOnce},
    {"43|31", kNone, &C::Key4331, "[ g ] [ PSE ]",  "Pause"},
    {"43|32", kNone, &C::Key4332, "",               "Program step Back", kAtOnce},
    {"43|33", kLine, &C::Key4333, "[ g ] [ GTO ] #", "Go to"},
    {"43|33|48", kLine, &C::Key433348, "",          "Go to", kAtOnce},
    {"43|34", kNone, &C::Key4334, "[ g ] [ X<Y? ]", "X less than Y?"},
    {"43|35", kNone, &C::Key4335, "[ g ] [ X=0? ]", "X equal 0?"},
    {"43|36", kNone, &C::Key4336, "[ g ] [ LSTX ]", "", kLineOnly},
    {"43|40", kNone, &C::Key4340, "[ g ] [ LSTX ]", "Last X"},
    {"43|44", kNone, &C::Key4344, "[ g ] [ ( ]",    "Open parenthesis", kLineOnly},
    {"43|45", kNone, &C::Key4345, "[ g ] [ ) ]",    "Close parenthesis", kLineOnly},
    {"43|48", kNone, &C::Key4348,    "[ g ] [ s ]",    "Standard deviation"},
    {"43|49", kNone, &C::Key4349,    "[ g ] [ ∑- ]",   "Sum minus"},

    // ---- STO
    {"44",    kDigit, &C::Key44, "[ STO ] #",      "#"},
    {"44|10", kNone,  &C::Key44, "[ STO ] 10",     "", kLineOnly},  // Key44, register 10
    {"44|11", kNone,  &C::Key4411, "[ STO ] [ n ]",   "Number of periods"},
    {"44|12", kNone,  &C::Key4412, "[ STO ] [ i ]",   "Interest rate"},
    {"44|13", kNone,  &C::Key4413, "[ STO ] [ PV ]",  "Present Value"},
    {"44|14", kNone,  &C::Key4414, "[ STO ] [ PMT ]", "Payment"},
    {"44|15", kNone,  &C::Key4415, "[ STO ] [ FV ]",  "Future Value"},
    {"44|26", kNone,  &C::Key4426, "[ STO ] [ EXX ]", "Odd Periods toggle"},
    {"44|48", kDigit, &C::Key4448, "[ STO ] 1#",      "#"},
    {"44|10", kDigit, &C::Key4410, "[ STO ] [ ÷ ] #", "#"},
    {"44|20", kDigit, &C::Key4420, "[ STO ] [ x ] #", "#"},
    {"44|21", kDigit, &C::Key4421, "[ STO ] [ ^ ] #", "#"},
    {"44|30", kDigit, &C::Key4430, "[ STO ] [ - ] #", "#"},
    {"44|40", kDigit, &C::Key4440, "[ STO ] [ + ] #", "#"},
    {"44|10|11", kNone, &C::Key441011, "[ STO ] [ ÷ ] [ n ]",   "Number of periods"},
    {"44|10|12", kNone, &C::Key441012, "[ STO ] [ ÷ ] [ i ]",   "Interest rate"},
    {"44|10|13", kNone, &C::Key441013, "[ STO ] [ ÷ ] [ PV ]",  "Present Value"},
    {"44|10|14", kNone, &C::Key441014, "[ STO ] [ ÷ ] [ PMT ]", "Payment"},
    {"44|10|15", kNone, &C::Key441015, "[ STO ] [ ÷ ] [ FV ]",  "Future Value"},
    {"44|20|11", kNone, &C::Key442011, "[ STO ] [ x ] [ n ]",   "Number of periods"},
    {"44|20|12", kNone, &C::Key442012, "[ STO ] [ x ] [ i ]",   "Interest rate"},
    {"44|20|13", kNone, &C::Key442013, "[ STO ] [ x ] [ PV ]",  "Present Value"},
    {"44|20|14", kNone, &C::Key442014, "[ STO ] [ x ] [ PMT ]", "Payment"},
    {"44|20|15", kNone, &C::Key442015, "[ STO ] [ x ] [ FV ]",  "Future Value"},
    {"44|21|11", kNone, &C::Key442111, "[ STO ] [ ^ ] [ n ]",   "Number of periods"},
    {"44|21|12", kNone, &C::Key442112, "[ STO ] [ ^ ] [ i ]",   "Interest rate"},
    {"44|21|13", kNone, &C::Key442113, "[ STO ] [ ^ ] [ PV ]",  "Present Value"},
    {"44|21|14", kNone, &C::Key442114, "[ STO ] [ ^ ] [ PMT ]", "Payment"},
    {"44|21|15", kNone, &C::Key442115, "[ STO ] [ ^ ] [ FV ]",  "Future Value"},
    {"44|30|11", kNone, &C::Key443011, "[ STO ] [ - ] [ n ]",   "Number of periods"},
    {"44|30|12", kNone, &C::Key443012, "[ STO ] [ - ] [ i ]",   "Interest rate"},
    {"44|30|13", kNone, &C::Key443013, "[ STO ] [ - ] [ PV ]",  "Present Value"},
    {"44|30|14", kNone, &C::Key443014, "[ STO ] [ - ] [ PMT ]", "Payment"},
    {"44|30|15", kNone, &C::Key443015, "[ STO ] [ - ] [ FV ]",  "Future Value"},
    {"44|40|11", kNone, &C::Key444011, "[ STO ] [ + ] [ n ]",   "Number of periods"},
    {"44|40|12", kNone, &C::Key444012, "[ STO ] [ + ] [ i ]",   "Interest rate"},
    {"44|40|13", kNone, &C::Key444013, "[ STO ] [ + ] [ PV ]",  "Present Value"},
    {"44|40|14", kNone, &C::Key444014, "[ STO ] [ + ] [ PMT ]", "Payment"},
    {"44|40|15", kNone, &C::Key444015, "[ STO ] [ + ] [ FV ]",  "Future Value"},

    // ---- RCL
    {"45",    kDigit, &C::Key45, "[ RCL ] #",       "#"},
    {"45|11", kNone,  &C::Key4511, "[ RCL ] [ n ]",   "Number of periods"},
    {"45|12", kNone,  &C::Key4512, "[ RCL ] [ i ]",   "Interest rate"},
    {"45|13", kNone,  &C::Key4513, "[ RCL ] [ PV ]",  "Present Value"},
    {"45|14", kNone,  &C::Key4514, "[ RCL ] [ PMT ]", "Payment"},
    {"45|15", kNone,  &C::Key4515, "[ RCL ] [ FV ]",  "Future Value"},
    {"45|49", kNone,  &C::Key4549, "[ RCL ] [ ∑+ ]",  "Sum"},
    {"45|48", kDigit, &C::Key4548, "[ RCL ] 1#",      "#"},
    {"45|43", kDigit, &C::Key45, "",                "#", kLineOnly},  // Key45: RCL g d stores 45|d
    {"45|10", kDigit, &C::Key4510, "[ RCL ] [ ÷ ] #", "#"},
    {"45|20", kDigit, &C::Key4520, "[ RCL ] [ x ] #", "#"},
    {"45|21", kDigit, &C::Key4521, "[ RCL ] [ ^ ] #", "#"},
    {"45|30", kDigit, &C::Key4530, "[ RCL ] [ - ] #", "#"},
    {"45|40", kDigit, &C::Key4540, "[ RCL ] [ + ] #", "#"},
    {"45|10|11", kNone, &C::Key451011, "[ RCL ] [ ÷ ] [ n ]",   "Number of periods"},
    {"45|10|12", kNone, &C::Key451012, "[ RCL ] [ ÷ ] [ i ]",   "Interest rate"},
    {"45|10|13", kNone, &C::Key451013, "[ RCL ] [ ÷ ] [ PV ]",  "Present Value"},
    {"45|10|14", kNone, &C::Key451014, "[ RCL ] [ ÷ ] [ PMT ]", "Payment"},
    {"45|10|15", kNone, &C::Key451015, "[ RCL ] [ ÷ ] [ FV ]",  "Future Value"},
    {"45|20|11", kNone, &C::Key452011, "[ RCL ] [ x ] [ n ]",   "Number of periods"},
    {"45|20|12", kNone, &C::Key452012, "[ RCL ] [ x ] [ i ]",   "Interest rate"},
    {"45|20|13", kNone, &C::Key452013, "[ RCL ] [ x ] [ PV ]",  "Present Value"},
    {"45|20|14", kNone, &C::Key452014, "[ RCL ] [ x ] [ PMT ]", "Payment"},
    {"45|20|15", kNone, &C::Key452015, "[ RCL ] [ x ] [ FV ]",  "Future Value"},
    {"45|21|11", kNone, &C::Key452111, "[ RCL ] [ ^ ] [ n ]",   "Number of periods"},
    {"45|21|12", kNone, &C::Key452112, "[ RCL ] [ ^ ] [ i ]",   "Interest rate"},
    {"45|21|13", kNone, &C::Key452113, "[ RCL ] [ ^ ] [ PV ]",  "Present Value"},
    {"45|21|14", kNone, &C::Key452114, "[ RCL ] [ ^ ] [ PMT ]", "Payment"},
    {"45|21|15", kNone, &C::Key452115, "[ RCL ] [ ^ ] [ FV ]",  "Future Value"},
    {"45|30|11", kNone, &C::Key453011, "[ RCL ] [ - ] [ n ]",   "Number of periods"},
    {"45|30|12", kNone, &C::Key453012, "[ RCL ] [ - ] [ i ]",   "Interest rate"},
    {"45|30|13", kNone, &C::Key453013, "[ RCL ] [ - ] [ PV ]",  "Present Value"},
    {"45|30|14", kNone, &C::Key453014, "[ RCL ] [ - ] [ PMT ]", "Payment"},
    {"45|30|15", kNone, &C::Key453015, "[ RCL ] [ - ] [ FV ]",  "Future Value"},
    {"45|40|11", kNone, &C::Key454011, "[ RCL ] [ + ] [ n ]",   "Number of periods"},
    {"45|40|12", kNone, &C::Key454012, "[ RCL ] [ + ] [ i ]",   "Interest rate"},
    {"45|40|13", kNone, &C::Key454013, "[ RCL ] [ + ] [ PV ]",  "Present Value"},
    {"45|40|14", kNone, &C::Key454014, "[ RCL ] [ + ] [ PMT ]", "Payment"},
    {"45|40|15", kNone, &C::Key454015, "[ RCL ] [ + ] [ FV ]",  "Future Value"},
    {"45|43|11", kNone, &C::Key454311, "[ RCL ] [ g ] [ 12x ]", "Number of periods"},
    {"45|43|12", kNone, &C::Key454312, "[ RCL ] [ g ] [ 12÷ ]", "Interest rate"},
    {"45|43|13", kNone, &C::Key454313, "[ RCL ] [ g ] [ CFo ]", "Present Value"},
    {"45|43|14", kNone, &C::Key454314, "[ RCL ] [ g ] [ CFj ]", "Payment"},
    {"45|43|15", kNone, &C::Key454315, "[ RCL ] [ g ] [ Nj ]",  "Future Value"},
    {"45|43|31", kNone, &C::Key454331, "[ RCL ] [ g ] [ R/S ]", "Internal rate of return seed"},
};

// Index key for a row: its sequence, plus '#' when it takes an argument. Example: "44|10" stays
// "44|10" without an argument and becomes "44|10#" with one. The entry row "" becomes "#".
std::string Key(std::string_view keys, bool withArg) {
    std::string k(keys);
    if (withArg) k += '#';
    return k;
}

// Built once on first use as a function-local static, which the language initialises once even
// across threads. Its pointers point into kRows, which lives for the whole program.
const std::unordered_map<std::string, const Row*>& Index() {
    static const auto index = [] {
        std::unordered_map<std::string, const Row*> m;
        // emplace keeps the first row if two ever share a key, so a later duplicate would be
        // unreachable through Find.
        for (const Row& r : kRows) m.emplace(Key(r.keys, r.arg != Arg::None), &r);
        return m;
    }();
    return index;
}

// True only for a single digit, 0 to 9; Decode uses it to choose a digit-argument row when no
// exact row matches.
bool IsDigitValue(long long v) { return v >= 0 && v <= 9; }

}  // namespace

// The whole table in declaration order, for callers that walk every row.
std::span<const Row> Rows() { return kRows; }

// Returns null unless a row has exactly this key. With withArg only argument rows match, and
// without it only plain rows match.
const Row* Find(std::string_view keys, bool withArg) {
    const auto& index = Index();
    const auto it = index.find(Key(keys, withArg));
    return it == index.end() ? nullptr : it->second;
}

// Turns a stored program code into its row and argument by field count. One field is a plain key
// or a digit entry, two are a prefix and a key or digit, and three are a prefix pair and an
// operand. numbers ends false if any field lacks a number. Any other field count leaves the row
// unset.
Decoded Decode(const std::string& code) {
    Decoded d;
    const std::vector<std::string> f = prgcode::Split(code);
    for (const std::string& field : f) d.numbers = d.numbers && prgcode::HasNumber(field);
    if (f.size() == 1) {
        d.listed = true;
        const long long v = prgcode::FieldNumber(code);
        // Example: code "7" is a digit entry, found under "#" with arg "7", while code "36" is
        // looked up as the plain row "36".
        if (IsDigitValue(v)) {
            d.row = Find("", true);
            d.arg = code;
        } else {
            // The key is rebuilt from the parsed number rather than the raw text. A number with no
            // plain row leaves the row null.
            d.row = Find(std::to_string(v));
        }
    } else if (f.size() == 2) {
        // With two fields, only f, g, STO and RCL prefixes count as listed.
        d.listed = f[0] == "42" || f[0] == "43" || f[0] == "44" || f[0] == "45";
        const long long v = prgcode::FieldNumber(f[1]);
        d.arg = f[1];
        // The exact pair wins first. Fields 44 and 11 find "44|11". Fields 44 and 3 find no "44|3"
        // and fall back to the "44" digit row with arg "3".
        d.row = Find(f[0] + "|" + std::to_string(v));
        if (!d.row && IsDigitValue(v)) d.row = Find(f[0], true);
    } else if (f.size() == 3) {
        // The first two fields, normalised, name an argument family such as "44|10". The third
        // field is either that family's operand or the last key of an exact three-key row.
        const std::string prefix =
            std::to_string(prgcode::FieldNumber(f[0])) + "|" + std::to_string(prgcode::FieldNumber(f[1]));
        const Row* family = Find(prefix, true);
        d.listed = family != nullptr;
        d.arg = f[2];
        const long long t = prgcode::FieldNumber(f[2]);
        // Fields 43, 33 and 123 find the Line family "43|33#" and keep "123" whole as the line.
        // Fields 44, 10 and 11 find the exact "44|10|11". Fields 44, 10 and 3 find no exact row
        // and, 3 being a digit, take the "44|10" digit family with arg "3".
        if (family && family->arg == Arg::Line)
            d.row = family;
        else if (const Row* exact = Find(prefix + "|" + std::to_string(t)))
            d.row = exact;
        else if (IsDigitValue(t))
            d.row = family;
    }
    return d;
}

// A decoded code is runnable only with a row, a number in every field, and a row that is not
// AtOnce. A Line row also needs its line number within 0 to 999.
bool Runnable(const Decoded& d) {
    if (!d.row || !d.numbers || d.row->use == Use::AtOnce) return false;
    if (d.row->arg == Arg::Line) {
        const int line = prgcode::LineNumber(d.arg);
        // Example: arg "12" passes, while a result above 999 or below 0 fails.
        return line >= 0 && line <= 999;
    }
    return true;
}

// Builds the code recorded in program mode, the form Decode reads back. The entry row records just
// the digit, and argument rows append the argument after '|'. Example: the "44" digit row with "3"
// gives "44|3", a plain row gives its keys, and the entry row with "7" gives "7".
std::string CodeOf(const Row& row, std::string_view arg) {
    if (row.arg == Arg::Entry) return std::string(arg);
    std::string code = row.keys;
    if (row.arg != Arg::None) (code += '|') += arg;
    return code;
}

// Replaces every '#' in the pattern with arg: "[ STO ] 1#" with "5" gives "[ STO ] 15". A pattern
// without '#' comes back unchanged.
std::string Fill(const char* pattern, std::string_view arg) {
    std::string s;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '#')
            s += arg;
        else
            s += *p;
    }
    return s;
}

namespace {
// The plain ENTER row: keys "36" and no argument.
bool IsEnter(const Row& row) { return row.arg == Arg::None && std::string_view(row.keys) == "36"; }
}  // namespace

// In ALG mode the ENTER row lists as "[ = ]"; every other row fills its text pattern.
std::string ListingText(const Row& row, std::string_view arg, bool alg) {
    if (alg && IsEnter(row)) return "[ = ]";
    return Fill(row.text, arg);
}

// The spoken counterpart of ListingText: ENTER says "Equal" in ALG mode, and other rows fill their
// speech pattern.
std::string Speech(const Row& row, std::string_view arg, bool alg) {
    if (alg && IsEnter(row)) return "Equal";
    return Fill(row.speech, arg);
}

// The entry row has no routine in the table but runs through Key0_9, so it never counts as
// waiting.
bool Waiting(const Row& row) { return row.arg != Arg::Entry && row.routine == kWaiting; }

// Digit entry goes to Key0_9 with the parsed number. For any other row the argument is placed in
// parVal before the member routine is called through its pointer, since routines read their
// argument from there.
void Run(Calculator& calc, const Row& row, const std::string& arg) {
    if (row.arg == Arg::Entry) {
        calc.Key0_9(static_cast<int>(prgcode::FieldNumber(arg)));
        return;
    }
    // Rows without an argument leave parVal as it was.
    if (row.arg != Arg::None) calc.parVal = arg;
    (calc.*row.routine)();
}

}  // namespace keytable
}  // namespace k7q
