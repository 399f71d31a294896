/*
 * Picks the text spoken for a key press. The pending prefix in lastFn decides which key-table row
 * the key completes, and the row's own speech text is used. If no row matches, kKeyOnly names the
 * prefix keys, ON and the brightness steps. The order of the checks matters: mode exceptions such
 * as Clear Display, Program Stop and Delete digit are tested before the generic lookups, so they
 * win over a row that would otherwise match.
 */
#include "dispatch/SpokenNames.h"

#include "dispatch/KeyTable.h"
#include "engine/LastFn.h"
#include "engine/Settings_Vars.h"

namespace k7q {

namespace {

// Keys that complete no sequence of the key table in some state: the
// prefix keys, ON and the brightness steps. Plain, after f, after g.
struct Names {
    int code;
    const char* plain;
    const char* afterF;
    const char* afterG;
};
constexpr Names kKeyOnly[] = {
    {30, "", "Decrease display brightness", ""},
    {40, "", "Increase display brightness", ""},
    {41, "", "Show Help view", "Show The Calculator's settings"},
    {42, "F functions", "F functions", "F functions"},
    {43, "G functions", "G functions", "G functions"},
    {44, "Store", "Store", "Store"},
    {45, "Recall", "Recall", "Recall"},
};

// A shift of 0 gives the plain name, 1 the name after f, and any other value the name after g. A
// code not in the table gives "".
std::string KeyOnly(int code, int shift) {
    for (const Names& n : kKeyOnly)
        if (n.code == code) return shift == 0 ? n.plain : shift == 1 ? n.afterF : n.afterG;
    return "";
}

}  // namespace

std::string Speech(int code, const std::string& lastFn, const Settings_Vars& s, bool prgMode) {
    const std::string k = std::to_string(code);
    auto named = [&](const std::string& keys, bool withArg = false, const std::string& arg = {}) {
        const keytable::Row* row = keytable::Find(keys, withArg);
        return row ? keytable::Speech(*row, arg, s.bALG) : std::string();
    };
    auto first = [](std::string a, std::string b) { return a.empty() ? b : a; };
    const bool f = lastFn == lastfn::kF;
    const bool g = lastFn == lastfn::kG;
    // After f, a digit is the argument of the f row: f then 4 looks up "42" with an argument of
    // "4". After g, the digit is part of the keys themselves, as in "43|4".
    if (code >= 0 && code <= 9) {
        if (f) return named(lastfn::kF, true, k);
        if (g) return named(std::string(lastfn::kG) + "|" + k);
        return k;
    }
    // The f row comes first, then the key-only name, then the plain key's row. For example, f 30
    // with no "42|30" row speaks "Decrease display brightness".
    if (f) return first(named(std::string(lastfn::kF) + "|" + k), first(KeyOnly(code, 1), named(k)));
    if (g) {
        if (code == 30 && s.bDelDigit) return "Clear Display";
        if ((code == 44 || code == 45) && !s.bALG) return KeyOnly(code, 2);
        // g 33 is GTO, which takes a line number, so its row is found with withArg set.
        if (code == 33) return named(lastfn::kGto, true);
        return first(named(std::string(lastfn::kG) + "|" + k), first(KeyOnly(code, 2), named(k)));
    }
    if (code == 26 && lastFn == lastfn::kSto) return named(lastFn + "|" + k);
    if (code == 31 && lastfn::IsRclG(lastFn)) return named(std::string(lastfn::kRclG) + "|" + k);
    if (code == 31 && prgMode) return "Program Stop";
    if (code == 35 && !prgMode && s.bDelDigit) return "Delete digit";
    // A key with no row of its own falls back to its plain key-only name, so 42 speaks "F
    // functions".
    return first(named(k), KeyOnly(code, 0));
}

}  // namespace k7q
