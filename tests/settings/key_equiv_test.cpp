#include <gtest/gtest.h>

#include <random>
#include <set>

#include "settings/KeyEquiv.h"
#include "settings/SettingsFixture.h"

namespace k7q::testing {
namespace {

using R = KeyEquivEditor::KeyResult;
const std::string kReturn = "\u2B90";

TEST(KeyLabels, TheEditorsOwnTable) {
    const auto table = KeyEquivEditor::LabelTable();
    EXPECT_EQ(table.size(), 106u);
    const std::vector<std::pair<int, std::string>> rows{
        {1, kReturn}, {2, kReturn}, {3, kReturn}, {11, kReturn}, {13, kReturn}, {8, "\u2190"}, {9, "TAB"},
        {10, "LF"},   {12, "FF"},   {27, "ESC"},  {32, "SPACE"},  {33, "!"},     {34, "\""},     {39, "'"},
        {48, "0"},    {65, "A"},    {92, "\\"},   {97, "a"},      {126, "~"},    {127, "DEL"}};
    for (const auto& [code, label] : rows) EXPECT_EQ(KeyEquivEditor::Label(code), label) << code;
    for (int code : {0, 4, 7, 14, 26, 28, 31, 128, 255, -1}) EXPECT_FALSE(KeyEquivEditor::Label(code)) << code;
}

TEST(FieldPlace, OnTheQuarterSizeKeyboard) {
    // Column lefts and row tops of the face's grid at a quarter of its size.
    const int lefts[10] = {12, 71, 130, 188, 247, 306, 365, 423, 482, 541};
    const int tops[4] = {37, 95, 152, 210};
    struct Case {
        int index, col, row;
    };
    const std::vector<Case> cases{{11, 0, 0}, {16, 5, 0}, {10, 9, 0}, {18, 0, 1}, {17, 9, 1}, {25, 0, 2},
                                  {29, 4, 2}, {24, 9, 2}, {32, 0, 3}, {0, 6, 3},  {37, 7, 3}, {38, 8, 3}, {31, 9, 3},
                                  {30, 5, 3},  // ENTER: at the bottom of its tall key
                                  {7, 6, 0},  {1, 6, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyEquivEditor::FieldPlace(c.index), (KeyEquivEditor::Place{lefts[c.col], tops[c.row], 46}))
            << "key index " << c.index;
}

struct Editor : SettingsFixture {
    KeyEquivEditor ed{core};
    void SetUp() override {
        SettingsFixture::SetUp();
        ed.Open();
    }
    int TableAt(int code) const {
        auto it = S.keyAsciiEquiv.find(code);
        return it == S.keyAsciiEquiv.end() ? -1 : it->second;
    }
};

TEST_F(Editor, OpensOnTheDefaultBindings) {
    EXPECT_EQ(ed.fieldText[0], "0");
    EXPECT_EQ(ed.fieldText[28], "TAB");
    EXPECT_EQ(ed.fieldText[29], "\u2190");
    EXPECT_EQ(ed.fieldText[30], kReturn);
    EXPECT_EQ(ed.fieldText[25], "R");
    EXPECT_EQ(ed.keyIdx, -1);
    EXPECT_EQ(out.tags[0], "-");  // opening touches no tooltip
}

TEST_F(Editor, AKeyMovesFromTheFaceKeyThatHadIt) {
    EXPECT_EQ(ed.KeyDown(5, '7'), R::Bound);
    EXPECT_EQ(ed.fieldText[5], "7");
    EXPECT_EQ(ed.fieldText[7], "");
    EXPECT_EQ(TableAt('7'), 5);
    EXPECT_EQ(TableAt('5'), -1);  // what face key 5 had is unbound
    EXPECT_EQ(out.tags[5], "7");
    EXPECT_EQ(out.tags[7], "");
    EXPECT_EQ(out.tags[28], "TAB");  // every tooltip now carries the editor's labels
    EXPECT_EQ(S.keyAsciiEquiv.size(), 38u);
}

TEST_F(Editor, CodesAsTheyBind) {
    struct Case {
        int code;
        R result;
        int bound;  // the code in the table afterwards, -1 when nothing changes
        std::string label;
    };
    const std::vector<Case> cases{
        {13, R::Bound, 13, kReturn}, {0, R::Bound, 13, kReturn},  {7, R::Bound, 13, kReturn},
        {10, R::Bound, 13, kReturn}, {12, R::Bound, 13, kReturn}, {8, R::Bound, 8, "\u2190"},
        {9, R::Bound, 9, "TAB"},     {27, R::Bound, 27, "ESC"},   {127, R::Bound, 127, "DEL"},
        {'K', R::Bound, 'K', "K"},   {'"', R::Bound, '"', "\""},
        {20, R::NotAllowed, -1, ""}, {31, R::NotAllowed, -1, ""}, {200, R::NotAllowed, -1, ""},
        {0x20AC, R::NotAllowed, -1, ""}};
    for (const auto& c : cases) {
        SetUp();
        const auto before = S.keyAsciiEquiv;
        EXPECT_EQ(ed.KeyDown(3, c.code), c.result) << c.code;
        if (c.bound < 0) {
            EXPECT_EQ(S.keyAsciiEquiv, before) << c.code;
            EXPECT_EQ(ed.fieldText[3], "3") << c.code;
        } else {
            EXPECT_EQ(TableAt(c.bound), 3) << c.code;
            EXPECT_EQ(ed.fieldText[3], c.label) << c.code;
        }
    }
}

// Only a clicked field takes a key, once: Tab moving through the fields,
// or a second key after the binding, binds nothing.
TEST_F(Editor, AFieldTakesAKeyOnlyOnceClicked) {
    struct Step {
        const char* what;
        int choose;  // field clicked first, -1 none
        int field, code;
        R result;
        int chosenAfter;
    };
    const std::vector<Step> steps{
        {"tabbed to, never clicked", -1, 30, 9, R::NotChosen, -1},
        {"selected from the keyboard", -2, 30, 27, R::NotChosen, -1},
        {"clicked, then Tab binds Tab", 3, 3, 9, R::Bound, -1},
        {"the next key after a binding", -1, 3, 27, R::NotChosen, -1},
        {"another field than the clicked one", 4, 5, 'k', R::NotChosen, 4},
        {"a refused key leaves it waiting", 4, 4, 20, R::NotAllowed, 4},
        {"the space bar too", -1, 4, 32, R::SpaceRefused, 4},
        {"then a key binds", -1, 4, 'k', R::Bound, -1},
    };
    for (const auto& s : steps) {
        if (s.choose >= 0) ed.Choose(s.choose);
        if (s.choose == -2) ed.Select(s.field);
        EXPECT_EQ(ed.Typed(s.field, s.code), s.result) << s.what;
        EXPECT_EQ(ed.chosen, s.chosenAfter) << s.what;
    }
    EXPECT_EQ(TableAt(9), 3);
    EXPECT_EQ(TableAt('k'), 4);
    EXPECT_EQ(TableAt(27), -1);  // no stray Escape was bound
    EXPECT_EQ(TableAt(13), 30);  // Return still works ENTER
    ed.Choose(6);
    ed.Unchoose();
    EXPECT_EQ(ed.Typed(6, 'z'), R::NotChosen);
    EXPECT_EQ(ed.keyIdx, 6);  // still Clear Key's target
}

TEST_F(Editor, TheSpaceBarIsRefusedThroughTheErrorReport) {
    G.bPrint = true;
    const auto before = S.keyAsciiEquiv;
    EXPECT_EQ(ed.KeyDown(3, 32), R::SpaceRefused);
    EXPECT_TRUE(out.Saw("error The Space Key is not allowed.|It is used for spoken feedback, if it is enabled."));
    EXPECT_EQ(out.TapeCount("*The Space Key is not allowed.*"), 1);
    EXPECT_FALSE(G.bError);
    EXPECT_EQ(S.keyAsciiEquiv, before);
}

TEST_F(Editor, RetypingTheShownKeyDropsWhatTheEditorCannotShow) {
    S.keyAsciiEquiv = {{'a', 45}, {20, 4}, {'b', 3}, {'c', 3}, {32, 6}};
    ed.BuildCurrentEquiv();
    EXPECT_EQ(ed.fieldText[3], "c");  // the later of two codes on one face key
    EXPECT_EQ(ed.fieldText[4], "");   // code 20 has no label
    EXPECT_EQ(ed.fieldText[6], "SPACE");
    EXPECT_EQ(S.keyAsciiEquiv.size(), 5u);  // loading leaves the table alone
    ed.KeyDown(3, 'c');
    EXPECT_EQ(S.keyAsciiEquiv, (std::map<int, int>{{32, 6}, {'c', 3}}));
}

TEST_F(Editor, ClearKey) {
    ed.ClearKey();  // nothing selected yet
    EXPECT_EQ(S.keyAsciiEquiv.size(), 39u);
    ed.Select(12);
    ed.Select(20);
    EXPECT_EQ(ed.keyIdx, 20);
    ed.ClearKey();
    EXPECT_EQ(ed.fieldText[20], "");
    EXPECT_EQ(TableAt('t'), -1);
    EXPECT_EQ(out.tags[20], "");  // the face key no longer claims 't'
    ed.ClearKey();               // an empty field: nothing else changes
    EXPECT_EQ(S.keyAsciiEquiv.size(), 38u);
    EXPECT_EQ(ed.keyIdx, 20);
}

TEST_F(Editor, ClearKeyRemovesASpaceBindingFromAFile) {
    S.keyAsciiEquiv[32] = 6;
    S.keyAsciiEquiv.erase('6');
    ed.BuildCurrentEquiv();
    ed.Select(6);
    ed.ClearKey();
    EXPECT_EQ(TableAt(32), -1);
}

// Whatever is typed or cleared, the table stays one PC key per face key and
// one face key per PC key, and it holds exactly what the fields show.
TEST_F(Editor, BindingsNeverGoInconsistent) {
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> field(0, 38), code(0, 140), op(0, 9);
    for (int step = 0; step < 3000; ++step) {
        if (op(rng) == 0) {
            ed.Select(field(rng));
            ed.ClearKey();
        } else {
            ed.KeyDown(field(rng), code(rng));
        }
        std::set<int> faceKeys;
        for (const auto& [c, i] : S.keyAsciiEquiv) {
            ASSERT_TRUE(faceKeys.insert(i).second) << "face key " << i << " twice at step " << step;
            ASSERT_EQ(ed.keyAscii[i], c);
            ASSERT_EQ(ed.fieldText[i], *KeyEquivEditor::Label(c));
            ASSERT_NE(c, 32);
        }
        for (int i = 0; i < 39; ++i) {
            if (ed.keyAscii[i] < 0) {
                ASSERT_EQ(ed.fieldText[i], "");
            }
        }
    }
}

}  // namespace
}  // namespace k7q::testing
