#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "panels/TapeLines.h"

namespace k7q {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

TapeLines Tape(std::initializer_list<TapeLine> lines) {
    TapeLines t;
    for (const TapeLine& l : lines) t.Append(l.key, l.value);
    return t;
}

TEST(TapeLines, CopyIsTabSeparatedRowsJoinedByCr) {
    EXPECT_EQ(Tape({{"[ ENTER ]", " 2.00"}, {"[ + ] =", " 5.00"}}).CopyText(), "[ ENTER ]\t 2.00\r[ + ] =\t 5.00");
    EXPECT_EQ(Tape({}).CopyText(), "");
    EXPECT_EQ(Tape({{"", ""}}).CopyText(), "\t");
}

TEST(TapeLines, FileHasOneCrLfLinePerTapeLineWithBreaksAndTabsBlanked) {
    EXPECT_EQ(Tape({{"[ ENTER ]", " 2.00"}, {"*ERROR: x*", ""}}).FileText(), "[ ENTER ]\t 2.00\r\n*ERROR: x*\t\r\n");
    EXPECT_EQ(Tape({{"a\tb\r\nc", "1\n2\t"}}).FileText(), "a b  c\t1 2 \r\n");
    EXPECT_EQ(Tape({}).FileText(), "");
}

TEST(TapeLines, ParseSplitsLinesAndFields) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<TapeLine> lines;
    };
    const Case cases[] = {
        {"crlf", "[ + ] =\t 5.00\r\n\t 3.00\r\n", {{"[ + ] =", " 5.00"}, {"", " 3.00"}}},
        {"lf only", "a\t1\nb\t2\n", {{"a", "1"}, {"b", "2"}}},
        {"cr only", "a\t1\rb\t2\r", {{"a", "1"}, {"b", "2"}}},
        {"no end of line", "a\t1\r\nb\t2", {{"a", "1"}, {"b", "2"}}},
        {"no tab", "just text\r\n", {{"just text", ""}}},
        {"two tabs", "k\tv\tdropped\r\n", {{"k", "v"}}},
        {"empty lines", "\r\n\r\n", {{"", ""}, {"", ""}}},
        {"byte-order mark", "\xEF\xBB\xBFk\tv\r\n", {{"k", "v"}}},
        {"empty file", "", {}},
        {"utf-8 kept", "[ ∑+ ]\t1,234.00\r\n", {{"[ ∑+ ]", "1,234.00"}}},
        {"invalid utf-8", "a\xFF\xC0z\t\xE2\x82\r\n", {{"a\xEF\xBF\xBD\xEF\xBF\xBDz", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"surrogate", "\xED\xA0\x80\r\n", {{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(TapeLines::Parse(c.bytes), c.lines) << c.name;
}

TEST(TapeLines, ParseTakesHugeLinesAndMillionsOfLines) {
    const std::string megabyte(1 << 20, 'x');
    const auto one = TapeLines::Parse(megabyte + "\tv\r\n");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].key.size(), megabyte.size());

    std::string many;
    for (int i = 0; i < 1000000; ++i) many += "k\tv\r\n";
    EXPECT_EQ(TapeLines::Parse(many).size(), 1000000u);
}

// A scratch folder of its own for each test.
struct TapeFile : ::testing::Test {
    fs::path dir, file;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tape_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / TapeLines::kFileName;
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
};

TEST_F(TapeFile, SavedLinesComeBackInOrder) {
    TapeLines t = Tape({{"[ ENTER ]", " 2.00"}, {"", " 3.00"}, {"[ + ] =", " 5.00"}, {"*ERROR: x*", ""}});
    std::string why;
    ASSERT_TRUE(t.Save(file.string(), why)) << why;
    EXPECT_EQ(ReadAll(file), t.FileText());
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    TapeLines back;
    ASSERT_TRUE(back.Load(file.string(), why)) << why;
    EXPECT_EQ(back.Lines(), t.Lines());

    // A cleared tape writes an empty file, which reads as an empty tape.
    ASSERT_TRUE(TapeLines().Save(file.string(), why));
    EXPECT_EQ(ReadAll(file), "");
    ASSERT_TRUE(back.Load(file.string(), why));
    EXPECT_TRUE(back.Empty());
}

TEST_F(TapeFile, MissingFileIsAnEmptyTape) {
    TapeLines t = Tape({{"old", "line"}});
    std::string why;
    EXPECT_TRUE(t.Load(file.string(), why));
    EXPECT_TRUE(t.Empty());
}

TEST_F(TapeFile, FailedWriteKeepsTheOldFile) {
    WriteAll(file, "old\t1\r\n");
    // The temporary file cannot be made: a folder stands in its place.
    fs::create_directory(file.string() + ".new");
    std::string why;
    EXPECT_FALSE(Tape({{"new", "2"}}).Save(file.string(), why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadAll(file), "old\t1\r\n");
}

TEST_F(TapeFile, NoRegularFileIsRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    TapeLines t;
    std::string why;
    EXPECT_FALSE(t.Load(file.string(), why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(t.Empty());
}

}  // namespace
}  // namespace k7q
