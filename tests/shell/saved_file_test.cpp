/*
 * Exercises the SavedFile write, link-dropping and read functions on real files in a fresh folder
 * under /tmp. SetUp makes that folder with mkdtemp and TearDown removes it with all it holds, so
 * the cases cannot see each other's files. Put and Contents write and read a whole file in binary
 * mode. The tests cover a write that goes through a symbolic link only when the link points at a
 * regular file, a failed write that keeps the old contents, and reads that refuse anything that is
 * not a small regular file. The last test checks in a forked child, under an address-space limit,
 * that a read sizes its buffer by the file and not by the limit it is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/SavedFile.h"

namespace {

namespace fs = std::filesystem;
namespace SF = k7q::SavedFile;

struct SavedFileTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal; dir is set only after the call succeeds.
        char tmpl[] = "/tmp/saved_file_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stream truncates an existing file, so Put replaces the whole contents.
    static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
};

} // namespace

TEST_F(SavedFileTest, ALinkIsWrittenThroughOnlyToARegularFile) {
    fs::create_directory(dir / "elsewhere");
    fs::create_directory(dir / "a folder");
    Put(dir / "elsewhere" / "kept.txt", "old");
    ::chmod((dir / "elsewhere" / "kept.txt").c_str(), 0640);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    // through says whether the link must still be a link after the write, with the new text in its
    // target.
    struct Case { const char* name; fs::path target; bool through; };
    const Case cases[] = {
        {"to a regular file", dir / "elsewhere" / "kept.txt", true},
        {"to a pipe", dir / "pipe", false},
        {"to a folder", dir / "a folder", false},
        {"to nothing", dir / "missing" / "x.txt", false},
        {"to a device", "/dev/null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same link name, so it is removed first and create_symlink does not
        // fail on a link left by the case before.
        const fs::path link = dir / "Memory.txt";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        std::string why;
        // The write succeeds for every target; only its effect differs between the cases.
        ASSERT_TRUE(SF::WriteAtomically(link.string(), "{\"new\":1}", why)) << why;
        EXPECT_EQ(Contents(link), "{\"new\":1}");
        EXPECT_EQ(fs::is_symlink(link), c.through);
        if (c.through) {
            EXPECT_EQ(Contents(c.target), "{\"new\":1}");
            // The target's 0640 mode is kept, so the file the link points at was written in place
            // and not replaced by a new file.
            EXPECT_EQ(fs::status(c.target).permissions(), fs::perms(0640));
        } else {
            // symlink_status looks at the path itself and not at what it points to: the link has
            // been replaced by a regular file that holds the new text.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
        }
    }
    // None of the targets that were not written through has changed: the pipe, the folder, the
    // missing path and the device.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Nothing is left beside the files.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    // The four entries are "elsewhere", "a folder", "pipe" and "Memory.txt", so no temporary file
    // is left over from any of the five writes.
    EXPECT_EQ(entries, 4);
}

TEST_F(SavedFileTest, OnlyALinkToSomethingElseThanARegularFileIsDropped) {
    Put(dir / "file", "x");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe");
    fs::create_symlink(dir / "file", dir / "to-file");
    fs::create_symlink(dir / "none", dir / "to-none");
    // The call returns true for all five names. It removes only the links to the pipe and to
    // nothing, and leaves alone the link to a regular file, the plain file and the absent name.
    for (const char* name : {"to-pipe", "to-file", "to-none", "file", "absent"})
        EXPECT_TRUE(SF::DropLinkToNonRegular((dir / name).string())) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to-pipe")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to-none")));
    EXPECT_TRUE(fs::is_symlink(dir / "to-file"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(Contents(dir / "file"), "x");
}

TEST_F(SavedFileTest, AFailedWriteLeavesTheOldFile) {
    Put(dir / "Settings.txt", "old");
    fs::create_directory(dir / "sub");
    std::string why;
    EXPECT_FALSE(SF::WriteAtomically((dir / "sub").string(), "x", why));
    EXPECT_EQ(why, "It is a folder.");
    ::chmod(dir.c_str(), 0500);
    // The write case runs only for a user other than root, because root may create files even in a
    // 0500 folder.
    if (::access((dir / "probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        EXPECT_FALSE(SF::WriteAtomically((dir / "Settings.txt").string(), "new", why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(Contents(dir / "Settings.txt"), "old");
    }
    ::chmod(dir.c_str(), 0700);
}

TEST_F(SavedFileTest, ReadingRefusesWhatIsNoSmallRegularFile) {
    Put(dir / "small", "{\"a\":1}");
    Put(dir / "big", std::string(101, 'x'));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // would block a plain open
    // The limit is 100 bytes, so the 101-byte "big" is TooLarge, while the folder itself is
    // NotRegular like the pipe.
    struct Case { fs::path path; SF::ReadOutcome want; };
    const Case cases[] = {
        {dir / "small", SF::ReadOutcome::Ok},
        {dir / "big", SF::ReadOutcome::TooLarge},
        {dir / "pipe", SF::ReadOutcome::NotRegular},
        {dir, SF::ReadOutcome::NotRegular},
        {dir / "none", SF::ReadOutcome::Missing},
    };
    for (const Case& c : cases) {
        std::string text, why;
        // Read fills text only on Ok; on any other outcome only the outcome is checked.
        EXPECT_EQ(SF::Read(c.path.string(), 100, text, why), c.want) << c.path;
        if (c.want == SF::ReadOutcome::Ok) {
            EXPECT_EQ(text, "{\"a\":1}");
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Defined when GCC reports the address sanitizer through __SANITIZE_ADDRESS__, or when Clang
// reports it through __has_feature.
#define K7Q_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K7Q_ASAN 1
#endif
#endif

TEST_F(SavedFileTest, ReadingTakesTheFilesOwnSizeNotTheLimit) {
#ifdef K7Q_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more than any limit allows";
#else
    Put(dir / "small", "{\"a\":1}");
    // The address-space limit is set only in the forked child, so the test process keeps all of
    // its memory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for a small file, but not for a read of the 64 MiB limit.
        long pages = 0;
        // The first field of /proc/self/statm is the process's total virtual size in pages;
        // multiplied by the page size it gives bytes.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        // The limit is the current size plus 32 MiB, 33554432 bytes. A buffer sized to the 64 MiB
        // limit passed to Read cannot fit in that, while one sized to the 7-byte file can.
        const rlimit lim{now + (32u << 20), now + (32u << 20)};
        ::setrlimit(RLIMIT_AS, &lim);
        std::string text, why;
        int rc = 1;
        try {
            // The exit code tells the outcomes apart: 0 for Ok, 2 for any other outcome, 3 for an
            // exception such as a failed allocation.
            rc = SF::Read((dir / "small").string(), 64u << 20, text, why) == SF::ReadOutcome::Ok ? 0 : 2;
        } catch (...) {
            rc = 3;
        }
        ::_exit(rc);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only a child that exits normally with 0 passes; a child killed by a signal fails the check
    // on WIFEXITED.
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
