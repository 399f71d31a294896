#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/MemoryLimit.h"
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

std::vector<TapeLine> Parsed(const std::string& bytes) {
    TapeLines t;
    EXPECT_TRUE(t.Parse(bytes));
    return t.Lines();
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
        {"two tabs keep their text", "k\tv\tmore\t\r\n", {{"k", "v\tmore\t"}}},
        {"empty lines", "\r\n\r\n", {{"", ""}, {"", ""}}},
        {"byte-order mark", "\xEF\xBB\xBFk\tv\r\n", {{"k", "v"}}},
        {"empty file", "", {}},
        {"utf-8 kept", "[ ∑+ ]\t1,234.00\r\n", {{"[ ∑+ ]", "1,234.00"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.bytes), c.lines) << c.name;
}

// Bytes that are not UTF-8 text make the whole file unreadable; nothing of
// it is taken, so nothing of it is rewritten.
TEST(TapeLines, TextThatIsNotUtf8IsRefusedWhole) {
    for (const std::string& bytes : {std::string("a\t1\r\nb\xFF\xC0z\t\xE2\x82\r\n"), std::string("\xED\xA0\x80\r\n"),
                                    std::string("k\0v\r\n", 5), std::string("\xFF\xFEk\0\t\0", 6)}) {
        TapeLines t;
        t.Append("old", "line");
        EXPECT_FALSE(t.Parse(bytes));
        EXPECT_TRUE(t.Empty());
    }
}

// A long tape loaded from its file, then added to, reads back in order at
// any row, in any order of looking.
TEST(TapeLines, RowsReadBackAtAnyPlace) {
    std::string bytes;
    std::vector<TapeLine> want;
    for (int i = 0; i < 300; ++i) {
        want.push_back({"k" + std::to_string(i), i % 3 ? std::to_string(i) : ""});
        bytes += want.back().key + (i % 3 ? "\t" + want.back().value : "") + (i % 2 ? "\r\n" : "\n");
    }
    bytes += "last";  // no end of line
    want.push_back({"last", ""});
    TapeLines t;
    ASSERT_TRUE(t.Parse(bytes));
    t.Append("new\tkey", "\xFFvalue");
    want.push_back({"new\tkey", "\xEF\xBF\xBDvalue"});
    ASSERT_EQ(t.Size(), want.size());
    for (std::size_t i : {302u, 0u, 63u, 64u, 65u, 200u, 130u, 129u, 301u, 5u})
        EXPECT_EQ(t[i], want[i]) << i;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(t[i], want[i]) << i;
    EXPECT_EQ(t.Lines(), want);
}

TEST(TapeLines, ParseTakesHugeLinesAndMillionsOfLines) {
    const std::string megabyte(1 << 20, 'x');
    TapeLines one;
    ASSERT_TRUE(one.Parse(megabyte + "\tv\r\n"));
    ASSERT_EQ(one.Size(), 1u);
    EXPECT_EQ(one[0].key.size(), megabyte.size());

    std::string many;
    for (int i = 0; i < 1000000; ++i) many += "k\tv\r\n";
    TapeLines t;
    ASSERT_TRUE(t.Parse(many));
    EXPECT_EQ(t.Size(), 1000000u);
}

// However short its lines, a tape holds little more than its file's size.
TEST(TapeLines, ATapeTakesAboutItsFilesSize) {
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"line feeds", std::string(1 << 20, '\n')},
        {"carriage returns and line feeds", [] { std::string s; for (int i = 0; i < 1 << 19; ++i) s += "\r\n"; return s; }()},
        {"one tab a line", [] { std::string s; for (int i = 0; i < 1 << 19; ++i) s += "\t\n"; return s; }()},
        {"short lines", [] { std::string s; for (int i = 0; i < 1 << 18; ++i) s += "a\tb\n"; return s; }()},
    };
    for (const Case& c : cases) {
        TapeLines t;
        ASSERT_TRUE(t.Parse(c.bytes)) << c.name;
        EXPECT_LE(t.Footprint(), c.bytes.size() * 3 / 2) << c.name;
        EXPECT_FALSE(t.Empty());
    }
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

// A tape file of millions of empty lines loads in a few times its size, and
// is saved again without being held twice.
TEST_F(TapeFile, ALargeTapeFileLoadsInAFewTimesItsSize) {
#ifdef K7Q_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more than any limit allows";
#else
    constexpr std::size_t kSize = 16u << 20;
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(1 << 20, '\n');
        for (std::size_t done = 0; done < kSize; done += block.size()) out << block;
    }
    const int rc = testing::UnderMemoryLimit(3 * kSize, [&] {
        TapeLines t;
        std::string why;
        if (!t.Load(file.string(), why) || t.Size() != kSize) return 1;
        return t.Save(file.string(), why) ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fs::file_size(file), 3 * kSize);  // each line "\t\r\n" now
#endif
}

// A tape file the calculator will not read: the reason, and an empty tape.
TEST_F(TapeFile, FilesThatAreNotReadGiveTheirReason) {
    struct Case { const char* name; std::function<void()> make; const char* reason; };
    const Case cases[] = {
        {"larger than 64 MiB", [&] {
             WriteAll(file, "k\tv\r\n");
             fs::resize_file(file, (64u << 20) + 1);
         }, "larger than 64 MiB"},
        {"not text", [&] { WriteAll(file, std::string("\xFF\xFE" "k\0\t\0v\0", 8)); }, "not UTF-8 text"},
        {"a folder", [&] { fs::create_directory(file); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.make();
        TapeLines t;
        t.Append("old", "line");
        std::string why;
        EXPECT_FALSE(t.Load(file.string(), why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(t.Empty());
    }
}

}  // namespace
}  // namespace k7q
