#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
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
    // The write runs out of room half-way (a file-size limit stops even root).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool saved = Tape({{"new", "2"}}).Save(file.string(), why);
    ::setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_FALSE(saved);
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

// What a save does to a link at the tape file's name: through it only to a
// regular file; any other link is replaced and its target left alone.
TEST_F(TapeFile, SaveWritesThroughALinkOnlyToARegularFile) {
    const fs::path owned = dir / "elsewhere";
    fs::create_directories(owned);
    const fs::path regular = owned / "tape.txt", fifo = owned / "pipe", folder = owned / "folder",
                   missing = owned / "missing";
    WriteAll(regular, "old\t1\r\n");
    const fs::perms access = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(regular, access);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    struct Case {
        const char* name;
        fs::path target;
        bool staysLink;
    };
    const TapeLines t = Tape({{"new", "2"}});
    for (const Case& c : {Case{"regular", regular, true}, Case{"fifo", fifo, false}, Case{"folder", folder, false},
                          Case{"dangling", missing, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::create_symlink(c.target, file);
        std::string why;
        ASSERT_TRUE(t.Save(file.string(), why)) << why;
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), c.staysLink);
        EXPECT_EQ(ReadAll(file), t.FileText());
    }
    EXPECT_EQ(ReadAll(regular), t.FileText());
    EXPECT_EQ(fs::status(regular).permissions() & fs::perms::all, access);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    EXPECT_EQ(std::distance(fs::directory_iterator(owned), fs::directory_iterator()), 3);  // no temporary left there
}

TEST_F(TapeFile, StaleTemporaryLinkIsNotWrittenThrough) {
    const fs::path victim = dir / "victim";
    WriteAll(victim, "keep");
    fs::create_symlink(victim, file.string() + ".new");
    std::string why;
    ASSERT_TRUE(Tape({{"k", "v"}}).Save(file.string(), why)) << why;
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_EQ(ReadAll(file), "k\tv\r\n");
}

// Whatever stands at the name moves to ".bad", replacing an older copy.
TEST_F(TapeFile, SetAsideMovesAnythingAndReplacesTheOlderCopy) {
    const fs::path bad = file.string() + ".bad";
    const fs::path device = dir / "device";
    ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::file_type moved;
    };
    const Case cases[] = {
        {"regular", [&] { WriteAll(file, "\xFF damaged"); }, fs::file_type::regular},
        {"folder", [&] { fs::create_directories(file / "inside"); }, fs::file_type::directory},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"link to a pipe", [&] { fs::create_symlink(device, file); }, fs::file_type::symlink},
        {"regular over a folder", [&] { WriteAll(file, "x"); }, fs::file_type::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "regular over a folder") {
            fs::remove(bad);
            fs::create_directory(bad);  // an empty older copy
        }
        c.make();
        std::string why;
        EXPECT_EQ(TapeLines::SetAside(file.string(), why), bad.string()) << why;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        EXPECT_EQ(fs::symlink_status(bad).type(), c.moved);
        if (fs::is_directory(fs::symlink_status(bad))) fs::remove_all(bad);
    }
    EXPECT_TRUE(fs::is_fifo(device));  // a link's target is never touched

    // An older copy that is a folder with things in it stays, and so does the file.
    fs::remove(bad);
    fs::create_directories(bad / "things");
    WriteAll(file, "x");
    std::string why;
    EXPECT_EQ(TapeLines::SetAside(file.string(), why), "");
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadAll(file), "x");
    EXPECT_TRUE(fs::exists(bad / "things"));
}

}  // namespace
}  // namespace k7q
