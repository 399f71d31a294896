#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <vector>
#include <sys/stat.h>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "common/CaseName.h"
#include "common/FileCalls.h"
#include "common/FileFixture.h"
#include "common/HeldLease.h"
#include "common/MemoryLimit.h"
#include "panels/TapeLines.h"
#include "platform/PathWalk.h"
#include "platform/SavedFile.h"

namespace {

namespace fs = std::filesystem;
namespace SF = k7q::SavedFile;
using k7q::FileProblem;
using k7q::PathWalk::Fd;
using Kind = FileProblem::Kind;
using k7q::testing::beforeRename;
using k7q::testing::recordSyncs;
using k7q::testing::renameFlagsRefused;
using k7q::testing::synced;

using k7q::testing::Contents;
using k7q::testing::GiveAway;
using k7q::testing::kAsRoot;
using k7q::testing::kOther;
using k7q::testing::Mode;
using k7q::testing::Owner;
using k7q::testing::Put;

using SavedFileTest = k7q::testing::TempFolder;

} // namespace

TEST_F(SavedFileTest, ALinkIsWrittenThroughOnlyToARegularFile) {
    fs::create_directory(dir / "elsewhere");
    fs::create_directory(dir / "a folder");
    Put(dir / "elsewhere" / "kept.txt", "old");
    ::chmod((dir / "elsewhere" / "kept.txt").c_str(), 0640);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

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
        const fs::path link = dir / "Memory.txt";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        FileProblem why;
        ASSERT_TRUE(SF::WriteAtomically(link.string(), "{\"new\":1}", why)) << why;
        EXPECT_EQ(Contents(link), "{\"new\":1}");
        EXPECT_EQ(fs::is_symlink(link), c.through);
        if (c.through) {
            EXPECT_EQ(Contents(c.target), "{\"new\":1}");
            EXPECT_EQ(fs::status(c.target).permissions(), fs::perms(0640));
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Nothing is left beside the files.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 4);
}

// A damaged file is copied whole to ".bad"; something that holds no data
// never takes an older copy's place.
TEST_F(SavedFileTest, SetAsideCopiesOnlyWhatHoldsData) {
    const std::string older = "an older copy\r\nfull of lines\r\n";
    fs::create_directory(dir / "a folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    Put(dir / "real", std::string("\0\xff\xfe binary", 10));
    struct Case { const char* name; std::function<void(const fs::path&)> make; SF::AsideOutcome want; };
    const Case cases[] = {
        {"a regular file", [&](const fs::path& p) { Put(p, std::string("\0\xff\xfe binary", 10)); }, SF::AsideOutcome::Copied},
        {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(dir / "real", p); }, SF::AsideOutcome::Copied},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, SF::AsideOutcome::NothingToKeep},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, SF::AsideOutcome::NothingToKeep},
        {"a link to a pipe", [&](const fs::path& p) { fs::create_symlink(dir / "pipe", p); }, SF::AsideOutcome::NothingToKeep},
        {"a link to a folder", [&](const fs::path& p) { fs::create_symlink(dir / "a folder", p); }, SF::AsideOutcome::NothingToKeep},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, SF::AsideOutcome::NothingToKeep},
        {"nothing", [](const fs::path&) {}, SF::AsideOutcome::NothingToKeep},
        {"an empty file", [&](const fs::path& p) { Put(p, ""); }, SF::AsideOutcome::NothingToKeep},
        {"a blank file", [&](const fs::path& p) { Put(p, std::string(10000, ' ') + "\r\n\t\f\v"); },
         SF::AsideOutcome::NothingToKeep},
        {"a blank file but for its end", [&](const fs::path& p) { Put(p, std::string(10000, '\n') + "}"); },
         SF::AsideOutcome::Copied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "PaperData.txt";
        fs::remove_all(file);
        c.make(file);
        Put(dir / "PaperData.txt.bad", older);
        std::string bad;
        FileProblem why;
        EXPECT_EQ(SF::SetAside(file.string(), bad, why), c.want) << why;
        EXPECT_EQ(bad, (dir / "PaperData.txt.bad").string());
        EXPECT_EQ(Contents(bad), c.want == SF::AsideOutcome::Copied ? Contents(file) : older);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bad)));
    }
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// A ".bad" that cannot be replaced: the caller learns that nothing was kept.
TEST_F(SavedFileTest, SetAsideFailsWhenTheCopyCannotBeMade) {
    Put(dir / "Memory.txt", "{damaged");
    fs::create_directories(dir / "Memory.txt.bad" / "inside");
    std::string bad;
    FileProblem why;
    EXPECT_EQ(SF::SetAside((dir / "Memory.txt").string(), bad, why), SF::AsideOutcome::Failed);
    EXPECT_FALSE(why.kind == Kind::None);
    EXPECT_TRUE(fs::is_directory(dir / "Memory.txt.bad" / "inside"));
    EXPECT_EQ(Contents(dir / "Memory.txt"), "{damaged");

    // A link to something that is no file is replaced by the copy, and what
    // it led to is left alone.
    fs::create_directory(dir / "other");
    fs::create_symlink(dir / "other", dir / "Settings.txt.bad");
    Put(dir / "Settings.txt", "{damaged");
    EXPECT_EQ(SF::SetAside((dir / "Settings.txt").string(), bad, why), SF::AsideOutcome::Copied) << why;
    EXPECT_EQ(Contents(dir / "Settings.txt.bad"), "{damaged");
    EXPECT_TRUE(fs::is_empty(dir / "other"));
}

// Another user's file is never replaced, not even by root whom no mode
// stops: not one in the folder, not one a link leads to, not their link.
// The save fails with a reason that names the file.
TEST_F(SavedFileTest, AnotherUsersFileIsNeverReplaced) {
    const fs::path theirs = dir / "theirs", secret = theirs / "memory.txt", file = dir / "Memory.txt";
    fs::create_directory(theirs);
    Put(secret, "their text");
    ::chmod(secret.c_str(), 0600);
    ::chmod(theirs.c_str(), 0700);
    if (!GiveAway(secret) || !GiveAway(theirs)) GTEST_SKIP() << kAsRoot;
    struct Case { const char* name; std::function<void()> make; fs::path named; Kind kind; };
    const Case cases[] = {
        {"a link to their file in their folder", [&] { fs::create_symlink(secret, file); }, secret, Kind::ForeignFile},
        {"their file in this folder", [&] { Put(file, "their text"); GiveAway(file); }, file, Kind::ForeignFile},
        {"their link to a device", [&] { fs::create_symlink("/dev/null", file); GiveAway(file); }, file,
         Kind::ForeignLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        c.make();
        const fs::file_status was = fs::symlink_status(file);
        FileProblem why;
        EXPECT_FALSE(SF::WriteAtomically(file.string(), "{\"Stk-X\":1}", why));
        EXPECT_EQ(why.kind, c.kind) << why;
        EXPECT_EQ(why.path, c.named.string());
        EXPECT_EQ(why.owner, kOther);
        EXPECT_EQ(fs::symlink_status(file).type(), was.type());
        EXPECT_EQ(Owner(c.named), kOther);
        EXPECT_EQ(Contents(secret), "their text");
        EXPECT_EQ(Owner(secret), kOther);
        EXPECT_EQ(Mode(secret), 0600);
    }
    // Nothing was made beside either.
    EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    // Nor is their copy set aside replaced.
    fs::remove(file);
    Put(file, "{damaged");
    fs::create_symlink(secret, dir / "Memory.txt.bad");
    std::string bad;
    FileProblem why;
    EXPECT_EQ(SF::SetAside(file.string(), bad, why), SF::AsideOutcome::Failed);
    EXPECT_EQ(why.kind, Kind::ForeignFile) << why;
    EXPECT_EQ(Contents(secret), "their text");
}

// A link is followed only when it is the user's own, at every link of its
// chain and in the folders on the way; another user's link fails the save
// and names that link. The same holds for a copy set aside.
TEST_F(SavedFileTest, ALinkIsFollowedOnlyWhenItIsTheUsersOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    // `name` empty: the saved name itself; `to` "@...": absolute, in `dir`.
    struct Link { const char* name; const char* to; bool theirs; };
    struct Case { const char* name; std::vector<Link> links; bool theirFile; const char* named; };
    const Case cases[] = {
        {"own link to own file", {{"", "real/file.txt", false}}, false, nullptr},
        {"own absolute link to own file", {{"", "@/real/file.txt", false}}, false, nullptr},
        {"own link to own link to own file", {{"", "hop", false}, {"hop", "real/file.txt", false}}, false, nullptr},
        {"own link through own folder link", {{"", "via/file.txt", false}, {"via", "real", false}}, false, nullptr},
        {"their link to own file", {{"", "real/file.txt", true}}, false, ""},
        {"their link to own link", {{"", "hop", true}, {"hop", "real/file.txt", false}}, false, ""},
        {"own link to their link", {{"", "hop", false}, {"hop", "real/file.txt", true}}, false, "hop"},
        {"own, own, then their link",
         {{"", "hop", false}, {"hop", "@/hop2", false}, {"hop2", "real/file.txt", true}}, false, "hop2"},
        {"their folder link on the way", {{"", "via/file.txt", false}, {"via", "real", true}}, false, "via"},
        {"own link to their file", {{"", "real/file.txt", false}}, true, "real/file.txt"},
    };
    const fs::path file = dir / "real" / "file.txt";
    for (const bool aside : {false, true}) {
        const fs::path saved = dir / (aside ? "Memory.txt.bad" : "Settings.txt");
        const std::string text = aside ? "{damaged" : "{\"new\":1}";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (aside ? ", a copy set aside" : ", a save"));
            for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            fs::create_directory(dir / "real");
            Put(file, "old");
            if (c.theirFile) GiveAway(file);
            for (const Link& l : c.links) {
                const fs::path at = *l.name ? dir / l.name : saved;
                fs::create_symlink(l.to[0] == '@' ? dir.string() + (l.to + 1) : std::string(l.to), at);
                if (l.theirs) GiveAway(at);
            }
            std::string bad;
            FileProblem why;
            bool ok;
            if (aside) {
                Put(dir / "Memory.txt", text);
                ok = SF::SetAside((dir / "Memory.txt").string(), bad, why) == SF::AsideOutcome::Copied;
            } else {
                ok = SF::WriteAtomically(saved.string(), text, why);
            }
            EXPECT_EQ(ok, c.named == nullptr) << why;
            EXPECT_EQ(Contents(file), ok ? text : "old");
            EXPECT_EQ(Owner(file), c.theirFile ? kOther : ::geteuid());
            if (c.named) {
                const fs::path named = *c.named ? dir / c.named : saved;
                EXPECT_EQ(why.kind, c.theirFile ? Kind::ForeignFile : Kind::ForeignLink) << why;
                EXPECT_EQ(why.path, named.string());
            }
            for (const Link& l : c.links) {
                const fs::path at = *l.name ? dir / l.name : saved;
                EXPECT_TRUE(fs::is_symlink(at)) << at;
                EXPECT_EQ(Owner(at), l.theirs ? kOther : ::geteuid()) << at;
            }
            for (const fs::path& folder : {dir, dir / "real"})
                for (const auto& e : fs::directory_iterator(folder))
                    EXPECT_FALSE(SF::IsTemporaryName(e.path().filename().string())) << e.path();
        }
    }
}

// A copy set aside lets in no one its file keeps out, whatever the umask or
// an older copy's mode; its group bits stand only for the file's own group.
struct AsideCase {
    const char* name;
    int mode;
    bool given;  // another user's file in their folder, through a link (root only)
    int olderCopy;
    int want;
};
struct ACopySetAside : SavedFileTest, ::testing::WithParamInterface<AsideCase> {};
TEST_P(ACopySetAside, IsNeverMoreReadableThanItsFile) {
    const AsideCase& c = GetParam();
    const fs::path theirs = dir / "theirs", file = dir / "Memory.txt", bad = dir / "Memory.txt.bad";
    const fs::path source = c.given ? theirs / "memory.txt" : file;
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0700);
    if (c.given && !GiveAway(theirs)) GTEST_SKIP() << kAsRoot;
    const mode_t umaskWas = ::umask(022);
    Put(source, "{damaged");
    ::chmod(source.c_str(), static_cast<mode_t>(c.mode));
    if (c.given) {
        GiveAway(source);
        fs::create_symlink(source, file);
    }
    if (c.olderCopy >= 0) {
        Put(bad, "older");
        ::chmod(bad.c_str(), static_cast<mode_t>(c.olderCopy));
    }
    std::string made;
    FileProblem why;
    const SF::AsideOutcome got = SF::SetAside(file.string(), made, why);
    ::umask(umaskWas);
    ASSERT_EQ(got, SF::AsideOutcome::Copied) << why;
    EXPECT_EQ(Contents(bad), "{damaged");
    EXPECT_EQ(Mode(bad), c.want);
    EXPECT_EQ(Owner(bad), ::geteuid());
}
INSTANTIATE_TEST_SUITE_P(Modes, ACopySetAside,
                         ::testing::Values(AsideCase{"private", 0600, false, -1, 0600},
                                           AsideCase{"private, an older copy open to all", 0600, false, 0666, 0600},
                                           AsideCase{"read-only to its owner", 0400, false, -1, 0600},
                                           AsideCase{"open to its group", 0640, false, -1, 0640},
                                           AsideCase{"open to all", 0644, false, -1, 0644},
                                           AsideCase{"open to all, the umask narrower", 0666, false, -1, 0644},
                                           AsideCase{"another user's, private, through a link", 0600, true, -1, 0600},
                                           AsideCase{"another user's, open to their group", 0640, true, -1, 0600},
                                           AsideCase{"another user's, open to all", 0644, true, 0600, 0600}),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

TEST_F(SavedFileTest, AFolderInTheFilesPlaceIsNotWritten) {
    fs::create_directory(dir / "sub");
    FileProblem why;
    EXPECT_FALSE(SF::WriteAtomically((dir / "sub").string(), "x", why));
    EXPECT_EQ(why.kind, Kind::IsFolder) << why;
}

TEST_F(SavedFileTest, AFailedWriteLeavesTheOldFile) {
    Put(dir / "Settings.txt", "old");
    ::chmod(dir.c_str(), 0500);
    if (::access(dir.c_str(), W_OK) == 0) {
        ::chmod(dir.c_str(), 0700);
        GTEST_SKIP() << "a read-only folder is writable to whoever runs the tests (root)";
    }
    FileProblem why;
    EXPECT_FALSE(SF::WriteAtomically((dir / "Settings.txt").string(), "new", why));
    EXPECT_FALSE(why.kind == Kind::None);
    EXPECT_EQ(Contents(dir / "Settings.txt"), "old");
    ::chmod(dir.c_str(), 0700);
}

TEST_F(SavedFileTest, ReadingRefusesWhatIsNoSmallRegularFile) {
    Put(dir / "small", "{\"a\":1}");
    Put(dir / "big", std::string(101, 'x'));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // would block a plain open
    struct Case { fs::path path; SF::ReadOutcome want; };
    const Case cases[] = {
        {dir / "small", SF::ReadOutcome::Ok},
        {dir / "big", SF::ReadOutcome::TooLarge},
        {dir / "pipe", SF::ReadOutcome::NotRegular},
        {dir, SF::ReadOutcome::NotRegular},
        {dir / "none", SF::ReadOutcome::Missing},
    };
    for (const Case& c : cases) {
        std::string text;
        FileProblem why;
        EXPECT_EQ(SF::Read(c.path.string(), 100, text, why), c.want) << c.path;
        if (c.want == SF::ReadOutcome::Ok) {
            EXPECT_EQ(text, "{\"a\":1}");
        }
    }
}

TEST_F(SavedFileTest, ReadingTheTailOfAFileOfAnySize) {
    Put(dir / "ten", "0123456789");
    struct Case { std::size_t size; const char* text; bool fromStart; };
    for (const Case& c : {Case{4, "6789", false}, Case{9, "123456789", false}, Case{10, "0123456789", true},
                          Case{64, "0123456789", true}, Case{0, "", false}}) {
        std::string text = "old";
        FileProblem why;
        bool fromStart = !c.fromStart;
        ASSERT_EQ(SF::ReadTail((dir / "ten").string(), c.size, text, why, fromStart), SF::ReadOutcome::Ok) << why;
        EXPECT_EQ(text, c.text) << c.size;
        EXPECT_EQ(fromStart, c.fromStart) << c.size;
    }
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string text;
    FileProblem why;
    bool fromStart = false;
    EXPECT_EQ(SF::ReadTail((dir / "pipe").string(), 4, text, why, fromStart), SF::ReadOutcome::NotRegular);
    EXPECT_EQ(SF::ReadTail((dir / "none").string(), 4, text, why, fromStart), SF::ReadOutcome::Missing);
}

TEST_F(SavedFileTest, ReadingTakesTheFilesOwnSizeNotTheLimit) {
#ifdef K7Q_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more than any limit allows";
#else
    Put(dir / "small", "{\"a\":1}");
    // Room for a small file, but not for a read of the 64 MiB limit.
    const int rc = k7q::testing::UnderMemoryLimit(32u << 20, [&] {
        std::string text;
        FileProblem why;
        return SF::Read((dir / "small").string(), 64u << 20, text, why) == SF::ReadOutcome::Ok ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
#endif
}

// A link flipped between a file and a pipe or a device while it is read:
// what is read is the file or nothing, and the pipe or device is never
// opened (a plain open would block on the pipe, or act on the device).
TEST_F(SavedFileTest, AFlippingLinkNeverOpensAPipeOrADevice) {
    Put(dir / "file", "{\"a\":1}");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const fs::path& other : {dir / "pipe", fs::path("/dev/null")}) {
        SCOPED_TRACE(other);
        int devicesOpened = 0;
        // Another process flips it, as another program would.
        const std::string next = (dir / "next").string(), flip = (dir / "flip").string(),
                          targets[2] = {other.string(), (dir / "file").string()};
        const pid_t flipper = ::fork();
        ASSERT_GE(flipper, 0);
        if (flipper == 0) {
            for (int i = 0;; ++i) {
                ::unlink(next.c_str());
                ::symlink(targets[i % 2].c_str(), next.c_str());
                ::rename(next.c_str(), flip.c_str());
            }
        }
        k7q::testing::CountDeviceOpens(devicesOpened);
        int read = 0, refused = 0;
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            FileProblem why;
            const SF::ReadOutcome got = SF::Read((dir / "flip").string(), 100, text, why);
            if (got == SF::ReadOutcome::Ok) {
                ++read;
                EXPECT_EQ(text, "{\"a\":1}");
            } else if (got == SF::ReadOutcome::NotRegular) {
                ++refused;
            } else {
                EXPECT_EQ(got, SF::ReadOutcome::Missing) << why;
            }
        }
        k7q::testing::afterOpen = nullptr;
        ::kill(flipper, SIGKILL);
        ::waitpid(flipper, nullptr, 0);
        EXPECT_EQ(devicesOpened, 0);
        EXPECT_GT(read, 0);
        EXPECT_GT(refused, 0);
    }
}

// A save holds its temporary until the rename has moved it: a sweep by
// another save in that moment leaves it, however old it looks.
TEST_F(SavedFileTest, ASweepBeforeTheRenameLeavesTheTemporary) {
    bool swept = false;
    beforeRename = [&](int at, const char* temp) {
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(at, temp, hourAgo, 0), 0);  // a save on a very slow disk
        FileProblem why;
        swept = SF::WriteAtomically((dir / "Settings.txt").string(), "{}", why);
    };
    FileProblem why;
    const bool saved = SF::WriteAtomically((dir / "Memory.txt").string(), "{\"a\":1}", why);
    beforeRename = nullptr;
    ASSERT_TRUE(swept);
    EXPECT_TRUE(saved) << why;
    EXPECT_EQ(Contents(dir / "Memory.txt"), "{\"a\":1}");
}

// What others do in a folder they can write (not sticky) between the
// save's check and its rename; `noFlags`: on a file system that takes no
// flags on a rename.
struct RaceCase {
    const char* name;
    bool theirs;       // what they put there is another user's (root only)
    bool fileAtCheck;  // the user's file is there when the save looks
    bool noFlags;
};
struct SavedFileRace : SavedFileTest, ::testing::WithParamInterface<RaceCase> {
    fs::path file;
    void SetUp() override {
        SavedFileTest::SetUp();
        if (GetParam().theirs && ::geteuid() != 0) GTEST_SKIP() << kAsRoot;
        ::chmod(dir.c_str(), 0777);
        file = dir / "Memory.txt";
        if (GetParam().fileAtCheck) Put(file, "the user's");
        renameFlagsRefused = GetParam().noFlags;
    }
    void TearDown() override {
        beforeRename = nullptr;
        renameFlagsRefused = false;
        SavedFileTest::TearDown();
    }
    // A file as they make it: private, and theirs where the row says so.
    void Make(const fs::path& p) const {
        Put(p, "their text");
        ::chmod(p.c_str(), 0600);
        if (GetParam().theirs) GiveAway(p);
    }
    std::size_t Entries() const { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }
};
std::string RaceName(const ::testing::TestParamInfo<RaceCase>& info) {
    return k7q::testing::CaseName(info.param.name);
}

// A file put at the name: theirs is never replaced, nor is a file other
// than the one checked; the save fails naming it and leaves nothing. Where
// the file system takes no flags on a rename, the file is looked at once
// more just before it is replaced.
using AFileTakesTheName = SavedFileRace;
TEST_P(AFileTakesTheName, AndIsNotReplaced) {
    const RaceCase& c = GetParam();
    beforeRename = [&](int, const char*) {
        Make(dir / "made");
        ASSERT_EQ(::rename((dir / "made").c_str(), file.c_str()), 0);
    };
    FileProblem why;
    EXPECT_FALSE(SF::WriteAtomically(file.string(), "{\"Stk-X\":1}", why));
    beforeRename = nullptr;
    EXPECT_EQ(why.kind, c.theirs ? Kind::ForeignFile : Kind::ReplacedInSave) << why;
    EXPECT_EQ(why.path, file.string());
    EXPECT_EQ(Contents(file), "their text");
    EXPECT_EQ(Owner(file), c.theirs ? kOther : ::geteuid());
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(Entries(), 1u);
    // With nobody in the way, a file is made and then replaced.
    fs::remove(file);
    for (const char* text : {"made", "replaced"}) {
        EXPECT_TRUE(SF::WriteAtomically(file.string(), text, why)) << why;
        EXPECT_EQ(Contents(file), text);
    }
    EXPECT_EQ(Entries(), 1u);
}
INSTANTIATE_TEST_SUITE_P(
    Race, AFileTakesTheName,
    ::testing::Values(RaceCase{"their file where the user's was", true, true, false},
                      RaceCase{"their file where none was", true, false, false},
                      RaceCase{"another file of the user's where the one checked was", false, true, false},
                      RaceCase{"their file where the user's was, renames without flags", true, true, true},
                      RaceCase{"their file where none was, renames without flags", true, false, true},
                      RaceCase{"another file of the user's, renames without flags", false, true, true}),
    RaceName);

// The temporary moved away and another file put at its name: the rename
// would give the name to that file. The save is undone and fails, and the
// name holds what it held before.
using TheTemporaryIsSwapped = SavedFileRace;
TEST_P(TheTemporaryIsSwapped, AndTheSaveIsUndone) {
    const RaceCase& c = GetParam();
    beforeRename = [&](int at, const char* temp) {
        ASSERT_EQ(::renameat(at, temp, AT_FDCWD, (dir / "stolen").c_str()), 0);
        Make(dir / "made");
        ASSERT_EQ(::renameat(AT_FDCWD, (dir / "made").c_str(), at, temp), 0);
    };
    FileProblem why;
    EXPECT_FALSE(SF::WriteAtomically(file.string(), "{\"Stk-X\":1}", why));
    beforeRename = nullptr;
    EXPECT_EQ(why.kind, Kind::TemporaryMoved) << why;
    EXPECT_EQ(why.path, file.string());
    if (c.fileAtCheck) {
        EXPECT_EQ(Contents(file), "the user's");
        EXPECT_EQ(Owner(file), ::geteuid());
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
    // Their file is where they put it, as it was.
    int theirs = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (Contents(e.path()) != "their text") continue;
        ++theirs;
        EXPECT_EQ(Owner(e.path()), c.theirs ? kOther : ::geteuid());
        EXPECT_TRUE(SF::IsTemporaryName(e.path().filename().string())) << e.path();
    }
    EXPECT_EQ(theirs, 1);
}
INSTANTIATE_TEST_SUITE_P(
    Race, TheTemporaryIsSwapped,
    ::testing::Values(RaceCase{"their file where the user's was", true, true, false},
                      RaceCase{"their file where none was", true, false, false},
                      RaceCase{"the user's other file where the user's was", false, true, false},
                      RaceCase{"the user's other file where none was", false, false, false},
                      RaceCase{"their file where none was, renames without flags", true, false, true}),
    RaceName);

// The file removed between the check and the rename: the save makes it as
// where none was, rather than failing.
using TheFileVanishes = SavedFileRace;
TEST_P(TheFileVanishes, AndTheSaveMakesItAnew) {
    beforeRename = [&](int, const char*) { ASSERT_EQ(::unlink(file.c_str()), 0); };
    FileProblem why;
    EXPECT_TRUE(SF::WriteAtomically(file.string(), "{\"Stk-X\":1}", why)) << why;
    EXPECT_EQ(Contents(file), "{\"Stk-X\":1}");
    EXPECT_EQ(Entries(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Race, TheFileVanishes,
                         ::testing::Values(RaceCase{"renames with flags", false, true, false},
                                           RaceCase{"renames without flags", false, true, true}),
                         RaceName);

TEST_F(SavedFileTest, TheFolderIsSyncedAfterTheRename) {
    synced.clear();
    recordSyncs = true;
    FileProblem why;
    const bool ok = SF::WriteAtomically((dir / "Memory.txt").string(), "{}", why);
    recordSyncs = false;
    ASSERT_TRUE(ok) << why;
    ASSERT_FALSE(synced.empty());
    EXPECT_EQ(synced.back(), fs::canonical(dir).string());
}

// The temporary's name does not grow with the target's: every name the
// folder takes can be saved, and nothing is left beside it.
TEST_F(SavedFileTest, TheLongestNameCanBeSaved) {
    const std::string name(255, 'm');
    FileProblem why;
    ASSERT_TRUE(SF::WriteAtomically((dir / name).string(), "new", why)) << why;
    ASSERT_TRUE(SF::WriteAtomically((dir / name).string(), "newer", why)) << why;
    EXPECT_EQ(Contents(dir / name), "newer");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
}

// A save killed before its rename leaves a temporary; the next save removes
// it, but never one that a save still holds, nor one just made.
TEST_F(SavedFileTest, TemporariesOfAKilledSaveAreRemoved) {
    const auto age = [&](const std::string& name, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    };
    const std::string stale = ".corvane-0badf00d.tmp", held = ".corvane-12345678.tmp", fresh = ".corvane-abcdef01.tmp";
    for (const std::string& n : {stale, held, fresh}) Put(dir / n, "half a save");
    age(stale, 3600);
    age(held, 3600);
    Put(dir / "notes.tmp", "not ours");
    age("notes.tmp", 3600);
    const int lock = ::open((dir / held).c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // a save in another process

    FileProblem why;
    ASSERT_TRUE(SF::WriteAtomically((dir / "Memory.txt").string(), "{}", why)) << why;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / held));
    EXPECT_TRUE(fs::exists(dir / fresh));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp"));
    ::close(lock);
    for (const char* n : {".corvane-0badf00d.tmp", ".corvane-ABCDEF01.tmp", ".corvane-0badf00.tmp", "corvane-0badf00d.tmp"})
        EXPECT_EQ(SF::IsTemporaryName(n), n == stale) << n;
}

// Where /proc is missing, the sweep removes a killed save's temporary only
// in a folder that no one else can change, and a file there is read; in
// one that others can write in, the temporary is left and a read is
// refused, saying /proc is needed.
TEST_F(SavedFileTest, WithoutProcOnlyAFolderNoOneElseCanChangeIsSweptAndRead) {
    const std::string stale = ".corvane-0badf00d.tmp";
    for (const mode_t mode : {0700, 0777}) {
        SCOPED_TRACE(mode);
        Put(dir / stale, "half a save");
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / stale).c_str(), hourAgo, 0), 0);
        ::chmod(dir.c_str(), mode);
        k7q::testing::procFdMissing = true;
        std::string text;
        FileProblem why;
        const bool saved = SF::WriteAtomically((dir / "Memory.txt").string(), "{}", why);
        const SF::ReadOutcome read = SF::Read((dir / "Memory.txt").string(), SF::kMaxSize, text, why);
        k7q::testing::procFdMissing = false;
        EXPECT_TRUE(saved) << why;
        EXPECT_EQ(fs::exists(dir / stale), mode == 0777);
        if (mode == 0777) {
            EXPECT_EQ(read, SF::ReadOutcome::Failed);
            EXPECT_EQ(why.kind, Kind::NeedsProc) << why;
        } else {
            EXPECT_EQ(read, SF::ReadOutcome::Ok) << why;
            EXPECT_EQ(text, "{}");
        }
    }
    ::chmod(dir.c_str(), 0700);
}

// A save whose temporary cannot be locked would leave it to another
// start's sweep: it fails and keeps the previous file, unless the file
// system takes no locks at all, where no sweep can lock a temporary either.
// A folder that cannot be synced fails a save that is in place (it may not
// survive a crash), unless the file system cannot sync folders at all.
TEST_F(SavedFileTest, ALockOrAFolderSyncThatFailsFailsTheSave) {
    const std::string stale = ".corvane-0badf00d.tmp";
    struct Case { const char* name; int* hook; int err; bool saves; bool kept; };
    const Case cases[] = {
        {"the lock refused", &k7q::testing::flockError, EWOULDBLOCK, false, true},
        {"no locks here", &k7q::testing::flockError, EINVAL, true, false},
        {"NFS without locks", &k7q::testing::flockError, ENOLCK, true, false},
        {"the folder's sync fails", &k7q::testing::folderSyncError, EIO, false, false},
        {"no folder syncs here", &k7q::testing::folderSyncError, EINVAL, true, false},
        {"a read-only file system", &k7q::testing::folderSyncError, EROFS, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(dir / "Memory.txt", "old");
        Put(dir / stale, "half a save");
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / stale).c_str(), hourAgo, 0), 0);
        *c.hook = c.err;
        FileProblem why;
        bool kept = !c.kept;
        const bool saved = SF::WriteAtomically((dir / "Memory.txt").string(), "new", why, SF::Folder::Kept, &kept);
        *c.hook = 0;
        EXPECT_EQ(saved, c.saves) << why;
        if (!saved) {
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(why.err, c.err) << why;
            EXPECT_EQ(why.kind, c.hook == &k7q::testing::flockError ? Kind::NotLocked : Kind::NotSynced) << why;
        }
        EXPECT_EQ(Contents(dir / "Memory.txt"), c.kept ? "old" : "new");
        // A sweep that cannot lock removes nothing.
        if (c.hook == &k7q::testing::flockError) {
            EXPECT_TRUE(fs::exists(dir / stale));
        }
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_TRUE(e.path().filename() == stale || !SF::IsTemporaryName(e.path().filename().string())) << e.path();
    }
    // Nothing was there: nothing is kept.
    k7q::testing::folderSyncError = EIO;
    FileProblem why;
    bool kept = true;
    EXPECT_FALSE(SF::WriteAtomically((dir / "new.txt").string(), "new", why, SF::Folder::Kept, &kept));
    k7q::testing::folderSyncError = 0;
    EXPECT_FALSE(kept);
}

// Another user's save in a shared folder is theirs, however old it looks.
TEST_F(SavedFileTest, AnotherUsersTemporaryIsLeft) {
    const fs::path theirs = dir / ".corvane-0000beef.tmp";
    Put(theirs, "half a save");
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, theirs.c_str(), hourAgo, 0), 0);
    if (!GiveAway(theirs)) GTEST_SKIP() << kAsRoot;
    FileProblem why;
    ASSERT_TRUE(SF::WriteAtomically((dir / "Memory.txt").string(), "{}", why)) << why;
    EXPECT_TRUE(fs::exists(theirs));
}

// In a folder others share (a memory file saved into a sticky folder open
// to all), a temporary that another user's program holds under a lease is
// never opened: the open would wait up to the lease-break time (45 s) and
// ask their program to let go. One of the user's own is opened without
// waiting and left.
TEST_F(SavedFileTest, ALeasedTemporaryIsLeftWithoutWaiting) {
    if (::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    ::chmod(dir.c_str(), 01777);
    for (const bool theirs : {true, false}) {
        SCOPED_TRACE(theirs ? "another user's" : "the user's own");
        const fs::path held = dir / (theirs ? ".corvane-0000beef.tmp" : ".corvane-0000f00d.tmp");
        Put(held, "half a save");
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, held.c_str(), hourAgo, 0), 0);
        const uid_t owner = theirs ? kOther : ::geteuid();
        ASSERT_EQ(::chown(held.c_str(), owner, owner), 0);
        k7q::testing::HeldLease lease;
        if (!lease.Take(held.string(), owner)) GTEST_SKIP() << "no lease can be taken here";
        FileProblem why;
        EXPECT_TRUE(SF::WriteAtomically((dir / "m.k7q").string(), "{}", why, SF::Folder::Chosen)) << why;
        EXPECT_EQ(Contents(dir / "m.k7q"), "{}");
        EXPECT_TRUE(fs::exists(held));
        const bool broken = lease.Broken();
        if (theirs) {
            EXPECT_FALSE(broken) << "their file was opened";
        }
    }
}

// A write past the file-size limit (ulimit -f) fails as any failed write
// does, even where part of it was written: the save reports it, keeps the
// previous file and leaves no temporary. Run in a child, which the limit's
// signal would otherwise end.
TEST_F(SavedFileTest, AWritePastTheFileSizeLimitFailsAndKeepsThePreviousFile) {
    const fs::path settings = dir / "Settings.txt";
    Put(settings, "the previous settings");
    const std::string text(636, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SF::FailWritesPastTheSizeLimit();
        const rlimit limit{512, 512};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        FileProblem why;
        bool kept = false;
        int wrong = 0;
        if (SF::WriteAtomically(settings.string(), text, why, SF::Folder::Kept, &kept)) wrong |= 1;
        if (why.kind != Kind::NotWritten || why.err != EFBIG || why.size != 512) wrong |= 2;
        if (!kept) wrong |= 4;
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: not said as a write that failed, 4: the previous file not kept";
    EXPECT_EQ(Contents(settings), "the previous settings");
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path(), settings);
}

// Reading and setting aside go the way a save goes: another user's link,
// wherever it stands, is refused and named, and nothing is copied aside.
// Their link to a file only root can read (a 0644 file in a 0700 folder of
// root's) gives them nothing.
TEST_F(SavedFileTest, ReadingAndSettingAsideNeverFollowAnotherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    const fs::path closed = dir / "closed", secret = closed / "secret";
    fs::create_directory(closed);
    ::chmod(closed.c_str(), 0700);
    Put(secret, "root's own text");
    ::chmod(secret.c_str(), 0644);
    // `theirs`: the link in `links` that belongs to the other user.
    struct Case { const char* name; std::vector<std::pair<const char*, std::string>> links; const char* theirs; };
    const Case cases[] = {
        {"the file's own name", {{"data/Settings.txt", secret.string()}}, "data/Settings.txt"},
        {"a link further on",
         {{"data/Settings.txt", (dir / "hop").string()}, {"hop", secret.string()}}, "hop"},
        {"a folder on the way", {{"data/Settings.txt", (dir / "via/secret").string()}, {"via", closed.string()}},
         "via"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"data", "hop", "via"}) fs::remove_all(dir / n);
        fs::create_directory(dir / "data");
        for (const auto& [at, to] : c.links) {
            fs::create_symlink(to, dir / at);
            if (std::string(at) == c.theirs) GiveAway(dir / at);
        }
        const std::string path = (dir / "data/Settings.txt").string(),
                          named = (dir / c.theirs).string();
        std::string text, bad;
        FileProblem why;
        EXPECT_EQ(SF::Read(path, SF::kMaxSize, text, why), SF::ReadOutcome::Failed);
        EXPECT_EQ(why.kind, Kind::ForeignLink) << why;
        EXPECT_EQ(why.path, named);
        EXPECT_EQ(text, "");
        why = {};
        EXPECT_EQ(SF::SetAside(path, bad, why), SF::AsideOutcome::Failed);
        EXPECT_EQ(why.kind, Kind::ForeignLink) << why;
        EXPECT_EQ(why.path, named);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data/Settings.txt.bad")));
    }
}

// Runs `body` as a user whom modes stop: whoever runs the tests, or uid
// 65534 where that is root, which then owns `dir`. Its exit code.
int AsAUser(const fs::path& dir, const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    for (const auto& e : fs::recursive_directory_iterator(dir)) ::lchown(e.path().c_str(), kOther, kOther);
    ::chown(dir.c_str(), kOther, kOther);
    return k7q::testing::RunAs(kOther, body);
}

// Only "no such file" is nothing to keep: a saved file that is there but
// cannot be read (closed to its owner, its folder closed for a moment) is
// not read, not copied, and refused as a copy to set aside, so nothing is
// saved over it.
TEST_F(SavedFileTest, AFileThatIsThereButCannotBeReadIsKept) {
    fs::create_directory(dir / "data");
    Put(dir / "data/Settings.txt", "{\"DECS\":4}");
    Put(dir / "data/Memory.txt", "{\"REG-01\":5}");
    ::chmod((dir / "data/Memory.txt").c_str(), 0);
    const std::string settings = (dir / "data/Settings.txt").string(), memory = (dir / "data/Memory.txt").string();
    const int rc = AsAUser(dir, [&] {
        int failed = 0;
        std::string text, bad;
        FileProblem why;
        // Each check that fails sets its own bit.
        const auto kept = [&](const std::string& path, int bit) {
            why = {};
            if (SF::Read(path, SF::kMaxSize, text, why) != SF::ReadOutcome::Failed || why.kind == Kind::None) failed |= bit;
            why = {};
            if (SF::SetAside(path, bad, why) != SF::AsideOutcome::Failed || why.kind == Kind::None) failed |= bit << 1;
        };
        kept(memory, 1);
        ::chmod((dir / "data").c_str(), 0);
        kept(settings, 4);
        ::chmod((dir / "data").c_str(), 0700);
        if (SF::SetAside((dir / "data/none").string(), bad, why) != SF::AsideOutcome::NothingToKeep) failed |= 16;
        return failed;
    });
    EXPECT_EQ(rc, 0);
    ::chmod((dir / "data").c_str(), 0700);
    EXPECT_FALSE(fs::exists(dir / "data/Settings.txt.bad"));
    EXPECT_FALSE(fs::exists(dir / "data/Memory.txt.bad"));
    EXPECT_EQ(Contents(dir / "data/Settings.txt"), "{\"DECS\":4}");
}

// A folder path longer than the system takes whole (PATH_MAX): reading,
// setting aside and saving reach it part by part, all alike.
TEST_F(SavedFileTest, ALongPathIsReadAsItIsSaved) {
    std::string folder = dir.string();
    {
        Fd at{::open(dir.c_str(), O_PATH | O_DIRECTORY)};
        while (folder.size() < 4100) {
            const std::string part(200, static_cast<char>('a' + folder.size() % 26));
            ASSERT_EQ(::mkdirat(at.fd, part.c_str(), 0700), 0);
            at = Fd{::openat(at.fd, part.c_str(), O_PATH | O_DIRECTORY)};
            folder += "/" + part;
        }
    }
    const std::string settings = folder + "/Settings.txt", tape = folder + "/PaperData.txt";
    std::string text, bad;
    FileProblem why;
    ASSERT_EQ(SF::Read(settings, SF::kMaxSize, text, why), SF::ReadOutcome::Missing) << why;
    ASSERT_TRUE(SF::WriteAtomically(settings, "{damaged", why)) << why;
    EXPECT_EQ(SF::Read(settings, SF::kMaxSize, text, why), SF::ReadOutcome::Ok) << why;
    EXPECT_EQ(text, "{damaged");
    bool fromStart = false;
    EXPECT_EQ(SF::ReadTail(settings, 4, text, why, fromStart), SF::ReadOutcome::Ok) << why;
    EXPECT_EQ(text, "aged");
    ASSERT_EQ(SF::SetAside(settings, bad, why), SF::AsideOutcome::Copied) << why;
    EXPECT_EQ(SF::Read(bad, SF::kMaxSize, text, why), SF::ReadOutcome::Ok) << why;
    EXPECT_EQ(text, "{damaged");
    // The tape, as the core saves and opens it.
    k7q::TapeLines lines;
    lines.Append("12 ENTER", "12.00");
    std::string error;
    ASSERT_TRUE(lines.Save(tape, error)) << error;
    k7q::TapeLines back;
    ASSERT_TRUE(back.Load(tape, error)) << error;
    EXPECT_EQ(back.Size(), 1u);
}

// A data folder that belongs to another user is read-only to the
// calculator, whoever runs it (root with the user's HOME): nothing is
// written, set aside or made in it, and the reason says whose it is.
TEST_F(SavedFileTest, AnotherUsersFolderIsReadOnly) {
    const fs::path data = dir / "data";
    fs::create_directory(data);
    Put(data / "Settings.txt", "{damaged");
    if (!GiveAway(data / "Settings.txt") || !GiveAway(data)) GTEST_SKIP() << kAsRoot;
    std::string text, bad;
    FileProblem why;
    EXPECT_EQ(SF::Read((data / "Settings.txt").string(), SF::kMaxSize, text, why), SF::ReadOutcome::Ok) << why;
    EXPECT_EQ(SF::SetAside((data / "Settings.txt").string(), bad, why), SF::AsideOutcome::Failed);
    EXPECT_EQ(why.kind, Kind::ForeignFolder) << why;
    EXPECT_EQ(why.path, data.string());
    EXPECT_EQ(why.owner, kOther);
    for (const char* name : {"Settings.txt", "Memory.txt", "PaperData.txt"}) {
        SCOPED_TRACE(name);
        why = {};
        EXPECT_FALSE(SF::WriteAtomically((data / name).string(), "{}", why));
        EXPECT_EQ(why.kind, Kind::ForeignFolder) << why;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
    EXPECT_EQ(Contents(data / "Settings.txt"), "{damaged");
    EXPECT_EQ(Owner(data / "Settings.txt"), kOther);
    // A memory file the user chose may go into a folder of another user's
    // they can write in, still never over a file of theirs.
    why = {};
    EXPECT_TRUE(SF::WriteAtomically((data / "mine.k7q").string(), "{}", why, SF::Folder::Chosen)) << why;
    EXPECT_EQ(Owner(data / "mine.k7q"), ::geteuid());
    EXPECT_FALSE(SF::WriteAtomically((data / "Settings.txt").string(), "{}", why, SF::Folder::Chosen));
    EXPECT_EQ(why.kind, Kind::ForeignFile) << why;
    EXPECT_EQ(Contents(data / "Settings.txt"), "{damaged");
}

// Root's link in a folder of root's (a sticky one, as /tmp) that leads to
// no regular file is followed, and is then one a save would replace: the
// save is refused, and the reason names root and says nothing untrue of
// the folder the link stands in. Set up by root, run as kOther.
TEST_F(SavedFileTest, RootsLinkInRootsFolderIsNotReplacedAndTheReasonIsTrue) {
    if (::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    ::chmod(dir.c_str(), 0755);
    const fs::path shared = dir / "shared", link = shared / "Memory.txt";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_symlink("/dev/null", link);
    const int rc = k7q::testing::RunAs(kOther, [&] {
        FileProblem why;
        int wrong = 0;
        if (SF::WriteAtomically(link.string(), "{}", why)) wrong |= 1;
        if (why.kind != Kind::ForeignLink || why.path != link.string() || why.owner != 0) wrong |= 2;
        const std::string said = k7q::FileReasons::Why(why);
        if (said.rfind("\"" + link.string() + "\" is a link of root,", 0) != 0) wrong |= 4;
        if (said.find("not root's") != std::string::npos) wrong |= 8;
        return wrong;
    });
    EXPECT_EQ(rc, 0) << "1: saved, 2: not named as root's link, 4: not said to be root's, 8: said to stand in a "
                        "folder that is not root's";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
}
