#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"

using namespace k7q;

namespace {

struct KeyScriptTest : ::testing::Test {
    ScriptOutside outside;
    Core core{outside};
    std::vector<std::string> lines;
    // Declared after core and lines, so both are already built when the script is built from them.
    KeyScript script{core, [this](const std::string& s) { lines.push_back(s); }};
    void SetUp() override {
        // Pointing outside.script at the script routes the calculator's tape printing through it;
        // TapeLinesComeBeforeTheStateLine relies on this.
        outside.script = &script;
        script.Reset();
    }
    std::string Run(const std::string& line) {
        lines.clear();
        script.Run(line);
        // Only the last printed line is returned, because tape lines may come before the one
        // answer.
        return lines.empty() ? "<none>" : lines.back();
    }
};

bool IsError(const std::string& s) { return s.rfind("error: ", 0) == 0; }
// A state line begins with the display text in brackets, as in "[ 0.10] X=...".
bool IsState(const std::string& s) { return !s.empty() && s[0] == '['; }

TEST_F(KeyScriptTest, BlankAndCommentLinesPrintNothing) {
    // Whitespace-only lines, a lone carriage return, and lines whose first non-blank character is
    // # print nothing, not even a state line.
    for (const char* l : {"", "   ", "\t", "# note", "  # indented note", "\r"}) {
        lines.clear();
        script.Run(l);
        EXPECT_TRUE(lines.empty()) << "'" << l << "'";
    }
}

TEST_F(KeyScriptTest, StateLineShowsStackAndLastError) {
    // Stk holds LX first, then X, Y, Z and T: 0.5 shows as LX and 0.1 as X. Values print with 17
    // significant digits, so 0.1 shows as 0.10000000000000001.
    core.Calc.Stk = {0.5, 0.1, -2, 3e300, 4};
    core.Calc.dspLine = " 0.10";
    EXPECT_EQ(Run("tape off"),
              "[ 0.10] X=0.10000000000000001 Y=-2 Z=3.0000000000000002e+300 T=4 LX=0.5 | -");
    core.Globals.SetError("ERROR: Test", "Line one\nline two");
    core.Methods.ShowErrorMessage();
    // Title and message are joined by " / ", and the message's newline becomes a space.
    EXPECT_EQ(script.StateLine().substr(script.StateLine().find('|')), "| ERROR: Test / Line one line two");
    const std::string next = Run("tape off");  // an error belongs to the line that showed it
    EXPECT_EQ(next.substr(next.find('|')), "| -");
}

TEST_F(KeyScriptTest, BadCommandsAreReportedAndTheRunGoesOn) {
    // Each line is wrong in its own way: an unknown word, a key code out of range, a missing or
    // extra argument, a value outside a setting's range, a value of the wrong type, or a setting
    // name the script does not accept.
    const char* bad[] = {"foo",          "reset now",      "1 47",           "1 x",
                         "down",         "99999999999999", "tape",           "tape maybe",
                         "set",          "set nDigits",    "set nDigits 9",  "set nDigits 17",
                         "set nDecs -1", "set nDecs 10",   "set nDecs 2.5",  "set iDspBrth 10",
                         "set iClickVol 101", "set iEffVol -1", "set fixMode fix", "set fDate MDY",
                         "set decSep ;", "set bALG yes",   "set thSep .",    "set colour red",
                         "set keyAsciiEquiv 1", "set nDecs 4 5"};
    for (const char* line : bad) EXPECT_TRUE(IsError(Run(line))) << line << " -> " << lines.back();
    EXPECT_EQ(Run("frobnicate"), "error: unknown command 'frobnicate'");
    EXPECT_EQ(Run("1 2 47"), "error: unknown key code '47'");
    // A bad line does not leave the script stuck: reset still answers with a state line.
    EXPECT_TRUE(IsState(Run("reset")));
}

TEST_F(KeyScriptTest, SetChangesOneSettingWithinItsRange) {
    const Settings_Vars& S = core.Settings;
    EXPECT_TRUE(IsState(Run("set nDigits 16")));
    EXPECT_EQ(S.nDigits, 16);
    EXPECT_TRUE(IsState(Run("set nDecs 0")));
    EXPECT_EQ(S.nDecs, 0);
    EXPECT_TRUE(IsState(Run("set fixMode ENG")));
    EXPECT_EQ(S.fixMode, "ENG");
    EXPECT_TRUE(IsState(Run("set fDate D.MY")));
    EXPECT_EQ(S.fDate, "D.MY");
    EXPECT_TRUE(IsState(Run("set bDelDigit true")));
    EXPECT_TRUE(S.bDelDigit);
    EXPECT_TRUE(IsState(Run("set iEffVol 100")));
    EXPECT_EQ(S.iEffVol, 100);
    EXPECT_TRUE(IsState(Run("set decSep ,")));
    EXPECT_EQ(S.decSep, ",");
    // Choosing comma as the decimal separator switches the thousands separator to a point, and
    // choosing point switches it back, so the two never match.
    EXPECT_EQ(S.thSep, ".");
    EXPECT_TRUE(IsState(Run("set decSep .")));
    EXPECT_EQ(S.thSep, ",");
    EXPECT_TRUE(IsState(Run("set iDspBrth 0")));
    // Brightness 0 gives the same display colour that the brightness tests expect at level 0.
    EXPECT_EQ(core.Globals.colorDsp, (Rgb{105, 115, 90}));
    Run("reset");
    // reset puts the settings back to their defaults: here 10 digits, with digit deletion off.
    EXPECT_EQ(S.nDigits, 10);
    EXPECT_FALSE(S.bDelDigit);
}

TEST_F(KeyScriptTest, TapeLinesComeBeforeTheStateLine) {
    Run("tape on");
    lines.clear();
    // With tape on, each printed line is passed on at once as "tape: ", the label, a tab, and the
    // value. With tape off, nothing is passed on.
    core.Calc.Print("[ + ]", " 3.00");
    EXPECT_EQ(lines, std::vector<std::string>{"tape: [ + ]\t 3.00"});
    Run("tape off");
    lines.clear();
    core.Calc.Print("[ + ]", " 3.00");
    EXPECT_TRUE(lines.empty());
}

TEST_F(KeyScriptTest, DownLeavesTheLastKeyHeld) {
    // down applies only to the last key: 1 is pressed and released, while 2 is pressed and stays
    // held.
    Run("1 2 down");
    EXPECT_FALSE(core.Face.down[CalcContainer::IndexOf(1)]);
    EXPECT_TRUE(core.Face.down[CalcContainer::IndexOf(2)]);
    Run("3");
    EXPECT_FALSE(core.Face.down[CalcContainer::IndexOf(3)]);
    // reset releases the key that down left held.
    Run("reset");
    EXPECT_FALSE(core.Face.down[CalcContainer::IndexOf(2)]);
}

}  // namespace

namespace {

// Random command lines, valid keys mixed with junk: every line that is not
// blank or a comment gets exactly one answer, tape lines aside.
TEST_F(KeyScriptTest, AnyInputGetsOneAnswerPerLine) {
    // Script words are mixed in so that commands get wrong or missing arguments, and "#" can land
    // first and turn the line into a comment.
    const char* words[] = {"reset", "set", "tape", "on", "off", "down", "nDecs", "nDigits", "fixMode", "SCI",
                           "decSep", ",", "bALG", "true", "#", "47", "-3", "x", "\x01\xff", "99"};
    unsigned seed = 12345;
    // A fixed linear congruential generator makes every run produce the same 3000 lines, so a
    // failing line printed by the assertion can be replayed.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        // next(8) gives 0 to 7 words, so some lines are empty and must stay silent.
        const unsigned count = next(8);
        for (unsigned w = 0; w < count; ++w) {
            if (w) line += ' ';
            // About one word in three comes from the word list; the rest are valid key codes taken
            // from the container's table.
            if (next(3) == 0)
                line += words[next(std::size(words))];
            else
                line += std::to_string(CalcContainer::kCodes[next(CalcContainer::kKeys)]);
        }
        lines.clear();
        script.Run(line);
        std::size_t answers = 0;
        for (const auto& l : lines)
            if (l.rfind("tape: ", 0) != 0) ++answers;
        // Only an empty line, or one whose first character is #, stays silent. count is zero
        // exactly when the line is empty.
        const bool silent = count == 0 || line[0] == '#';
        ASSERT_EQ(answers, silent ? 0u : 1u) << line;
        if (answers) {
            ASSERT_TRUE(IsState(lines.back()) || IsError(lines.back())) << line;
        }
    }
}

}  // namespace
