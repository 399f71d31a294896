#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/Calculator.h"

namespace k7q::keytable {

using Routine = void (Calculator::*)();

// The routine of a row whose key routine is not built yet: it only ends the
// key action, so no prefix is left pending. Filling the row means putting
// the routine in its place (see KeyTable.cpp).
inline constexpr Routine kWaiting = &Calculator::KeyWaiting;

// What follows the row's keys.
enum class Arg : std::uint8_t {
    None,   // nothing: the keys are the whole sequence
    Digit,  // one digit key 0-9, handed to the routine in parVal
    Entry,  // the digit keys themselves (number entry, Key0_9)
    Line,   // three digits, a program line number, in parVal
};

// How program mode and program lines treat the sequence.
enum class Use : std::uint8_t {
    Stored,  // program mode stores it; a program line runs it
    AtOnce,  // acts at once in both modes; never stored, no line runs it
    Line,    // a program line runs it; no key sequence stores it
};

struct Row {
    const char* keys;  // key codes joined by "|" (the program code without its argument)
    Arg arg;
    Routine routine;   // unused for Arg::Entry
    const char* text;  // listing and tape text; "" none; "#" is the argument's text
    const char* speech;  // spoken name of the key that completes it; "#" the argument
    Use use = Use::Stored;
};

std::span<const Row> Rows();

// The row of a sequence the keys make: `keys` without the argument, and
// whether an argument follows. nullptr when there is none.
const Row* Find(std::string_view keys, bool withArg = false);

// A stored program code read the way a program line is: field numbers, the
// prefix compared as text. Sets arg to the argument field's text.
struct Decoded {
    const Row* row = nullptr;  // nullptr: no row runs this code
    std::string arg;           // the argument's text (Digit, Entry, Line rows)
    bool listed = false;       // the prefix names a known family (for texts)
    bool numbers = true;       // every field starts with a number
};
Decoded Decode(const std::string& code);

// Whether a program line holding the decoded code runs: a row a line may
// run, and for a GTO a line 000-999, or it would run itself again forever.
// A field without a number ("abc", "43|", from a file) would read as 0 and
// run some key nobody stored, so such a line does not run either.
// The interpreter and the memory-file reader both ask it.
bool Runnable(const Decoded& d);

// The program code a row and its argument store.
std::string CodeOf(const Row& row, std::string_view arg);

// A row text with "#" replaced by the argument; ENTER reads "=" in ALG.
std::string Fill(const char* pattern, std::string_view arg);
std::string ListingText(const Row& row, std::string_view arg, bool alg);
std::string Speech(const Row& row, std::string_view arg, bool alg);

bool Waiting(const Row& row);

// Runs the row's routine with its argument, as a key press and a program
// line both do.
void Run(Calculator& calc, const Row& row, const std::string& arg);

}  // namespace k7q::keytable
