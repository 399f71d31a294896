#pragma once
// Exact decimal rounding of doubles, shared by the number texts and the
// numeric routines. Rounding is of the double's exact binary value, with a
// value exactly halfway between two last places going away from zero; no
// locale is ever consulted.

namespace k7q::fmt {

// a (finite, >= 0) rounded to `sig` significant digits (1..17):
// value = d[0].d[1]..d[sig-1] x 10^exp. Zero gives all zeros and exp 0.
struct SigDigits {
    char d[20];
    int n;
    int exp;
};
SigDigits RoundSig(double a, int sig);

// a (finite, >= 0) rounded to `decs` decimals (0..17): d holds nInt integer
// digits (at least one) followed by `decs` decimals.
struct FixedDigits {
    char d[400];
    int nInt;
    int nDec;
};
void RoundFixed(double a, int decs, FixedDigits& out);

// The shortest digits that read back to a (finite, >= 0).
SigDigits ShortestSig(double a);
// Those digits rounded half away from zero to at most `sig` significant
// digits (1..17), trailing zeros dropped.
SigDigits ShortestSig(double a, int sig);

// The decimal d[0].d[1]..d[n-1] x 10^exp (n >= 1) rounded half away from
// zero to `decs` decimals (0..17): the one rounding of a written number,
// shared by the number texts, RND and the money amounts.
void RoundDigits(const char* d, int n, int exp, int decs, FixedDigits& out);

// a (finite, >= 0) as its shortest round-trip decimal text, rounded half
// away from zero to `decs` decimals (0..17), in the same digit layout.
void RoundShortest(double a, int decs, FixedDigits& out);

// x rounded to `decs` decimals (0..17) as its number text shows it: its
// shortest text rounded half away from zero, so 2.675 gives 2.68 although
// its double lies just below. Never -0; non-finite values pass unchanged.
double RoundAsWritten(double x, int decs);

// Parses to_chars' scientific output "d[.ddd]e+xx" into s.
void ParseSci(const char* p, const char* end, SigDigits& s);

// Reads back "<digits> x 10^exp" as the nearest double.
double ReadSig(const SigDigits& s);
// Reads back the fixed digits as the nearest double.
double ReadFixed(const FixedDigits& f);

}  // namespace k7q::fmt
