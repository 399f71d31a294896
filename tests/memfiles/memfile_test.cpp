/*
 * Tests the memory-file module, which writes the calculator's stack, financial values, storage
 * registers, program and settings as one JSON object and reads such an object back into a running
 * core. The MemFile fixture extends CoreFixture and drives its core, calc, S, G and out members.
 * LoadEverything pushes every section away from its defaults, and Snapshot turns all observable
 * state into one string, so a test can prove that a failed or refused load changed nothing. Tests
 * that loop over cases call SetUp again so that each case starts from a fresh core. The file tests
 * work inside a TempDir folder on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/CoreFixture.h"
#include "memfiles/Ftypes.h"
#include "memfiles/MemoryFile.h"
#include "shell/Json.h"

using namespace k7q;
namespace MF = k7q::MemoryFile;
namespace fs = std::filesystem;

namespace {

// All five section flags are off, so a test can copy this and tick one flag. An empty brace list
// is not the same thing: Text(core, {}) elsewhere writes every section.
constexpr MF::Sections kNone{false, false, false, false, false};

// Everything a memory file could touch, and what a load must leave alone,
// as one comparable text; doubles bit for bit.
std::string Snapshot(const Core& core) {
    // Starts from the full file text, then appends what that text could round or leave out. That
    // covers the exact bits of every double, the program line, the entry and display strings, the
    // flags, the undo stack and the display settings. Two snapshots are equal only if a load
    // touched none of these.
    const Calculator& c = core.Calc;
    const Settings_Vars& s = core.Settings;
    std::string t = MF::Text(core, {});
    // Copies each double into a 64-bit integer through memcpy, so -0.0 and 0.0, or two nearby
    // subnormals, give different digits. The trailing comma keeps neighbouring numbers from
    // running together.
    auto bits = [](double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        return std::to_string(u) + ",";
    };
    for (double d : c.Stk) t += bits(d);
    for (double d : c.StoReg) t += bits(d);
    t += bits(c.Fin.N) + bits(c.Fin.xI) + bits(c.Fin.PV) + bits(c.Fin.PMT) + bits(c.Fin.FV);
    // The "|" separators keep adjacent strings from merging, so "ab"+"c" cannot match "a"+"bc".
    t += "|" + std::to_string(c.prgLine) + "|" + c.editNum + "|" + c.dspLine + "|" + c.LastFn;
    t += std::to_string(c.bEdit) + std::to_string(c.bLift) + std::to_string(c.bUndo) + std::to_string(s.bALG);
    for (const auto& u : c.UndoStack) t += u + ";";
    t += s.decSep + s.thSep + std::to_string(s.iDspBrth) + std::to_string(s.bSpeak);
    return t;
}

// Compares bytes rather than using ==, so -0.0 differs from 0.0, as the round trip of "LX" needs.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct MemFile : k7q::testing::CoreFixture {
    // Every part of the memory away from its defaults, with the doubles a
    // fixed-point text would lose.
    void LoadEverything() {
        // Each value needs the shortest round-trip form: a signed zero, an extreme exponent, and
        // 0.1 + 0.2, which needs 17 significant digits.
        const double stk[5] = {-0.0, 1e-300, 9.999999999e99, -1.0 / 3, 0.1 + 0.2};
        for (int k = 0; k < 5; ++k) calc.Stk[k] = stk[k];
        calc.Fin.N = 360;
        calc.Fin.xI = 6.5 / 12;
        calc.Fin.PV = -250000.01;
        calc.Fin.PMT = 1580.17123456789;
        // 4.9e-324 is the smallest positive subnormal double, the hardest value to write and parse
        // back exactly.
        calc.Fin.FV = 4.9e-324;
        calc.Fin.Begin = true;
        calc.Fin.Odd = true;
        calc.Fin.Group = 12;
        for (int i = 0; i < 100; ++i) {
            // Magnitudes run from 1e-300/7 at i = 0 to 1e294/7 at i = 99, and the sign alternates
            // from one register to the next.
            calc.StoReg[i] = (i % 2 ? -1 : 1) * std::pow(10.0, i * 6 - 300) / 7;
            // The counts run 99 down to 0, which keeps them inside the 0 to 99 range that the
            // reader otherwise clamps to.
            calc.Nj[i] = 99 - i;
        }
        const char* codes[] = {"1", "36", "40", "43|36", "42|4", "34", "33", "20", "10", "48"};
        calc.PrgLst[0] = "42|26";
        for (int j = 1; j <= 999; ++j) calc.PrgLst[j] = codes[j % 10];
        // The file does not carry prgLine, and reading "PRG" resets it to 0, so 321 shows whether
        // the reset happened.
        calc.prgLine = 321;
        S.bALG = true;
        S.bDecPer = true;
        S.fDate = "D.MY";
        S.fixMode = "SCI";
        S.nDecs = 7;
        S.nDigits = 14;
    }
    // The fixed name "m.k7q" is what the report titles quote.
    MF::Outcome Apply(const std::string& text) { return MF::Apply(core, text, "m.k7q"); }
};

// The member names of a file's top level.
std::vector<std::string> TopNames(const std::string& text) {
    // Returns the members in the order they appear in the text, so comparing vectors checks both
    // the set of names and their order.
    JsonParseResult r = ParseJson(text);
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::string> names;
    for (const auto& m : r.value.members) names.push_back(m.first);
    return names;
}

// A folder of its own for the file tests, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        // Two random draws make a clash with a leftover folder from another run unlikely.
        path = fs::temp_directory_path() / ("memfile_test_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // Uses the error_code overload, so the destructor reports failure through ec instead of
        // throwing.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

void WriteRaw(const std::string& path, const std::string& text) {
    // Binary mode writes the bytes unchanged. The temporary stream flushes and closes at the end
    // of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// ------------------------------------------------------------ writing

TEST_F(MemFile, StackOnlyFileIsTheCompactObjectOfTheExample) {
    // Index 0 is written as "LX" and index 1 as "X", so the 12.5 here appears as X and the 3 as
    // LX. Whole numbers keep a ".0".
    calc.Stk = {3, 12.5, 0, 0, 0};
    MF::Sections stk = kNone;
    stk.Stk = true;
    EXPECT_EQ(MF::Text(core, stk),
              R"({"ID":"K7Q","TYPE":"MEMORY","LOGIC":"RPN","STK":{"X":12.5,"Y":0.0,"Z":0.0,"T":0.0,"LX":3.0}})");
}

TEST_F(MemFile, EachSectionAloneHoldsTheHeaderAndItsOwnMember) {
    struct Case {
        const char* name;
        // A pointer to one bool flag of Sections, so a single loop can tick each section in turn.
        bool MF::Sections::*box;
    };
    const Case cases[] = {{"STK", &MF::Sections::Stk},
                          {"FIN", &MF::Sections::Fin},
                          {"REG", &MF::Sections::Regs},
                          {"PRG", &MF::Sections::Prgm},
                          {"SETT", &MF::Sections::Pref}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the core before each case, so one case's values cannot leak into the next.
        SetUp();
        LoadEverything();
        MF::Sections one = kNone;
        one.*c.box = true;
        EXPECT_EQ(TopNames(MF::Text(core, one)), (std::vector<std::string>{"ID", "TYPE", "LOGIC", c.name}));
        MF::Sections byName = kNone;
        ASSERT_TRUE(MF::TickSection(c.name, byName));
        EXPECT_EQ(MF::Text(core, byName), MF::Text(core, one));

        // Read into a fresh calculator, the section alone comes across.
        const std::string text = MF::Text(core, one);
        SetUp();
        S.bALG = true;  // as "LOGIC" will leave it
        const std::string before = MF::Text(core, {});
        ASSERT_EQ(Apply(text), MF::Outcome::Applied);
        JsonValue was = ParseJson(before).value, now = ParseJson(MF::Text(core, {})).value;
        for (const char* other : {"STK", "FIN", "REG", "PRG", "SETT"}) {
            // For the section that was written, the expected value is the file's own copy. For
            // every other section it is the fresh calculator's copy from before the load.
            const std::string want = SerializeJson(*(other == std::string(c.name) ? ParseJson(text).value : was).find(other));
            EXPECT_EQ(SerializeJson(*now.find(other)), want) << other;
        }
    }
    MF::Sections none = kNone;
    EXPECT_FALSE(MF::TickSection("stk", none));
}

TEST_F(MemFile, ProgramAndModeEdgeCases) {
    MF::Sections prg = kNone;
    prg.Prgm = true;
    // A cleared program writes line 000 only.
    EXPECT_EQ(MF::Text(core, prg), R"({"ID":"K7Q","TYPE":"MEMORY","LOGIC":"RPN","PRG":{"000":"42|16"}})");
    // No line at all: an empty object, and RPN.
    calc.PrgLst[0].clear();
    EXPECT_EQ(MF::Text(core, prg), R"({"ID":"K7Q","TYPE":"MEMORY","LOGIC":"RPN","PRG":{}})");
    // "LOGIC" follows line 000, "ALGM" the setting.
    calc.PrgLst[0] = "42|26";
    S.bALG = false;
    MF::Sections both = prg;
    both.Pref = true;
    const std::string text = MF::Text(core, both);
    EXPECT_NE(text.find(R"("LOGIC":"ALG")"), std::string::npos);
    EXPECT_NE(text.find(R"("ALGM":false)"), std::string::npos);
}

TEST_F(MemFile, RegistersAlwaysCarryAllTwoHundredMembers) {
    MF::Sections reg = kNone;
    reg.Regs = true;
    JsonValue obj = ParseJson(MF::Text(core, reg)).value;
    const JsonValue* r = obj.find("REG");
    // Even at the defaults every register is written: R and N alternate, giving R00, N00, R01, and
    // so on to N99, which is 2 × 100 members.
    ASSERT_EQ(r->members.size(), 200u);
    EXPECT_EQ(r->members[0].first, "R00");
    EXPECT_EQ(r->members[1].first, "N00");
    EXPECT_EQ(r->members[199].first, "N99");
    // A count left at its default writes as 1.
    EXPECT_EQ(SerializeJson(r->members[1].second), "1");
}

// ------------------------------------------------------------ round trip

TEST_F(MemFile, FullyLoadedMemoryReadsBackBitForBit) {
    LoadEverything();
    const std::string text = MF::Text(core, {});
    // The signed zero keeps its minus sign in the text, and 1e-300 is written in exponent form.
    EXPECT_NE(text.find(R"("LX":-0.0)"), std::string::npos);
    EXPECT_NE(text.find(R"("X":1e-300)"), std::string::npos);
    const auto stk = calc.Stk;
    const auto reg = calc.StoReg;
    const auto nj = calc.Nj;
    const auto prg = calc.PrgLst;

    SetUp();
    ASSERT_EQ(Apply(text), MF::Outcome::Applied);
    // No value needed clamping, so no "values changed" report was issued.
    EXPECT_TRUE(out.calls.empty());  // nothing the writer writes is changed
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(SameBits(calc.Stk[k], stk[k])) << k;
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(SameBits(calc.StoReg[i], reg[i])) << i;
    EXPECT_EQ(calc.Nj, nj);
    EXPECT_EQ(calc.PrgLst, prg);
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_TRUE(SameBits(calc.Fin.FV, 4.9e-324));
    EXPECT_EQ(calc.Fin.xI, 6.5 / 12);
    EXPECT_EQ(calc.Fin.PMT, 1580.17123456789);
    EXPECT_TRUE(calc.Fin.Begin && calc.Fin.Odd);
    EXPECT_EQ(calc.Fin.Group, 12);
    EXPECT_TRUE(S.bALG && S.bDecPer);
    EXPECT_EQ(S.fDate, "D.MY");
    EXPECT_EQ(S.fixMode, "SCI");
    EXPECT_EQ(S.nDecs, 7);
    EXPECT_EQ(S.nDigits, 14);
    // Writing again after the load reproduces the same text character for character.
    EXPECT_EQ(MF::Text(core, {}), text);
}

// ------------------------------------------------------------ reading

TEST_F(MemFile, ReadingRulesOfTheSections) {
    // No header needed; any JSON number where a number is expected.
    calc.Stk[2] = 8;
    // The header members are optional, and a JSON integer is accepted where a double is stored.
    ASSERT_EQ(Apply(R"({"STK":{"X":7}})"), MF::Outcome::Applied);
    EXPECT_EQ(calc.Stk[1], 7);
    EXPECT_EQ(calc.Stk[2], 8);  // absent members keep their values

    // "REG" replaces the whole file: R05 is register 5, R5 and r06 are ignored.
    calc.StoReg.fill(4);
    calc.Nj.fill(9);
    // R05 is the only member taken. R5 lacks two digits, r06 is lowercase and R100 is past 99, so
    // all three are ignored. Every register not named becomes 0 and every count becomes 1, as
    // Nj[8] shows.
    ASSERT_EQ(Apply(R"({"REG":{"R05":2.5,"R5":1,"r06":1,"N07":0,"R100":3}})"), MF::Outcome::Applied);
    EXPECT_EQ(calc.StoReg[5], 2.5);
    EXPECT_EQ(calc.StoReg[6], 0);
    EXPECT_EQ(calc.Nj[7], 0);
    EXPECT_EQ(calc.Nj[8], 1);

    // "PRG" empties every line, line 000 included, and goes to line 000.
    calc.prgLine = 5;
    ASSERT_EQ(Apply(R"({"PRG":{"002":"36","5":"40","1000":"40","003":"43|33|000","004":"44|5","006":""}})"),
              MF::Outcome::Applied);
    EXPECT_EQ(calc.PrgLst[3], "43|33|000");
    EXPECT_EQ(calc.PrgLst[0], "");
    EXPECT_EQ(calc.PrgLst[2], "36");
    EXPECT_EQ(calc.PrgLst[5], "");
    EXPECT_EQ(calc.prgLine, 0);

    // "ALGM" is read after "LOGIC" and decides the mode.
    ASSERT_EQ(Apply(R"({"SETT":{"ALGM":false},"LOGIC":"ALG"})"), MF::Outcome::Applied);
    EXPECT_FALSE(S.bALG);
    ASSERT_EQ(Apply(R"({"ID":"K7Q","TYPE":"MEMORY","LOGIC":"ALG"})"), MF::Outcome::Applied);
    EXPECT_TRUE(S.bALG);
    // A top-level "GRP" and a lowercase "stk" are not members the reader knows, so the text inside
    // "stk" is never checked.
    ASSERT_EQ(Apply(R"({"LOGIC":"RPN","GRP":5,"stk":{"X":"x"}})"), MF::Outcome::Applied);
    EXPECT_FALSE(S.bALG);  // unknown members are ignored

    // Whole numbers may carry a point; the edges of the ranges are taken.
    ASSERT_EQ(Apply(R"({"SETT":{"DECS":9.0,"NDIG":16,"DATE":"Y.MD","FIXM":"ALL"},"FIN":{"GRP":99}})"),
              MF::Outcome::Applied);
    EXPECT_EQ(S.nDecs, 9);
    EXPECT_EQ(S.nDigits, 16);
    EXPECT_EQ(S.fDate, "Y.MD");
    EXPECT_EQ(S.fixMode, "ALL");
    EXPECT_EQ(calc.Fin.Group, 99);
    EXPECT_TRUE(out.calls.empty());
}

// The file applies with every value brought into range, and the report
// that follows names each value changed; one already in range is not named.
TEST_F(MemFile, SettingsAndCountsOutOfRangeAreBroughtIntoRangeWithAWord) {
    // Each case holds the file text, a getter for the value it affects, the value expected, and a
    // fragment the report must contain. nullptr means no report at all.
    struct Case { const char* text; std::function<int()> got; int want; const char* named; };
    // The clamps work like this: NDIG 40 becomes 16 and 3 becomes 10, DECS 10 becomes 9, a count
    // of 100 or 2^32 becomes 99, GRP 0 becomes 1, and an unknown text becomes the default.
    const Case cases[] = {
        {R"({"SETT":{"NDIG":40}})", [&] { return S.nDigits; }, 16, R"(NDIG, Number of Digits holds 40, read as 16.)"},
        {R"({"SETT":{"NDIG":3}})", [&] { return S.nDigits; }, 10, R"(NDIG, Number of Digits holds 3, read as 10.)"},
        {R"({"SETT":{"NDIG":-1e300}})", [&] { return S.nDigits; }, 10, R"(holds -1e+300, read as 10.)"},
        {R"({"SETT":{"DECS":10}})", [&] { return S.nDecs; }, 9, R"(DECS, Number of Decimals holds 10, read as 9.)"},
        {R"({"SETT":{"DECS":-2}})", [&] { return S.nDecs; }, 0, R"(holds -2, read as 0.)"},
        {R"({"REG":{"N42":100}})", [&] { return calc.Nj[42]; }, 99,
         "N42 of REG, Repeat Count of Cash Flow 42 holds 100, read as 99."},
        {R"({"REG":{"N42":-1}})", [&] { return calc.Nj[42]; }, 0, "N42 of REG, Repeat Count of Cash Flow 42 holds -1"},
        {R"({"REG":{"N42":4294967296}})", [&] { return calc.Nj[42]; }, 99, R"(holds 4294967296, read as 99.)"},
        // A group f AMORT would refuse.
        {R"({"FIN":{"GRP":1e12}})", [&] { return calc.Fin.Group; }, 99,
         "GRP of FIN, Amortization Group holds 1e+12, read as 99."},
        {R"({"FIN":{"GRP":0}})", [&] { return calc.Fin.Group; }, 1, "GRP of FIN, Amortization Group holds 0, read as 1."},
        {R"({"FIN":{"GRP":-3}})", [&] { return calc.Fin.Group; }, 1, "holds -3, read as 1."},
        {R"({"SETT":{"FIXM":"fix"}})", [&] { return int(S.fixMode == "FIX"); }, 1,
         R"(FIXM, Number Format holds "fix", read as "FIX".)"},
        {R"({"SETT":{"DATE":"D/M/Y"}})", [&] { return int(S.fDate == "M.DY"); }, 1, R"(holds "D/M/Y", read as "M.DY".)"},
        {R"({"LOGIC":"alg"})", [&] { return int(S.bALG); }, 0, R"(The member "LOGIC" holds "alg", read as "RPN".)"},
        // In range, as written: no word.
        {R"({"REG":{"N42":0}})", [&] { return calc.Nj[42]; }, 0, nullptr},
        {R"({"REG":{"N42":99.0}})", [&] { return calc.Nj[42]; }, 99, nullptr},
        {R"({"SETT":{"NDIG":10,"DECS":0,"FIXM":"ALL","DATE":"Y.MD"},"FIN":{"GRP":1}})",
         [&] { return S.nDigits; }, 10, nullptr},
        {R"({"LOGIC":"ALG"})", [&] { return int(S.bALG); }, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        out.calls.clear();
        // These start values differ from what the cases expect, so "fix" becoming "FIX", a bad
        // date becoming "M.DY", and "alg" becoming RPN all show up as changes.
        S.fixMode = "SCI";
        S.fDate = "D.MY";
        S.bALG = true;
        EXPECT_EQ(Apply(c.text), MF::Outcome::Applied);
        EXPECT_EQ(c.got(), c.want);
        if (!c.named) {
            EXPECT_TRUE(out.calls.empty());
            continue;
        }
        ASSERT_EQ(out.calls.size(), 1u);
        // rfind with position 0 tests whether the report starts with this title.
        EXPECT_EQ(out.calls[0].rfind("error Values Changed|The 'm.k7q' file is loaded with values brought into range.\n", 0), 0u)
            << out.calls[0];
        EXPECT_NE(out.calls[0].find(c.named), std::string::npos) << out.calls[0];
        // A report about clamped values leaves G.bError unset.
        EXPECT_FALSE(G.bError);
    }
    // Every value changed is counted, the first few named.
    out.calls.clear();
    // 101 values need clamping, NDIG plus 100 counts of -5. The report names the first five and
    // ends "… and 96 more.", since 101 - 5 = 96.
    std::string text = R"({"SETT":{"NDIG":40},"REG":{)";
    for (int i = 0; i < 100; ++i) text += (i ? ",\"N" : "\"N") + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\":-5";
    EXPECT_EQ(Apply(text + "}}"), MF::Outcome::Applied);
    EXPECT_EQ(calc.Nj[99], 0);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_NE(out.calls[0].find("\u2026 and 96 more."), std::string::npos) << out.calls[0];
}

TEST_F(MemFile, EmptyOrBlankFileAppliesNothingAndSaysNothing) {
    LoadEverything();
    const std::string before = Snapshot(core);
    // Nothing, whitespace only, an empty object and a header-only object each count as Applied but
    // change nothing.
    for (const char* text : {"", "  \n\t ", "{}", R"({"TYPE":"MEMORY"})"}) {
        EXPECT_EQ(Apply(text), MF::Outcome::Applied) << text;
        EXPECT_EQ(Snapshot(core), before) << text;
    }
    EXPECT_TRUE(out.calls.empty());
}

TEST_F(MemFile, DamagedOrForeignFilesChangeNothing) {
    // The good text is taken from a fully loaded core. Its first half makes a truncated file.
    const std::string good = [&] {
        LoadEverything();
        return MF::Text(core, {});
    }();
    std::string binary;
    // A fixed seed makes the random bytes the same on every run. Setting the first byte to '{'
    // gets the parser past its opening check and into the garbage.
    std::mt19937 rng(7);
    for (int k = 0; k < 4096; ++k) binary += static_cast<char>(rng());
    binary[0] = '{';
    struct Case {
        std::string text;
        MF::Outcome outcome;
        std::string detail;  // a part of the report's detail
    };
    // The NUL case passes an explicit length of 16 so the NUL byte is kept. 20 << 20 is 20,971,520
    // bytes. A 1 followed by 309 zeros is 1e309, above the largest double, about 1.8e308.
    const Case cases[] = {
        {good.substr(0, good.size() / 2), MF::Outcome::Failed, "It cannot be read as a JSON object: "},
        {good + "}", MF::Outcome::Failed, "after the object"},
        {binary, MF::Outcome::Failed, "It cannot be read as a JSON object: "},
        {std::string("{\"STK\":{\"X\":1\0}}", 16), MF::Outcome::Failed, "It cannot be read as a JSON object: "},
        {"{\"a\":\"" + std::string(20 << 20, 'x') + "\"}", MF::Outcome::Failed, "too large"},
        {"{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", MF::Outcome::Failed, "too deep"},
        {R"({"STK":{"X":NaN}})", MF::Outcome::Failed, "It cannot be read as a JSON object: "},
        {R"({"STK":{"X":1e400}})", MF::Outcome::Failed, "out-of-range number"},
        {R"({"STK":{"X":0.1e400}})", MF::Outcome::Failed, "out-of-range number"},
        {R"({"STK":{"X":1)" + std::string(309, '0') + "}}", MF::Outcome::Failed, "out-of-range number"},
        {R"({"REG":{"N01":-1)" + std::string(309, '0') + "}}", MF::Outcome::Failed, "out-of-range number"},
        {"5", MF::Outcome::Failed, R"(It cannot be read as a JSON object: it does not begin with "{" (at character 1).)"},
        {"[1]", MF::Outcome::Failed, R"(it does not begin with "{")"},
        // Wrong types, section by section.
        {R"({"LOGIC":1})", MF::Outcome::Failed, R"(The member "LOGIC" is not a text.)"},
        {R"({"STK":[1]})", MF::Outcome::Failed, R"(The member "STK" is not an object.)"},
        // Each member named after its place in the file and as the
        // calculator and its memory panel call it.
        {R"({"STK":{"X":"12"}})", MF::Outcome::Failed, "file. X of STK, X is not a number."},
        {R"({"STK":{"LX":null}})", MF::Outcome::Failed, "file. LX of STK, Lst is not a number."},
        {R"({"FIN":5})", MF::Outcome::Failed, R"(The member "FIN" is not an object.)"},
        {R"({"FIN":{"PV":true}})", MF::Outcome::Failed, "file. PV of FIN, PV is not a number."},
        {R"({"FIN":{"BEG":1}})", MF::Outcome::Failed,
         R"(file. BEG of FIN, BEGIN Mode is not "BEGIN" (true) or "END" (false).)"},
        {R"({"FIN":{"ODD":1}})", MF::Outcome::Failed, "file. ODD of FIN, Compound Odd Period is not true or false."},
        {R"({"FIN":{"GRP":1.5}})", MF::Outcome::Failed, "file. GRP of FIN, Amortization Group is not a whole number."},
        {R"({"REG":"all"})", MF::Outcome::Failed, R"(The member "REG" is not an object.)"},
        {R"({"REG":{"R05":"0"}})", MF::Outcome::Failed, "file. R05 of REG, R5 is not a number."},
        {R"({"REG":{"R15":"0"}})", MF::Outcome::Failed, "file. R15 of REG, R.5 is not a number."},
        {R"({"REG":{"N42":true}})", MF::Outcome::Failed,
         "file. N42 of REG, Repeat Count of Cash Flow 42 is not a whole number."},
        {R"({"PRG":{"001":36}})", MF::Outcome::Failed, "file. 001 of PRG, Program Line 001 is not a text."},
        {R"({"PRG":[]})", MF::Outcome::Failed, R"(The member "PRG" is not an object.)"},
        // Program lines the interpreter cannot run: an unknown code, a GTO
        // outside 000-999, a key that never stands in a program.
        {R"({"PRG":{"000":"42|16","001":"99|99"}})", MF::Outcome::Failed,
         R"(001 of PRG, Program Line 001 holds "99|99", which the calculator can't run.)"},
        {R"({"PRG":{"007":"43|33|1000"}})", MF::Outcome::Failed, R"(Program Line 007 holds "43|33|1000")"},
        {R"({"PRG":{"999":"42|31"}})", MF::Outcome::Failed, R"(Program Line 999 holds "42|31")"},
        {R"({"SETT":{"ALGM":"true"}})", MF::Outcome::Failed, R"(ALGM, ALG Mode is not "ALG" (true) or "RPN" (false).)"},
        {R"({"SETT":{"NXX":0}})", MF::Outcome::Failed, R"(NXX, Fractional Periods is not true or false.)"},
        {R"({"SETT":{"DECS":"2"}})", MF::Outcome::Failed, R"(DECS, Number of Decimals is not a whole number.)"},
        // Duplicate members, at the top and inside a section.
        {R"({"STK":{"X":1},"STK":{"X":2}})", MF::Outcome::Failed, R"(The member "STK" appears more than once.)"},
        {R"({"STK":{"X":1,"X":2}})", MF::Outcome::Failed, "file. X of STK, X appears more than once."},
        {R"({"REG":{"N07":1,"N07":2}})", MF::Outcome::Failed,
         "file. N07 of REG, Repeat Count of Cash Flow 7 appears more than once."},
        {R"({"SETT":{"ZZZ":1,"ZZZ":2}})", MF::Outcome::Failed, R"(The member "ZZZ" of "SETT" appears more than once.)"},
        {R"({"SETT":{"BRGH":1,"BRGH":2}})", MF::Outcome::Failed, R"(The member "BRGH" of "SETT" appears more than once.)"},
        {R"({"SETT":{"DECS":1,"DECS":2}})", MF::Outcome::Failed, R"(file. DECS, Number of Decimals appears more than once.)"},
        // A good section ahead of a bad one is not applied either.
        {R"({"STK":{"X":1},"REG":{},"PRG":{},"SETT":{"NDIG":"3"}})", MF::Outcome::Failed, "NDIG"},
        {R"({"STK":{"X":1},"REG":{"N05":2.5}})", MF::Outcome::Failed, "N05 of REG, Repeat Count of Cash Flow 5 is not"},
        // Another calculator, another kind of file: the calculator comes first.
        {R"({"ID":"XQ-9","TYPE":"TAPE","STK":{"X":7}})", MF::Outcome::Refused, "Not for K7Q calculator."},
        {R"({"ID":7})", MF::Outcome::Refused, "Not for K7Q calculator."},
        {R"({"ID":"k7q"})", MF::Outcome::Refused, "Not for K7Q calculator."},
        {R"({"ID":"K7Q","TYPE":"SETTINGS","STK":{"X":7}})", MF::Outcome::Refused, "The File is not a Memory file.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        SetUp();
        LoadEverything();
        // Starts a number entry, which Snapshot records through editNum and bEdit, so it must
        // survive every outcome.
        calc.Key0_9(4);  // an entry in progress survives a refused file too
        out.calls.clear();
        const std::string before = Snapshot(core);
        EXPECT_EQ(Apply(c.text), c.outcome);
        EXPECT_EQ(Snapshot(core), before);
        ASSERT_EQ(out.calls.size(), 1u);
        const std::string& shown = out.calls[0];
        EXPECT_NE(shown.find(c.detail), std::string::npos) << shown;
        // The title depends on the outcome. Every failure is a "File Error". Among refusals, a
        // detail starting with 'N' means the calculator check ("Not for K7Q"); anything else means
        // a wrong file type.
        const char* title = c.outcome == MF::Outcome::Failed ? "error File Error|Can't open the 'm.k7q' file. "
                            : c.detail[0] == 'N'            ? "error Wrong calculator File.|"
                                                            : "error Wrong File Type|";
        EXPECT_EQ(shown.rfind(title, 0), 0u) << shown;
        EXPECT_FALSE(G.bError);
    }
}

TEST_F(MemFile, RefusalIsPrintedOnTheTapeAndSpoken) {
    // With printing and speech on, a refusal goes to the tape, wrapped in asterisks, and is spoken
    // as the title, a newline, then the detail.
    G.bPrint = true;
    S.bSpeak = true;
    Apply(R"({"ID":"XYZ"})");
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0].first, "*Wrong calculator File.*");
    EXPECT_EQ(out.spoken, (std::vector<std::string>{"Wrong calculator File.\nNot for K7Q calculator."}));
}

// ------------------------------------------------------------ files

TEST_F(MemFile, OpenEndsTheEntryUnlessTheFileFailed) {
    TempDir dir;
    WriteRaw(dir.file("ok.k7q"), R"({"STK":{"X":7}})");
    WriteRaw(dir.file("other.k7q"), R"({"ID":"other"})");
    WriteRaw(dir.file("bad.k7q"), R"({"STK":)");

    // Keys 1 then 2 build the entry 12.
    calc.Key0_9(1);
    calc.Key0_9(2);
    out.updates = 0;
    EXPECT_EQ(MF::Open(core, dir.file("bad.k7q")), MF::Outcome::Failed);
    EXPECT_TRUE(calc.bEdit);  // nothing changed, the entry goes on
    EXPECT_EQ(out.updates, 0);

    // A refused file still ends the entry: 12 moves into X (Stk[1]) and the display updates once.
    EXPECT_EQ(MF::Open(core, dir.file("other.k7q")), MF::Outcome::Refused);
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.Stk[1], 12);
    EXPECT_EQ(out.updates, 1);

    EXPECT_EQ(MF::Open(core, dir.file("ok.k7q")), MF::Outcome::Applied);
    EXPECT_EQ(calc.Stk[1], 7);
    // Applying the file also refreshes the display line, so the new X shows there.
    EXPECT_NE(calc.dspLine.find("7.00"), std::string::npos);
    EXPECT_EQ(out.updates, 2);
}

TEST_F(MemFile, ReadingRefusesWhatIsNoPlainSmallFile) {
    TempDir dir;
    std::string text, reason;
    EXPECT_FALSE(MF::ReadText(dir.file("absent.k7q"), text, reason));
    EXPECT_EQ(reason, "It does not exist.");
    EXPECT_FALSE(MF::ReadText(dir.path.string(), text, reason));
    EXPECT_EQ(reason, "It is not a regular file.");
    WriteRaw(dir.file("huge.k7q"), std::string(20 << 20, ' '));
    EXPECT_FALSE(MF::ReadText(dir.file("huge.k7q"), text, reason));
    EXPECT_EQ(reason, "It is larger than 1 MB, too large for a memory file.");
    // Capacity stays near kMaxSize, which shows the 20 MiB file was not read into memory before
    // being rejected.
    EXPECT_LE(text.capacity(), MF::kMaxSize + 64);

    EXPECT_EQ(MF::Open(core, dir.file("huge.k7q")), MF::Outcome::Failed);
    // Open reports the reading reason under the file's own name.
    EXPECT_TRUE(out.Saw("error File Error|Can't open the 'huge.k7q' file. It is larger than 1 MB, too large for a "
                        "memory file."));
}

TEST_F(MemFile, SavingReplacesTheFileWholeOrLeavesItAlone) {
    TempDir dir;
    const std::string path = dir.file("Memory.k7q");
    WriteRaw(path, "old");
    calc.Stk[1] = 42;
    ASSERT_TRUE(MF::Save(core, path, {}));
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, MF::Text(core, {}));
    // Only Memory.k7q is left in the folder, so no temporary file remains after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);  // no temporary left

    // A folder in the way, or a folder that is missing: reported, nothing left behind.
    fs::create_directory(dir.file("folder"));
    EXPECT_FALSE(MF::Save(core, dir.file("folder"), {}));
    EXPECT_TRUE(out.Saw("error File Error|Can't save the 'folder' file. It is a folder."));
    EXPECT_FALSE(MF::Save(core, dir.file("missing/m.k7q"), {}));
    // The folder holds Memory.k7q and the "folder" directory, so neither failed save left a file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    EXPECT_FALSE(G.bError);
}

TEST(Ftypes, OneSharedMemoryType) {
    // Each call returns the same object, since both addresses are equal.
    EXPECT_EQ(&Ftypes::MemType(), &Ftypes::MemType());
    EXPECT_EQ(Ftypes::MemType().Filter(), "Memory (*.k7q)");
}
