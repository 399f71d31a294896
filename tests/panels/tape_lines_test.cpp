#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileCalls.h"
#include "common/MemoryLimit.h"
#include "panels/TapeLines.h"
#include "platform/SavedFile.h"

namespace k7q {
namespace {

namespace fs = std::filesystem;
using testing::beforeCreate;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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
    for (std::size_t i : {301u, 0u, 63u, 64u, 65u, 200u, 130u, 129u, 300u, 5u})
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
    EXPECT_EQ(Entries(dir), std::vector<std::string>{TapeLines::kFileName});  // no temporary left beside it
    TapeLines back;
    ASSERT_TRUE(back.Load(file.string(), why)) << why;
    EXPECT_EQ(back.Lines(), t.Lines());

    // A cleared tape writes an empty file, which reads as an empty tape.
    ASSERT_TRUE(TapeLines().Save(file.string(), why));
    EXPECT_EQ(ReadAll(file), "");
    ASSERT_TRUE(back.Load(file.string(), why));
    EXPECT_TRUE(back.Empty());
}

// A control character that reached a line (a NUL from a hand-edited
// program line) is saved as a blank, so the tape reads back.
TEST_F(TapeFile, ControlCharactersAreSavedAsBlanksAndReadBack) {
    std::string controls;
    for (char c = 0; c < 0x20; ++c) controls += c;
    controls += '\x7F';
    const std::string blanks(controls.size(), ' ');
    TapeLines t = Tape({{std::string("[ 1\0" "2 ]", 7), " 12.00"}, {"a" + controls + "b", controls + "\xC3\xA9"}});
    std::string why;
    ASSERT_TRUE(t.Save(file.string(), why)) << why;
    TapeLines back;
    ASSERT_TRUE(back.Load(file.string(), why)) << why;
    EXPECT_EQ(back.Lines(), (std::vector<TapeLine>{{"[ 1 2 ]", " 12.00"}, {"a" + blanks + "b", blanks + "\xC3\xA9"}}));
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

// A link that appears at the very name the save picks for its temporary is
// never written through.
TEST_F(TapeFile, ALinkAtTheTemporarysNameIsNotWrittenThrough) {
    const fs::path victim = dir / "victim";
    WriteAll(victim, "keep");
    std::string planted;
    beforeCreate = [&](const char* path) {
        if (!SavedFile::IsTemporaryName(fs::path(path).filename().string())) return false;
        planted = path;
        fs::create_symlink(victim, path);
        return true;
    };
    std::string why;
    const bool saved = Tape({{"k", "v"}}).Save(file.string(), why);
    beforeCreate = nullptr;
    ASSERT_FALSE(planted.empty());
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_EQ(ReadAll(file), "k\tv\r\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(planted), victim);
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

// A tape file larger than the limit opens with its newest lines that fit,
// from the first line that starts within them; the reason says so. Only its
// end is read, whatever its size.
TEST_F(TapeFile, ALongTapeOpensWithItsNewestLines) {
    constexpr std::size_t kLimit = SavedFile::kMaxSize, kLine = 16, kLines = kLimit / kLine;
    // Line i as the file holds it, kLine bytes.
    const auto fileLine = [](std::size_t i) {
        char line[kLine + 1];
        std::snprintf(line, sizeof line, "k%07zu\t%05zu\r\n", i, i % 100000);
        return std::string(line);
    };
    const auto tapeLine = [&](std::size_t i) {
        const std::string l = fileLine(i);
        return TapeLine{l.substr(0, 8), l.substr(9, 5)};
    };
    // The limit's worth of lines; the last a byte short (no LF) when the
    // window starts with the LF of a CR LF.
    const auto lines = [&](bool lf) {
        std::string out(lf + kLines * kLine, '\0');
        if (lf) out[0] = '\n';
        for (std::size_t i = 0; i < kLines; ++i)
            std::snprintf(out.data() + lf + i * kLine, kLine + 1, "k%07zu\t%05zu\r\n", i, i % 100000);
        out.resize(kLimit);
        return out;
    };
    struct Case { const char* name; std::string before; bool lf; std::size_t first; };
    const Case cases[] = {
        {"a line starts the window", "old\tline\r\n", false, 0},
        {"after a lone CR", "old\tline\r", false, 0},
        {"a line cut by the window", "old\tline", false, 1},
        {"a CR LF cut by the window", "old\tline\r", true, 0},
    };
    const std::string windows[2] = {lines(false), lines(true)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& window = windows[c.lf];
        ASSERT_EQ(window.size(), kLimit);
        {
            // A gigabyte of older lines, held as a hole in the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.seekp((1u << 30) - static_cast<std::streamoff>(c.before.size()) - 1);
            out << '\n' << c.before << window;
        }
        const auto load = [&] {
            TapeLines t;
            std::string why;
            if (t.Load(file.string(), why)) return 1;
            if (why.find("larger than 64 MiB") == std::string::npos) return 2;
            if (why.find("newest " + std::to_string(kLines - c.first) + " lines") == std::string::npos) return 3;
            if (t.Size() != kLines - c.first) return 4;
            if (t[0] != tapeLine(c.first) || t[1] != tapeLine(c.first + 1)) return 5;
            return t[t.Size() - 1] == tapeLine(kLines - 1) ? 0 : 6;
        };
#ifdef K7Q_ASAN
        EXPECT_EQ(load(), 0);  // the sanitizer reserves more than any memory limit allows
#else
        EXPECT_EQ(testing::UnderMemoryLimit(2 * kLimit, load), 0);
#endif
    }
}

// What a save writes of a tape just opened opens whole again: a file that
// its next save would make larger than the limit (line ends that become
// CR LF, lines without a TAB) opens as an over-long one does, with its
// newest lines whose saved form fits, and the saved file then reads back
// whole.
TEST_F(TapeFile, WhatASaveWritesOpensWholeAgain) {
    constexpr std::size_t kLimit = SavedFile::kMaxSize;
    // `size` bytes of numbered lines, each `end` after it; the last one
    // unfinished where the size cuts it.
    const auto lines = [](std::size_t size, const char* tab, const char* end) {
        std::string out;
        out.reserve(size + 32);
        for (std::size_t i = 0; out.size() < size; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "k%07zu%s%05zu%s", i, tab, i % 100000, end);
            out += line;
        }
        out.resize(size);
        return out;
    };
    struct Case { const char* name; std::size_t size; const char* tab; const char* end; bool whole; };
    const Case cases[] = {
        {"LF, the limit less a byte", kLimit - 1, "\t", "\n", false},
        {"LF, the limit", kLimit, "\t", "\n", false},
        {"no TAB", kLimit, "-", "\r\n", false},
        {"LF, beyond the limit", kLimit + 4096, "\t", "\n", false},
        {"CR LF, the limit", kLimit, "\t", "\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = lines(c.size, c.tab, c.end);
        WriteAll(file, bytes);
        TapeLines tail;
        ASSERT_TRUE(tail.Parse(bytes.substr(bytes.size() - 64)));
        const TapeLine newest = tail[tail.Size() - 1];
        std::string().swap(bytes);
        TapeLines first;
        std::string why;
        EXPECT_EQ(first.Load(file.string(), why), c.whole) << why;
        if (!c.whole) {
            EXPECT_NE(why.find("larger than 64 MiB"), std::string::npos) << why;
            EXPECT_NE(why.find("newest " + std::to_string(first.Size()) + " lines"), std::string::npos) << why;
        }
        ASSERT_FALSE(first.Empty());
        EXPECT_EQ(first[first.Size() - 1], newest);
        ASSERT_TRUE(first.Save(file.string(), why)) << why;
        const std::size_t saved = fs::file_size(file);
        EXPECT_LE(saved, kLimit);
        EXPECT_GT(saved + 17, kLimit);  // as many lines as fit are kept: none is saved longer
        TapeLines again;
        EXPECT_TRUE(again.Load(file.string(), why)) << why;
        ASSERT_EQ(again.Size(), first.Size());
        for (std::size_t i : {std::size_t{0}, first.Size() / 2, first.Size() - 1}) EXPECT_EQ(again[i], first[i]) << i;
    }
}

// A tape file the calculator will not read: the reason, and an empty tape.
// (One too large to read whole opens with its newest lines, above.)
TEST_F(TapeFile, FilesThatAreNotReadGiveTheirReason) {
    struct Case { const char* name; std::function<void()> make; const char* reason; };
    const Case cases[] = {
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
