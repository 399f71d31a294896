/*
 * Tests the JSON number reader and writer, the JSON parser and serialiser, and the SavedState
 * functions that write a calculator's settings and memory as "Settings.txt" and "Memory.txt" texts
 * and apply such texts back. Each test starts from a Core on its defaults (FreshCore), and round
 * trips apply the written text to a second fresh Core and compare the text it writes. Texts are
 * applied member by member: a ReadResult gives ok, parsed, a count of skipped members and an error
 * text. Its Report names a few skipped members in the words of the settings dialog or the memory
 * panel, each on its own line, and counts the rest. The memory-bound tests run their reads under
 * UnderMemoryLimit and are skipped under the address sanitizer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "common/MemoryLimit.h"
#include "engine/Core.h"
#include "shell/Json.h"
#include "shell/SavedState.h"

using namespace k7q;
namespace SS = k7q::SavedState;

namespace {
// A calculator on its defaults, as start-up leaves it before the files are read.
struct FreshCore {
    // out is declared before core, so it is constructed first and already exists when Core is
    // constructed from it.
    Outside out;
    Core core{out};
    // InitSettings and InitMemory set the defaults that every expected value below starts from,
    // such as 2 decimals, 10 digits and a brightness of 9.
    FreshCore() {
        core.Settings.InitSettings();
        core.Calc.InitMemory();
    }
};

struct Saved : ::testing::Test, FreshCore {
    // Both are references into core, bound when the fixture is constructed, so a change through s
    // or calc is a change to core.
    Settings_Vars& s = core.Settings;
    Calculator& calc = core.Calc;
};

// Whether a report names the member `name`: quoted when it is unknown, or
// at the start of a line followed by what it is ("Nj-04, ...").
bool Named(const std::string& report, const std::string& name) {
    // The "\n" put in front of the report lets a name at the very start of the report match in the
    // same way as a name that starts a later line.
    return report.find("\"" + name + "\"") != std::string::npos ||
           ("\n" + report).find("\n" + name + ", ") != std::string::npos;
}

// Member names of a serialised flat object, in file order.
std::vector<std::string> Names(const std::string& text) {
    JsonParseResult r = ParseJson(text);
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::string> names;
    // The members come in the order they stand in the text, so a list compared against this one
    // also checks the writer's order.
    for (auto& m : r.value.members) names.push_back(m.first);
    return names;
}
}  // namespace

// ------------------------------------------------------------ numbers

TEST(JsonNumbers, FixedPictureWhereItRoundTripsElseShortestExact) {
    // A null text means that no exact spelling is expected; only the absence of an exponent and
    // the round trip are checked.
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {2, "2.0"},
        {0.3, "0.3"},
        {-1.25, "-1.25"},
        {0, "0.0"},
        {-0.0, "0.0"},
        {1e20, "100000000000000000000.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-16, "1e-16"},
        {123.456789012345, "123.456789012345"},
        {1e300 / 3, nullptr},
    };
    for (const Case& c : cases) {
        std::string text = FormatJsonDouble(c.v);
        // For a null text the value is compared with itself, so this check always passes there.
        EXPECT_EQ(text, c.text ? c.text : text);
        // The text has an exponent exactly when the expected text has one. 1e300 / 3, with a null
        // text, must therefore come out in fixed notation with no 'e'.
        EXPECT_EQ(text.find('e') == std::string::npos, c.text == nullptr || std::string(c.text).find('e') == std::string::npos);
        double back = -1;
        ASSERT_TRUE(ParseJsonNumber(FormatJsonDouble(c.v), back));
        // The text must read back as the same double; EXPECT_EQ compares bit-exact values, not
        // values close to each other.
        EXPECT_EQ(back, c.v) << FormatJsonDouble(c.v);
    }
}

TEST(JsonNumbers, EveryDoubleReadsBackExactly) {
    // These include the smallest subnormal 5e-324, the largest double, the negative of the
    // smallest normal double, and 1e15 + 0.5, which needs all 17 significant digits.
    const double values[] = {1.0 / 3, -2.0 / 7, 6.02214076e23, 5e-324, std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::min(), 1234567890.123456789, 0.1, 1e15 + 0.5};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(ParseJsonNumber(FormatJsonDouble(v), back));
        EXPECT_EQ(back, v) << FormatJsonDouble(v);
    }
}

TEST(JsonNumbers, ReaderRefusesNonNumbersAndOverflowButUnderflowsToZero) {
    double v = 7;
    // "1.", ".5", "01" and "+1" break the JSON number grammar, "1e400" and "-1e999" overflow, and
    // "1 " has a trailing space, which the number reader does not accept.
    for (const char* bad : {"", "-", "1.", ".5", "01", "1e", "+1", "1e400", "-1e999", "NaN", "Infinity", "0x10", "1 "})
        EXPECT_FALSE(ParseJsonNumber(bad, v)) << bad;
    // An upper-case E with an explicit sign is accepted.
    ASSERT_TRUE(ParseJsonNumber("-2.5E+3", v));
    EXPECT_EQ(v, -2500);
}

// Beyond the range is refused however the number is spelled; only a number
// too small for a double reads as zero, and one that fits keeps its value.
TEST(JsonNumbers, OverflowAndUnderflowWhateverTheSpelling) {
    const std::string zeros(400, '0');
    struct Case { std::string text; std::optional<double> value; };
    // Worked values: "1" with 320 zeros and e-10 is 1e310, and 0.000001e320 is 1e314, so both
    // overflow. "1" with 320 zeros and e-330 is 1e-10, and 0.000001e300 is 1e294. "1" with 309
    // zeros is 1e309 and overflows, while 308 zeros give 1e308.
    const Case cases[] = {
        {"0.1e400", std::nullopt},
        {"-0.5e400", std::nullopt},
        {"1" + zeros.substr(0, 320) + "e-10", std::nullopt},
        {"0." + zeros.substr(0, 5) + "1e320", std::nullopt},
        {"1e999", std::nullopt},
        {"1e99999999999999999999999", std::nullopt},
        // Digits alone, with no point and no exponent.
        {"1" + zeros.substr(0, 309), std::nullopt},
        {"-1" + zeros.substr(0, 309), std::nullopt},
        {"1" + zeros, std::nullopt},
        {"1" + zeros.substr(0, 308), 1e308},
        {"-1" + zeros.substr(0, 308), -1e308},
        {"1e-400", 0.0},
        {"-1000e-400", -0.0},
        {"0." + zeros + "1", 0.0},
        {"0." + zeros + "1e-99999999999999999999999", 0.0},
        {"1" + zeros.substr(0, 320) + "e-330", 1e-10},
        {"0." + zeros.substr(0, 5) + "1e300", 1e294},
        {"5e-324", 5e-324},
        {"0.0e999", 0.0},
    };
    for (const Case& c : cases) {
        // A long text is shown as its first and last 12 characters with an ellipsis between them,
        // so the trace stays short.
        SCOPED_TRACE(c.text.size() < 30 ? c.text : c.text.substr(0, 12) + "\u2026" + c.text.substr(c.text.size() - 12));
        double v = 7;
        // The reader returns true exactly when a value is expected; on a refusal v is not checked.
        ASSERT_EQ(ParseJsonNumber(c.text, v), c.value.has_value());
        if (!c.value) continue;
        EXPECT_EQ(v, *c.value);
        // signbit tells -0.0 from 0.0, which == does not, so "-1000e-400", about -1e-397, must
        // underflow to negative zero.
        EXPECT_EQ(std::signbit(v), std::signbit(*c.value));
    }
}

// ------------------------------------------------------------ JSON texts

TEST(Json, ParsesEscapesAndWritesSolidusEscaped) {
    // The text holds every simple escape, an escaped solidus, a two-byte UTF-8 character and a
    // surrogate pair that has to become one four-byte UTF-8 sequence.
    JsonParseResult r = ParseJson(R"({"a":"x\/y\"z\\\b\f\n\r\t\u00e9\ud83d\ude00","b":[1,{"c":null}],"d":true})");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value.find("a")->text, "x/y\"z\\\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(r.value.find("b")->items.size(), 2u);
    EXPECT_TRUE(r.value.find("d")->boolean);
    JsonValue o = JsonValue::Object();
    o.add("k", JsonValue::String("1//2\"\x01"));
    EXPECT_EQ(SerializeJson(o), R"({"k":"1\/\/2\"\u0001"})");
}

TEST(Json, MalformedTextsAreRefusedWithoutCrashing) {
    // 100000 opening brackets must be refused without running out of stack on the nesting.
    const std::string deep(100000, '[');
    // A text is refused when its top level is not an object, on a trailing comma or trailing text,
    // a bare control byte inside a string, a lone high surrogate, an unknown escape, an
    // overflowing number, an unterminated string, single quotes, or a leading FF FE byte pair.
    const char* bad[] = {"[]", "\"x\"", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\":1}x", "{\"a\":tru}",
                         "{\"a\":\"\x01\"}", "{\"a\":\"\\ud800\"}", "{\"a\":\"\\q\"}", "{\"a\":1e999}",
                         "{\"a\":\"open", "{'a':1}", "\xff\xfe{"};
    for (const char* t : bad) EXPECT_FALSE(ParseJson(t).ok) << t;
    EXPECT_FALSE(ParseJson("{\"a\":" + deep).ok);
    // A text of whitespace alone is accepted, as the readers further on accept an empty or blank
    // file.
    EXPECT_TRUE(ParseJson(" \r\n\t").ok);
    // A leading UTF-8 byte order mark is skipped before the object.
    EXPECT_TRUE(ParseJson("\xEF\xBB\xBF{}").ok);
}

// A reader that goes member by member gets a value it cannot hold marked,
// with the rest of the text read as usual.
TEST(Json, DamagedValuesAreMarkedWhenAsked) {
    const std::string text = R"({"a":"x\ud800\u0041","b":"\udc00","c":"\ud83d\ude00","d":1e999,"\ud800":1})";
    // The second argument makes the parser mark a value it cannot hold instead of refusing the
    // whole text.
    const JsonParseResult r = ParseJson(text, true);
    ASSERT_TRUE(r.ok) << r.error;
    using D = JsonValue::Damage;
    EXPECT_EQ(r.value.find("a")->damage, D::LoneSurrogate);
    EXPECT_EQ(r.value.find("a")->text, "x\uFFFDA");
    EXPECT_EQ(r.value.find("b")->damage, D::LoneSurrogate);
    EXPECT_EQ(r.value.find("c")->damage, D::None);
    EXPECT_EQ(r.value.find("d")->damage, D::BeyondRange);
    // A lone surrogate in a member name is also replaced, but the name carries no damage mark: the
    // value 1 is undamaged.
    EXPECT_EQ(r.value.find("\uFFFD")->damage, D::None);
    // Without the flag the same text is refused as a whole.
    EXPECT_FALSE(ParseJson(text).ok);
    // An escape cut short is a syntax error, and it is refused even with the flag.
    EXPECT_FALSE(ParseJson(R"({"a":"\ud800\u00"})", true).ok);
}

// ------------------------------------------------------------ Settings.txt

TEST_F(Saved, SettingsWriterOrderAndForm) {
    std::string text = SS::SettingsText(core);
    // All 23 names, in the order the writer writes them.
    std::vector<std::string> want = {"ALGM", "BCLK", "N.XX", "CLXM", "BEFX", "FAST", "HIGH", "ONKEY",
                                     "PRGIN", "SPEAK", "TRACE", "DSEP", "DATE", "FIXM", "VCLK", "BRGH",
                                     "VEFX", "DECS", "NDIG", "WScale", "WTape", "WStkFin", "KEQU"};
    EXPECT_EQ(Names(text), want);
    // No space or newline appears anywhere, so the output is compact.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    EXPECT_NE(text.find("\"ALGM\":false,\"BCLK\":true,"), std::string::npos);
    EXPECT_NE(text.find("\"DSEP\":\".\",\"DATE\":\"M.DY\",\"FIXM\":\"FIX\",\"VCLK\":100,"), std::string::npos);
    EXPECT_NE(text.find("\"WScale\":0.3,"), std::string::npos);
    // The keyboard table is written as key=value items joined by "//", and every '/' is escaped in
    // the JSON text.
    EXPECT_NE(text.find("\"KEQU\":\"8=29\\/\\/9=28\\/\\/13=30\\/\\/37=22"), std::string::npos);
    EXPECT_EQ(text.back(), '}');
}

TEST_F(Saved, SettingsRoundTrip) {
    s.bALG = s.bSpeak = s.bTrace = true;
    s.bClickSnd = false;
    s.decSep = ",";
    s.fDate = "Y.MD";
    s.fixMode = "SCI";
    s.iClickVol = 7;
    s.iDspBrth = 3;
    s.iEffVol = 0;
    s.nDecs = 5;
    s.nDigits = 13;
    // 0.3 + 0.05 + 0.05 is not exactly 0.4 as a double, so the round trip must keep the exact bits
    // and not a rounded spelling.
    core.Globals.scrScale = 0.3 + 0.05 + 0.05;
    core.Globals.bWinTape = true;
    s.keyAsciiEquiv = {{97, 5}, {200, 38}};
    std::string text = SS::SettingsText(core);

    // A separate fresh Core is used, so the values it ends up with can only have come from the
    // text.
    FreshCore fresh;
    Core& other = fresh.core;
    ASSERT_TRUE(SS::ApplySettingsText(other, text).ok);
    EXPECT_EQ(SS::SettingsText(other), text);
    // The thousands separator is not written; it is set from the decimal separator, "." when that
    // is ",".
    EXPECT_EQ(other.Settings.thSep, ".");
    EXPECT_EQ(other.Globals.scrScale, 0.3 + 0.05 + 0.05);
    // bWinMem, a window flag that was never set, stays false after the apply.
    EXPECT_FALSE(other.Globals.bWinMem);
}

TEST_F(Saved, SettingsReaderChecks) {
    struct Case { const char* text; void (*check)(const Settings_Vars&); };
    const Case cases[] = {
        {R"({"NDIG":16,"VCLK":0,"VEFX":100,"BRGH":4.0})", [](const Settings_Vars& v) {
             EXPECT_EQ(v.nDigits, 16); EXPECT_EQ(v.iClickVol, 0); EXPECT_EQ(v.iEffVol, 100); EXPECT_EQ(v.iDspBrth, 4); }},
        {R"({"DSEP":","})", [](const Settings_Vars& v) { EXPECT_EQ(v.thSep, "."); }},
        {R"({"FIXM":"ENG","DATE":"Y.MD"})", [](const Settings_Vars& v) { EXPECT_EQ(v.fDate, "Y.MD"); EXPECT_EQ(v.fixMode, "ENG"); }},
        {R"({"KEQU":"97=5"})", [](const Settings_Vars& v) { EXPECT_EQ(v.keyAsciiEquiv, (std::map<int, int>{{97, 5}})); }},
        {R"({"KEQU":""})", [](const Settings_Vars& v) { EXPECT_TRUE(v.keyAsciiEquiv.empty()); }},
        {R"({"KEQU":"97=5\/\/97=6\/\/-2147483648=0\/\/2147483647=38"})", [](const Settings_Vars& v) {
             // The later 97=6 replaces 97=5, and the ends of the int range are accepted as keys.
             EXPECT_EQ(v.keyAsciiEquiv, (std::map<int, int>{{97, 6}, {INT_MIN, 0}, {INT_MAX, 38}})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is applied to fresh defaults, so a value left by the case before cannot pass
        // its check.
        s.InitSettings();
        EXPECT_TRUE(SS::ApplySettingsText(core, c.text).ok);
        c.check(s);
    }
}

TEST_F(Saved, UnreadableSettingsTextChangesNothingButStillChecks) {
    // A truncated text, a non-JSON text, an array and a malformed number are each refused as a
    // whole, so none of their members is applied.
    for (const char* text : {"{\"ALGM\":true,\"DECS\":5", "not json", "[1]", R"({"ALGM":true,"DECS":1e4x0})"}) {
        SCOPED_TRACE(text);
        s.InitSettings();
        s.thSep = "x";
        SS::ReadResult r = SS::ApplySettingsText(core, text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.parsed);
        EXPECT_FALSE(r.error.empty());
        EXPECT_FALSE(s.bALG);
        EXPECT_EQ(s.nDecs, 2);
        // Even a refused text puts thSep back to "," from the decimal separator, which is the
        // "still checks" in the test's name.
        EXPECT_EQ(s.thSep, ",");
    }
    s.thSep = "x";
    // An empty text applies nothing but is ok, and it also puts thSep back to ",".
    EXPECT_TRUE(SS::ApplySettingsText(core, "").ok);
    EXPECT_EQ(s.thSep, ",");
}

// One member of the wrong kind or out of range is skipped and named; the
// others apply.
TEST_F(Saved, SettingsMembersAreReadOneByOne) {
    struct Case { std::string text; const char* named; void (*check)(const Settings_Vars&); };
    const Case cases[] = {
        {R"({"ALGM":true,"DECS":"5","NDIG":12})", "DECS", [](const Settings_Vars& v) {
             EXPECT_TRUE(v.bALG); EXPECT_EQ(v.nDecs, 2); EXPECT_EQ(v.nDigits, 12); }},
        {R"({"ALGM":1,"DECS":5})", "ALGM", [](const Settings_Vars& v) { EXPECT_FALSE(v.bALG); EXPECT_EQ(v.nDecs, 5); }},
        {R"({"WScale":null,"DECS":5})", "WScale", [](const Settings_Vars& v) { EXPECT_EQ(v.nDecs, 5); }},
        {R"({"KEQU":7,"DECS":5})", "KEQU", [](const Settings_Vars& v) {
             // 39 is the size of the default keyboard table, so a refused KEQU leaves the whole
             // default in place.
             EXPECT_EQ(v.keyAsciiEquiv.size(), 39u); EXPECT_EQ(v.nDecs, 5); }},
        {R"({"DECS":12,"NDIG":11})", "DECS", [](const Settings_Vars& v) { EXPECT_EQ(v.nDecs, 2); EXPECT_EQ(v.nDigits, 11); }},
        {R"({"NDIG":20,"DECS":4})", "NDIG", [](const Settings_Vars& v) { EXPECT_EQ(v.nDigits, 10); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"VCLK":-5,"VEFX":30})", "VCLK", [](const Settings_Vars& v) { EXPECT_EQ(v.iClickVol, 100); EXPECT_EQ(v.iEffVol, 30); }},
        {R"({"VEFX":1e300})", "VEFX", [](const Settings_Vars& v) { EXPECT_EQ(v.iEffVol, 50); }},
        // A number beyond the double's range costs its member only.
        {R"({"NDIG":12,"VEFX":1e999,"DECS":4})", "VEFX", [](const Settings_Vars& v) {
             EXPECT_EQ(v.nDigits, 12); EXPECT_EQ(v.iEffVol, 50); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"KEQU":"97=5","WScale":-1e400,"BRGH":3})", "WScale", [](const Settings_Vars& v) {
             EXPECT_EQ(v.keyAsciiEquiv.size(), 1u); EXPECT_EQ(v.iDspBrth, 3); }},
        {R"({"WScale":0.5e400,"BRGH":3})", "WScale", [](const Settings_Vars& v) { EXPECT_EQ(v.iDspBrth, 3); }},
        {R"({"WScale":1)" + std::string(309, '0') + R"(,"BRGH":3})", "WScale", [](const Settings_Vars& v) {
             EXPECT_EQ(v.iDspBrth, 3); }},
        {R"({"WScale":-1)" + std::string(400, '0') + R"(,"BRGH":3})", "WScale", [](const Settings_Vars& v) {
             EXPECT_EQ(v.iDspBrth, 3); }},
        // No value is changed to fit: a fraction is no whole number.
        {R"({"VCLK":2.5,"VEFX":30})", "VCLK", [](const Settings_Vars& v) { EXPECT_EQ(v.iClickVol, 100); EXPECT_EQ(v.iEffVol, 30); }},
        {R"({"BRGH":4.9})", "BRGH", [](const Settings_Vars& v) { EXPECT_EQ(v.iDspBrth, 9); }},
        {R"({"DECS":-0.5})", "DECS", [](const Settings_Vars& v) { EXPECT_EQ(v.nDecs, 2); }},
        // A name is read only as the writer spells it.
        {R"({"ALGM":true,"Unknown":[1,2]})", "Unknown", [](const Settings_Vars& v) {
             EXPECT_TRUE(v.bALG); EXPECT_EQ(v.keyAsciiEquiv.size(), 39u); }},
        {R"({"algm":true,"DECS":4})", "algm", [](const Settings_Vars& v) { EXPECT_FALSE(v.bALG); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"NDIG ":12,"DECS":4})", "NDIG ", [](const Settings_Vars& v) { EXPECT_EQ(v.nDigits, 10); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"DSEP":"\ud800","DECS":4})", "DSEP", [](const Settings_Vars& v) {
             EXPECT_EQ(v.decSep, "."); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"KEQU":"97=5\/\/\udc00","DECS":4})", "KEQU", [](const Settings_Vars& v) {
             EXPECT_EQ(v.keyAsciiEquiv.size(), 39u); EXPECT_EQ(v.nDecs, 4); }},
        {R"({"DECS":5,"NDIG":[1,{"a":2}]})", "NDIG", [](const Settings_Vars& v) { EXPECT_EQ(v.nDecs, 5); }},
        // A window size below the smallest.
        {R"({"WScale":-0.5,"DECS":5})", "WScale", [](const Settings_Vars& v) { EXPECT_EQ(v.nDecs, 5); }},
        {R"({"WScale":0.2499})", "WScale", [](const Settings_Vars&) {}},
        {R"({"BRGH":10})", "BRGH", [](const Settings_Vars& v) { EXPECT_EQ(v.iDspBrth, 9); }},
        {R"({"DSEP":";"})", "DSEP", [](const Settings_Vars& v) { EXPECT_EQ(v.decSep, "."); EXPECT_EQ(v.thSep, ","); }},
        {R"({"DATE":"X","FIXM":"ENG"})", "DATE", [](const Settings_Vars& v) {
             EXPECT_EQ(v.fDate, "M.DY"); EXPECT_EQ(v.fixMode, "ENG"); }},
        {R"({"FIXM":"eng"})", "FIXM", [](const Settings_Vars& v) { EXPECT_EQ(v.fixMode, "FIX"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        s.InitSettings();
        // scrScale is reset to 0.3 before each case, so the check further on shows that no refused
        // WScale changed it.
        core.Globals.scrScale = 0.3;
        SS::ReadResult r = SS::ApplySettingsText(core, c.text);
        // Exactly one member is skipped in every case, and ok is false even though the rest of the
        // text was parsed and applied.
        EXPECT_EQ(r.skipped, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.parsed);
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
        EXPECT_EQ(core.Globals.scrScale, 0.3);
        c.check(s);
    }
}

// A window size above full size, as earlier releases saved after Maximum
// Size on a large screen, is read as full size without a word; the smallest
// size is read as it is.
TEST_F(Saved, AWindowSizeAboveFullSizeIsReadAsFullSize) {
    struct Case { const char* text; double scale; };
    const Case cases[] = {
        {R"({"WScale":3,"DECS":5})", 1.0}, {R"({"WScale":5.0})", 1.0}, {R"({"WScale":1.0000001})", 1.0},
        {R"({"WScale":1e300})", 1.0},      {R"({"WScale":1})", 1.0},   {R"({"WScale":0.25})", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        s.InitSettings();
        core.Globals.scrScale = 0.3;
        const SS::ReadResult r = SS::ApplySettingsText(core, c.text);
        // Reading as full size is not a skip: ok stays true and nothing is counted.
        EXPECT_TRUE(r.ok) << r.Report();
        EXPECT_EQ(r.skipped, 0);
        EXPECT_EQ(core.Globals.scrScale, c.scale);
    }
    // Of a name given twice, the report gives the size the window opens at.
    EXPECT_EQ(SS::ApplySettingsText(core, R"({"WScale":0.1,"WScale":7})").Report(),
              "WScale, Window Size holds 0.1, out of range: it must be a number from 0.25 to 1 (a larger one opens at "
              "full size).\nWScale, Window Size is given twice: the last is read. It is 1.");
    EXPECT_EQ(core.Globals.scrScale, 1.0);
}

// A setting skipped is named as the settings dialog names it, with what it
// must hold and what it is now as the dialog shows them, the file's values
// in brackets where they differ; a misspelt name says which setting it left
// out. Few are named, however many there are.
TEST_F(Saved, SkippedSettingsAreNamedInTheDialogsWords) {
    std::string text = SS::SettingsText(core);
    // Renaming DECS to DECZ in the written text makes one unknown name and leaves DECS missing
    // from the file.
    text.replace(text.find("\"DECS\""), 6, "\"DECZ\"");
    // The 8 characters replaced are "BRGH":9, the default brightness, which becomes the
    // out-of-range 42.
    text.replace(text.find("\"BRGH\":9"), 8, "\"BRGH\":42");
    SS::ReadResult r = SS::ApplySettingsText(core, text);
    // The report gives out-of-range values first, then unknown names, then the settings left out
    // of the file.
    EXPECT_EQ(r.Report(),
              "BRGH, Display Brightness holds 42, out of range: it must be a whole number from 1 to 9, or 0 for the "
              "dimmest display (as dim as when the calculator is off), which only f \u2212 sets. It stays 9, its "
              "default.\n"
              "The member \"DECZ\" is unknown.\n"
              "Not in the file, so each stays as it was: DECS, Number of Decimals at 2, its default.");

    struct Case { const char* text, *said; };
    const Case cases[] = {
        {R"({"DATE":"D\/M\/Y"})", R"(DATE, Dates Format holds "D/M/Y", out of range: it must be "M.DY", "D.MY" or )"
                                  R"("Y.MD". It stays "M.DY", its default.)"},
        {R"({"DSEP":";"})", R"(DSEP, Decimal Separator holds ";", out of range: it must be "Dot" (".") or "Comma" )"
                            R"((","). It stays "Dot" ("."), its default.)"},
        // The dialog shows a volume in tens.
        {R"({"VCLK":2.5})", "VCLK, Click Volume holds 0.25 (2.5), not a whole number: it must be from 0 to 10 (a "
                            "whole number from 0 to 100 in the file). It stays 10 (100), its default."},
        {R"({"VCLK":150})", "VCLK, Click Volume holds 15 (150), out of range: it must be from 0 to 10 (a whole "
                            "number from 0 to 100 in the file). It stays 10 (100), its default."},
        {R"({"VEFX":-1})", "VEFX, Effects Volume holds -0.1 (-1), out of range: it must be from 0 to 10 (a whole "
                           "number from 0 to 100 in the file). It stays 5 (50), its default."},
        {R"({"DECS":12})", "DECS, Number of Decimals holds 12, out of range: it must be a whole number from 0 to 9. "
                           "It stays 2, its default."},
        {R"({"NDIG":9})", "NDIG, Number of Digits holds 9, out of range: it must be a whole number from 10 to 16. "
                          "It stays 10, its default."},
        {R"({"CLXM":1})", R"(CLXM, CLX Key Function is not a flag: it must be "Delete Digit" (true) or "Clear )"
                          R"(Display" (false). It stays "Clear Display" (false), its default.)"},
        {R"({"BCLK":"on"})", R"(BCLK, Click Sound is not a flag: it must be "ON" (true) or "OFF" (false). It stays )"
                             R"("ON" (true), its default.)"},
        {R"({"FAST":0})", R"(FAST, Program Execution is not a flag: it must be "Fast" (true) or "Normal" (false). )"
                          R"(It stays "Normal" (false), its default.)"},
        // Settings the dialog does not show are named after what shows them.
        {R"({"ALGM":1})", R"(ALGM, ALG Mode is not a flag: it must be "ALG" (true) or "RPN" (false). It stays "RPN" )"
                          R"((false), its default.)"},
        {R"({"N.XX":1})", "N.XX, Fractional Periods is not a flag: it must be true or false. It stays false, its "
                          "default."},
        {R"({"WTape":1})", "WTape, Paper Tape Panel is not a flag: it must be true or false. It stays false, its "
                           "default."},
        {R"({"WStkFin":1})", "WStkFin, Memory Content Panel is not a flag: it must be true or false. It stays false, "
                             "its default."},
        {R"({"WScale":"big"})", "WScale, Window Size is not a number: it must be a number from 0.25 to 1 (a larger "
                                "one opens at full size). It stays 0.3, its default."},
        {R"({"WScale":-0.5})", "WScale, Window Size holds -0.5, out of range: it must be a number from 0.25 to 1 (a "
                               "larger one opens at full size). It stays 0.3, its default."},
        {R"({"KEQU":7})", "KEQU, Keyboard Shortcuts is not a text: it must be a text of key bindings. It stays as it was."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        s.InitSettings();
        core.Globals.scrScale = 0.3;
        // Each report is a single sentence that ends with the value the setting keeps.
        EXPECT_EQ(SS::ApplySettingsText(core, c.text).Report(), c.said);
    }

    // What the dialog shows of a value not its own, and of a brightness it has no item for.
    s.InitSettings();
    // A click volume of 55 is not a default, so the report gives the value without "its default".
    s.iClickVol = 55;
    // A brightness of 0 has no item in the dialog; the report gives the number as it is.
    s.iDspBrth = 0;
    EXPECT_EQ(SS::ApplySettingsText(core, R"({"VCLK":true,"BRGH":"x"})").Report(),
              "VCLK, Click Volume is not a number: it must be from 0 to 10 (a whole number from 0 to 100 in the "
              "file). It stays 5 (55).\n"
              "BRGH, Display Brightness is not a number: it must be a whole number from 1 to 9, or 0 for the dimmest "
              "display (as dim as when the calculator is off), which only f \u2212 sets. It stays 0.");

    // Every name in other letters: a few named, the rest counted.
    s.InitSettings();
    std::string lower = SS::SettingsText(core);
    // Lower-casing the whole text turns all 23 names into unknown ones. The report names 5 and
    // counts 18 more, and of the 23 settings missing from the file it names 3 and counts 20 more.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string report = SS::ApplySettingsText(core, lower).Report();
    EXPECT_NE(report.find("\u2026 and 18 more.\nNot in the file, so each stays as it was: ALGM, ALG Mode at \"RPN\" (false), "
                          "its default; BCLK, Click Sound at \"ON\" (true), its default; N.XX, Fractional Periods at "
                          "false, its default \u2026 and 20 more."),
              std::string::npos)
        << report;
}

// A key-equivalent item that binds no key as it is written is left out and
// named; the other items apply.
TEST_F(Saved, KeyItemsThatBindNoKeyAreNamed) {
    // Each item binds no key. The forms are out-of-range or negative numbers, numbers beyond the
    // double's range or with a fraction, two '=' signs, text that is not a number, a missing side,
    // a leading space, a plus sign, nan and inf.
    const std::string items[] = {"66=999", "67=-1", "1e400=3", "1" + std::string(309, '0') + "=3", "68=2.7",
                                 "69.5=2", "70=5=9", "x=3", "71", "=4", "72=", " 73=1", "74=+1", "nan=2", "inf=2"};
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        s.InitSettings();
        // The bad item stands between 97=5 and 98=6, which both still apply.
        const SS::ReadResult r = SS::ApplySettingsText(core, R"({"KEQU":"97=5\/\/)" + item + R"(\/\/98=6"})");
        EXPECT_EQ(r.skipped, 1);
        EXPECT_TRUE(r.parsed);
        EXPECT_NE(r.error.find("KEQU, Keyboard Shortcuts"), std::string::npos) << r.error;
        // Only the first 10 characters are looked for, so the item with 309 zeros matches by its
        // start.
        EXPECT_NE(r.error.find(item.substr(0, 10)), std::string::npos) << r.error;
        EXPECT_EQ(s.keyAsciiEquiv, (std::map<int, int>{{97, 5}, {98, 6}}));
    }
    // An empty item holds nothing: the text of an empty table among them.
    for (const char* text : {R"({"KEQU":""})", R"({"KEQU":"97=5\/\/\/\/98=6\/\/"})"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SS::ApplySettingsText(core, text).ok);
    }
}

// ------------------------------------------------------------ Memory.txt

TEST_F(Saved, MemoryWriterOrderAndForm) {
    calc.Stk = {1, 2, 3, 4, 5};
    calc.Fin.PV = -100.5;
    calc.Fin.Group = 12;
    calc.StoReg[7] = 0.1 + 0.2;
    calc.Nj[7] = 4;
    calc.PrgLst[7] = "44|10|11";
    std::string text = SS::MemoryText(core);
    std::vector<std::string> names = Names(text);
    // 14 fixed members plus 100 registers and 100 repeat counts make 214; only the two program
    // lines that are not empty add 2 more.
    ASSERT_EQ(names.size(), 214u + 2);
    std::vector<std::string> head(names.begin(), names.begin() + 16);
    EXPECT_EQ(head, (std::vector<std::string>{"TYPE", "Stk-LX", "Stk-X", "Stk-Y", "Stk-Z", "Stk-T", "Fin-N", "Fin-I",
                                               "Fin-PV", "Fin-PMT", "Fin-FV", "Fin-BEG", "Fin-ODD", "Fin-GRP",
                                               "REG-00", "Nj-00"}));
    // Nj-99 is at index 213: 14 fixed members plus 200 register and count members, less one.
    EXPECT_EQ(names[213], "Nj-99");
    // PRG-000 holds "42|16" after InitMemory, so it is always written unless it is cleared.
    EXPECT_EQ(names[214], "PRG-000");
    EXPECT_EQ(names[215], "PRG-007");
    // Whole numbers are written with ".0" and members follow each other with no space.
    EXPECT_EQ(text.substr(0, 45), R"({"TYPE":"MEMORY","Stk-LX":1.0,"Stk-X":2.0,"St)");
    EXPECT_NE(text.find(R"("Fin-PV":-100.5,)"), std::string::npos);
    EXPECT_NE(text.find(R"("Fin-BEG":false,"Fin-ODD":false,"Fin-GRP":12,)"), std::string::npos);
    EXPECT_NE(text.find(R"("REG-07":0.30000000000000004,"Nj-07":4,)"), std::string::npos);
    EXPECT_NE(text.find(R"("PRG-000":"42|16","PRG-007":"44|10|11"})"), std::string::npos);
}

TEST_F(Saved, MemoryRoundTrip) {
    for (int k = 0; k < 5; ++k) calc.Stk[k] = (k + 1) / 7.0;
    calc.Fin.N = 360;
    calc.Fin.xI = 0.5 / 12;
    calc.Fin.FV = -1e20;
    calc.Fin.Begin = calc.Fin.Odd = true;
    calc.Fin.Group = 3;
    for (int n = 0; n < 100; ++n) {
        calc.StoReg[n] = n * 1.1e-7 - 3;
        // n % 99 gives repeat counts from 1 to 99, so every one lies inside the allowed 0 to 99.
        calc.Nj[n] = 1 + n % 99;
    }
    calc.PrgLst[0] = "42|26";
    calc.PrgLst[999] = "43|33|000";
    std::string text = SS::MemoryText(core);

    FreshCore fresh;
    Core& other = fresh.core;
    ASSERT_TRUE(SS::ApplyMemoryText(other, text).ok);
    EXPECT_EQ(other.Calc.Stk, calc.Stk);
    EXPECT_EQ(other.Calc.StoReg, calc.StoReg);
    EXPECT_EQ(other.Calc.Nj, calc.Nj);
    EXPECT_EQ(other.Calc.PrgLst, calc.PrgLst);
    // The text written again from the applied values matches the first one character for
    // character.
    EXPECT_EQ(SS::MemoryText(other), text);
}

// Only names spelled as the writer spells them are read; any other, however
// alike, is named as unknown and changes nothing.
TEST_F(Saved, MemoryReaderNamesStrangers) {
    const char* text = R"({"TYPE":5,"Stk-W":1,"Fin-Q":2,"REG-100":3,"PRG-1000":"x","REG-x":4,"Other":[],
        "REG-5":8,"REG-06-extra":9,"PRG-1.5":"36","Nj-7":3,"REG-0.0":4,"REG-+1":5,"REG- 1":6,"REG-001":7,
        "Stk-X-Y":8,"stk-X":9,"REG-07":8e-300,"REG-7":1.5,"Nj-07":0,"Stk-X":1e-400,"Fin-BEG":true})";
    calc.Stk[1] = 5;
    SS::ReadResult r = SS::ApplyMemoryText(core, text);
    // The 17 skipped members are all the names not spelled exactly as the writer spells them. TYPE
    // is neither read nor counted, and REG-07, Nj-07, Stk-X and Fin-BEG are applied.
    EXPECT_EQ(r.skipped, 17);
    const std::string report = r.Report();
    EXPECT_NE(report.find(R"(The member "Stk-W" is unknown.)"), std::string::npos) << report;
    EXPECT_EQ(report.find("TYPE"), std::string::npos) << report;  // written by the writer, never read
    EXPECT_EQ(calc.StoReg[7], 8e-300);
    EXPECT_EQ(calc.Nj[7], 0);  // a count of 0 is the Nj key's own
    for (int k : {0, 1, 5, 6}) EXPECT_EQ(calc.StoReg[k], 0) << k;
    EXPECT_EQ(calc.PrgLst[1], "");
    EXPECT_EQ(calc.PrgLst[0], "42|16");
    // Stk-X of 1e-400 underflows to zero and is accepted, replacing the 5 set before the read.
    EXPECT_EQ(calc.Stk[1], 0);  // too small for a double is zero
    EXPECT_TRUE(calc.Fin.Begin);

    // REG-7 after REG-07 is only an unknown name; the error is that one sentence, and the register
    // keeps the value of REG-07.
    const SS::ReadResult alike = SS::ApplyMemoryText(core, R"({"REG-07":8e-300,"REG-7":1.5})");
    EXPECT_EQ(alike.error, R"(The member "REG-7" is unknown.)");
    EXPECT_EQ(calc.StoReg[7], 8e-300);
}

TEST_F(Saved, MemoryMembersAreReadOneByOne) {
    struct Case { std::string text; const char* named; };
    const Case cases[] = {
        {R"({"REG-01":5,"REG-02":"6"})", "REG-02"},
        {R"({"REG-01":5,"PRG-003":36})", "PRG-003"},
        {R"({"REG-01":5,"Fin-BEG":1})", "Fin-BEG"},
        // A hand-edited number beyond the double's range costs its member only.
        {R"({"Stk-X":1e999,"REG-01":5})", "Stk-X"},
        {R"({"REG-01":5,"Nj-04":-1E+400})", "Nj-04"},
        {R"({"Stk-X":0.1e400,"REG-01":5})", "Stk-X"},
        {R"({"Stk-X":-0.5e400,"REG-01":5})", "Stk-X"},
        {R"({"Stk-X":1)" + std::string(320, '0') + R"(e-10,"REG-01":5})", "Stk-X"},
        {R"({"Stk-X":1)" + std::string(309, '0') + R"(,"REG-01":5})", "Stk-X"},
        {R"({"REG-01":5,"Stk-X":-1)" + std::string(309, '0') + "}", "Stk-X"},
        {R"({"REG-01":5,"Nj-04":1)" + std::string(309, '0') + "}", "Nj-04"},
        // No value is changed to fit: a count out of 0..99, a fraction, a
        // group beyond the integers.
        {R"({"REG-01":5,"Nj-04":500})", "Nj-04"},
        {R"({"REG-01":5,"Nj-04":-7})", "Nj-04"},
        {R"({"REG-01":5,"Nj-04":4294967296})", "Nj-04"},
        {R"({"REG-01":5,"Nj-04":12.25})", "Nj-04"},
        {R"({"REG-01":5,"Fin-GRP":1E300})", "Fin-GRP"},
        {R"({"REG-01":5,"Fin-GRP":-3000000000})", "Fin-GRP"},
        {R"({"REG-01":5,"Fin-GRP":2.5})", "Fin-GRP"},
        // A name only like a register's is no register's.
        {R"({"REG-01":5,"REG-1":8})", "REG-1"},
        {R"({"REG-01":5,"REG-01-x":8})", "REG-01-x"},
        {R"({"REG-01":5,"Nj-4":8})", "Nj-4"},
        {R"({"REG-01":5,"Nj-004":8})", "Nj-004"},
        {R"({"REG-01":5,"PRG-3":"36"})", "PRG-3"},
        {R"({"REG-01":5,"Stk-X-":8})", "Stk-X-"},
        // Half a surrogate pair costs its member only.
        {R"({"REG-01":5,"PRG-005":"\ud800"})", "PRG-005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // Stk[1] is set to 3 before each case; Stk-X is Stk[1], so a refused Stk-X must leave that
        // 3 in place.
        calc.StoReg[1] = 0;
        calc.Stk[1] = 3;
        const SS::ReadResult r = SS::ApplyMemoryText(core, c.text);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.parsed);
        EXPECT_TRUE(Named(r.Report(), c.named)) << r.Report();
        EXPECT_EQ(calc.StoReg[1], 5);
        EXPECT_EQ(calc.Stk[1], 3);
        // Nj[4] stays at its default count of 1, which is never changed to fit.
        EXPECT_EQ(calc.Nj[4], 1);
    }
    // After all the cases, none of the refused program lines, BEGIN flag or group has taken
    // effect; the group's default is 1.
    EXPECT_EQ(calc.PrgLst[3], "");
    EXPECT_EQ(calc.PrgLst[5], "");
    EXPECT_FALSE(calc.Fin.Begin);
    EXPECT_EQ(calc.Fin.Group, 1);
    // The last text is a C string and ends at its first NUL, so only the bytes FF FE and "{" are
    // passed; like the other two it fails to parse and REG-01 is not applied.
    for (const char* text : {R"({"REG-01":5,"Stk-X":1e4x0})", R"({"REG-01":5,)", "\xFF\xFE{\0}\0"}) {
        SCOPED_TRACE(text);
        calc.StoReg[1] = 0;
        const SS::ReadResult r = SS::ApplyMemoryText(core, text);
        EXPECT_FALSE(r.parsed);
        EXPECT_EQ(calc.StoReg[1], 0);
    }
    // A blank text is ok and leaves the default first program line as it was.
    EXPECT_TRUE(SS::ApplyMemoryText(core, "  ").ok);
    EXPECT_EQ(calc.PrgLst[0], "42|16");
}

// A member skipped is named with the register as the calculator and its
// memory panel call it, what it must hold and what it holds now.
TEST_F(Saved, SkippedMemoryMembersAreNamedInTheCalculatorsWords) {
    // These non-default values show that "It stays" reports the present value and not a default.
    calc.StoReg[15] = 2.5;
    calc.Stk[0] = -7;
    calc.PrgLst[5] = "36";
    struct Case { const char* text, *said; };
    const Case cases[] = {
        {R"({"Nj-01":150})", "Nj-01, Repeat Count of Cash Flow 1 holds 150, out of range: it must be a whole number "
                             "from 0 to 99. It stays 1."},
        {R"({"REG-05":"6"})", "REG-05, R5 is not a number: it must be a number. It stays 0."},
        {R"({"REG-15":true})", "REG-15, R.5 is not a number: it must be a number. It stays 2.5."},
        {R"({"REG-42":1e999})", "REG-42, register 42 is beyond the range of numbers: it must be a number. It stays 0."},
        {R"({"Stk-X":"1"})", "Stk-X, X is not a number: it must be a number. It stays 0."},
        {R"({"Stk-LX":null})", "Stk-LX, Lst is not a number: it must be a number. It stays -7."},
        {R"({"Fin-N":false})", "Fin-N, n is not a number: it must be a number. It stays 0."},
        {R"({"Fin-PMT":[]})", "Fin-PMT, PMT is not a number: it must be a number. It stays 0."},
        {R"({"Fin-BEG":0})", R"(Fin-BEG, BEGIN Mode is not a flag: it must be "BEGIN" (true) or "END" (false). It )"
                             R"(stays "END" (false).)"},
        {R"({"Fin-GRP":2.5})", "Fin-GRP, Amortization Group holds 2.5, not a whole number: it must be a whole number "
                               "from 1 to 99. It stays 1."},
        // A group f AMORT refuses is no group.
        {R"({"Fin-GRP":0})", "Fin-GRP, Amortization Group holds 0, out of range: it must be a whole number from 1 to "
                             "99. It stays 1."},
        {R"({"Fin-GRP":100})", "Fin-GRP, Amortization Group holds 100, out of range: it must be a whole number from 1 "
                               "to 99. It stays 1."},
        {R"({"PRG-005":7})", R"(PRG-005, Program Line 005 is not a text: it must be a text. It stays "36".)"},
        {R"({"PRG-006":7})", "PRG-006, Program Line 006 is not a text: it must be a text. It stays empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A single skipped member gives a single sentence with no line break.
        EXPECT_EQ(SS::ApplyMemoryText(core, c.text).Report(), c.said);
    }
}

// A name given more than once: the last member that fits holds, each one
// skipped is named, and the report says which of them holds.
TEST_F(Saved, ANameGivenMoreThanOnceIsNamedWithWhatHolds) {
    // decs is the value nDecs must hold after the apply.
    struct Case { const char* text, *said; int decs; };
    const Case cases[] = {
        {R"({"DECS":4,"DECS":5})", "DECS, Number of Decimals is given twice: the last is read. It is 5.", 5},
        {R"({"DECS":4,"DECS":"x"})", "DECS, Number of Decimals is not a number: it must be a whole number from 0 to 9.\n"
                                     "DECS, Number of Decimals is given twice: the last that fits is read. It is 4.", 4},
        {R"({"DECS":2,"DECS":12,"DECS":-1})",
         "DECS, Number of Decimals holds 12, out of range: it must be a whole number from 0 to 9.\n"
         "DECS, Number of Decimals holds -1, out of range: it must be a whole number from 0 to 9.\n"
         "DECS, Number of Decimals is given 3 times: the last that fits is read. It is 2, its default.", 2},
        {R"({"DECS":"x","DECS":12})", "DECS, Number of Decimals is not a number: it must be a whole number from 0 to 9.\n"
                                      "DECS, Number of Decimals holds 12, out of range: it must be a whole number from 0 "
                                      "to 9.\n"
                                      "DECS, Number of Decimals is given twice, and none of them fits. It stays 2, its "
                                      "default.", 2},
        {R"({"KEQU":7,"KEQU":"97=5","DECS":3})", "KEQU, Keyboard Shortcuts is not a text: it must be a text of key "
                                                 "bindings.\nKEQU, Keyboard Shortcuts is given twice: the last is read.", 3},
        {R"({"KEQU":7,"KEQU":null})", "KEQU, Keyboard Shortcuts is not a text: it must be a text of key bindings.\n"
                                      "KEQU, Keyboard Shortcuts is not a text: it must be a text of key bindings.\n"
                                      "KEQU, Keyboard Shortcuts is given twice, and none of them fits. It stays as it "
                                      "was.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        s.InitSettings();
        const SS::ReadResult r = SS::ApplySettingsText(core, c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.parsed);
        // Each refused member gets its own line, followed by one line for the repeated name that
        // says whether the last fitting value holds or none of them fits.
        EXPECT_EQ(r.Report(), c.said);
        EXPECT_EQ(s.nDecs, c.decs);
    }

    // "Memory.txt" alike, in the memory panel's words.
    calc.StoReg[5] = 8;
    // Three duplicated names apply and one, Stk-X, has no value that fits. That makes eight lines
    // for the report: five are named, and the last line counts the three about Stk-X.
    const SS::ReadResult r = SS::ApplyMemoryText(core, R"({"REG-05":3,"Nj-01":4,"REG-05":"x","Nj-01":7,"Fin-BEG":true,)"
                                                       R"("Fin-BEG":1,"Stk-X":[],"Stk-X":null})");
    EXPECT_EQ(r.Report(), "REG-05, R5 is not a number: it must be a number.\n"
                          "REG-05, R5 is given twice: the last that fits is read. It is 3.\n"
                          "Nj-01, Repeat Count of Cash Flow 1 is given twice: the last is read. It is 7.\n"
                          "Fin-BEG, BEGIN Mode is not a flag: it must be \"BEGIN\" (true) or \"END\" (false).\n"
                          "Fin-BEG, BEGIN Mode is given twice: the last that fits is read. It is \"BEGIN\" (true).\n"
                          "\u2026 and 3 more.");
    EXPECT_EQ(calc.StoReg[5], 3);
    EXPECT_EQ(calc.Nj[1], 7);
    EXPECT_TRUE(calc.Fin.Begin);
}

// A text that is no JSON object is said in a sentence, and nothing of it is read.
TEST_F(Saved, AnUnreadableTextIsSaidInASentence) {
    EXPECT_EQ(SS::ApplySettingsText(core, "not json").error,
              "It cannot be read as a JSON object: it does not begin with \"{\" (at character 1).");
    // Character 13 is the '}' that follows the trailing comma, counted from 1 at the opening
    // brace; REG-01 is not applied because the text fails to parse as a whole.
    EXPECT_EQ(SS::ApplyMemoryText(core, R"({"REG-01":5,})").error,
              "It cannot be read as a JSON object: a member name was expected (at character 13).");
    EXPECT_EQ(calc.StoReg[1], 0);
}

// The window size is written as the window opens: a size Maximum Size left
// beyond the range reads back without a word.
TEST_F(Saved, TheWindowSizeIsWrittenAsTheWindowOpens) {
    // The writer keeps the size within 0.25 to 1, so 1.6 is written as 1 and 0.1 as 0.25, while
    // 0.45 is written as it is.
    for (auto [scale, written] : {std::pair{1.6, 1.0}, std::pair{0.1, 0.25}, std::pair{0.45, 0.45}}) {
        SCOPED_TRACE(scale);
        core.Globals.scrScale = scale;
        const std::string text = SS::SettingsText(core);
        FreshCore fresh;
        EXPECT_TRUE(SS::ApplySettingsText(fresh.core, text).ok);
        EXPECT_EQ(fresh.core.Globals.scrScale, written);
    }
}

// Every number beyond the range is named, and none is saved changed.
TEST_F(Saved, NoNumberBeyondTheRangeIsReadAsAnother) {
    calc.Stk = {0, 1, 2, 3, 4};
    const SS::ReadResult r = SS::ApplyMemoryText(core, R"({"Stk-X":0.1e400,"Stk-Y":1e999,"Stk-Z":7})");
    EXPECT_EQ(r.skipped, 2);
    EXPECT_TRUE(Named(r.Report(), "Stk-X")) << r.Report();
    EXPECT_TRUE(Named(r.Report(), "Stk-Y")) << r.Report();
    // The stack order is LX, X, Y, Z, T, so only Z at index 3 takes the new 7, and X and Y keep 1
    // and 2.
    EXPECT_EQ(calc.Stk, (decltype(calc.Stk){0, 1, 2, 7, 4}));
}

TEST_F(Saved, AReportNamesAFewSkippedMembersAndCountsTheRest) {
    std::string text = "{";
    // Numbers are not padded, so REG-0 to REG-9 are unknown names, while REG-10 to REG-99 are real
    // names given the text "x" 1000 times each.
    for (int k = 0; k < 100000; ++k) text += "\"REG-" + std::to_string(k % 100) + "\":\"x\",";
    text += "\"Stk-X\":7}";
    const SS::ReadResult r = SS::ApplyMemoryText(core, text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(calc.Stk[1], 7);
    const std::string report = r.Report();
    // The report has one line for each named member, and the count of the rest follows on the line
    // after the last of them.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), SS::ReadResult::kNamed) << report;
    // REG-0 to REG-9 are unknown names; each of REG-10 to REG-99 is given
    // 1000 times, none of them fitting, and said so once.
    EXPECT_EQ(r.skipped, 100000 + 90);
    // The 100090 skips less the 5 named lines leave 100085.
    EXPECT_NE(report.find("\u2026 and 100085 more."), std::string::npos) << report;

    // A name of any length is cut short in the report.
    const SS::ReadResult wide = SS::ApplyMemoryText(core, "{\"Stk-X-" + std::string(5000, 'Q') + "\":true}");
    EXPECT_FALSE(wide.ok);
    EXPECT_LT(wide.Report().size(), 120u) << wide.Report();
}

// What the writer writes, at the edges of every value it can hold, reads
// back without a word and is written again the same.
TEST_F(Saved, WhatIsWrittenReadsBackWithoutAWord) {
    const double edges[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 5e-324, -0.0,
                            1e-300, 1e300 / 3, 1e15 + 0.5, -1e20};
    // k runs from 0 to 7, so Stk[k % 5] is written twice for the first three slots and keeps the
    // later value.
    for (std::size_t k = 0; k < std::size(edges); ++k) calc.StoReg[k] = calc.Stk[k % 5] = edges[k];
    calc.Nj[0] = 0;
    calc.Nj[1] = 99;
    calc.Fin.Group = 99;
    calc.Fin.PV = -std::numeric_limits<double>::max();
    // The program text holds a quote, a backslash, a slash, a newline and a non-ASCII character,
    // all of which the writer has to escape or encode.
    calc.PrgLst[998] = "a\"b\\c/\n\u00e9";
    s.iClickVol = 0;
    s.iEffVol = 100;
    s.iDspBrth = 0;
    s.nDecs = 9;
    s.nDigits = 16;
    s.decSep = ",";
    // 5e-324 is below the smallest window size, so the writer writes 0.25, which then reads back
    // without a word.
    core.Globals.scrScale = 5e-324;
    // The check runs with a table that holds the ends of the int range and with an empty table.
    for (const std::map<int, int>& keys : {std::map<int, int>{{INT_MIN, 0}, {INT_MAX, 38}, {0, 0}, {-1, 17}},
                                           std::map<int, int>{}}) {
        s.keyAsciiEquiv = keys;
        const std::string settings = SS::SettingsText(core), memory = SS::MemoryText(core);
        FreshCore fresh;
        const SS::ReadResult rs = SS::ApplySettingsText(fresh.core, settings), rm = SS::ApplyMemoryText(fresh.core, memory);
        EXPECT_TRUE(rs.ok) << rs.Report();
        EXPECT_TRUE(rm.ok) << rm.Report();
        EXPECT_EQ(SS::SettingsText(fresh.core), settings);
        EXPECT_EQ(SS::MemoryText(fresh.core), memory);
    }
}

// ------------------------------------------------------------ memory bounds

// A large valid "Memory.txt" reads in memory that does not grow with its
// number of members.
TEST_F(Saved, ALargeMemoryTextReadsInLittleMemory) {
#ifdef K7Q_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more than any limit allows";
#else
    // Two digits are needed, since only "REG-07" and not "REG-7" names a register.
    const auto padded = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    std::string text = "{";
    // 1.5 million members give each of the 100 registers 15000 values.
    for (int k = 0; k < 1500000; ++k) text += "\"REG-" + padded(k % 100) + "\":" + std::to_string(k) + ".5,";
    text += "\"Stk-X\":7}";
    // The limit is twice the text's size, so a read that kept every member would not fit; the
    // lambda's result comes back as rc.
    const int rc = k7q::testing::UnderMemoryLimit(text.size() * 2, [&] {
        const SS::ReadResult r = SS::ApplyMemoryText(core, text);
        // Every register is given 15000 times: the report says so, and the last holds.
        return r.parsed && r.skipped == 100 && calc.Stk[1] == 7 && calc.StoReg[99] == 1499999.5 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
#endif
}

// Memory that runs out while a file is read is that file's read error: the
// file counts as unreadable and changes nothing.
TEST_F(Saved, RunningOutOfMemoryIsAReadError) {
#ifdef K7Q_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more than any limit allows";
#else
    // 40u << 20 is 41943040 bytes; the memory text holds two such program lines, more than the 60
    // MiB limit allows to read.
    const std::string program = std::string(40u << 20, '1');
    const std::string memory = R"({"REG-01":5,"PRG-001":")" + program + R"(","PRG-002":")" + program + "\"}";
    const std::string settings = R"({"DECS":5,"KEQU":")" + program + R"(","ALGM":true})";
    const int rc = k7q::testing::UnderMemoryLimit(60u << 20, [&] {
        const SS::ReadResult m = SS::ApplyMemoryText(core, memory);
        // Each return code names the check that failed, so rc shows which step went wrong.
        if (m.parsed || m.error.find("not enough memory") == std::string::npos) return 1;
        if (calc.StoReg[1] != 0 || !calc.PrgLst[1].empty()) return 2;
        const SS::ReadResult s = SS::ApplySettingsText(core, settings);
        if (s.parsed || s.error.find("not enough memory") == std::string::npos) return 3;
        // The settings text ran out of memory too, so neither DECS 5 nor ALGM true was applied.
        return core.Settings.nDecs == 2 && !core.Settings.bALG ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
#endif
}
