#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "common/CaseName.h"
#include "common/FileCalls.h"
#include "common/FileFixture.h"
#include "common/HeldLease.h"
#include "platform/PathWalk.h"
#include "platform/SavedFile.h"

namespace {

namespace fs = std::filesystem;
namespace PW = k7q::PathWalk;
using PW::Status;
using Kind = k7q::FileProblem::Kind;

using k7q::testing::kAsRoot;
using k7q::testing::kOther;
using k7q::testing::Owner;
using k7q::testing::Put;

struct PathWalkTest : k7q::testing::TempFolder {
    void TearDown() override {
        k7q::testing::afterOpen = nullptr;
        TempFolder::TearDown();
    }
};

} // namespace

// Folders are made one part at a time, through the user's own links, and
// never inside another user's folder.
struct MakeCase {
    const char* name;
    bool asRoot;  // gives a file to another user
    void (*make)(const fs::path& dir);
    Status want;
    const char* named;  // the part in `dir` the reason names
};
void Link(const fs::path& dir, bool theirs) {
    fs::create_directory(dir / "real");
    fs::create_symlink("real", dir / "a");
    if (theirs) ::lchown((dir / "a").c_str(), kOther, kOther);
}
const MakeCase kMakeCases[] = {
    {"none of it there", false, [](const fs::path&) {}, Status::Ok, nullptr},
    {"all of it there", false, [](const fs::path& d) { fs::create_directories(d / "a/b/c"); }, Status::Ok, nullptr},
    {"through the user's own link", false, [](const fs::path& d) { Link(d, false); }, Status::Ok, nullptr},
    {"a file on the way", false, [](const fs::path& d) { std::ofstream(d / "a") << "x"; }, Status::Failed, nullptr},
    {"another user's link on the way", true, [](const fs::path& d) { Link(d, true); }, Status::Refused, "a"},
    {"another user's folder on the way", true,
     [](const fs::path& d) {
         fs::create_directory(d / "a");
         ::chown((d / "a").c_str(), kOther, kOther);
     },
     Status::Refused, "a"},
};
struct PathWalkMake : PathWalkTest, ::testing::WithParamInterface<MakeCase> {};

TEST_P(PathWalkMake, AFolderIsMadeOnlyWhereTheUserMayMakeIt) {
    const MakeCase& c = GetParam();
    if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    c.make(dir);
    PW::Fd folder;
    std::string shown;
    k7q::FileProblem why;
    const Status got = PW::MakeFolder((dir / "a/b/c").string(), 0700, folder, shown, why);
    EXPECT_EQ(got, c.want) << why;
    if (got == Status::Ok) {
        struct stat st {};
        ASSERT_EQ(::fstat(folder.fd, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
        EXPECT_EQ(Owner(dir / "a/b/c"), ::geteuid());
    }
    if (c.named) {
        EXPECT_EQ(why.path, (dir / c.named).string()) << why;
        EXPECT_EQ(why.owner, kOther);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "real" / "b")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "a" / "b")));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PathWalkMake, ::testing::ValuesIn(kMakeCases),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// A file in a walked folder is opened once, and only once it is judged: a
// pipe is never opened; nothing is written through a link, to another
// user's file, to a file of two names or in another user's folder.
struct FileCase {
    const char* name;
    bool asRoot;
    void (*make)(const fs::path& in);  // the folder, `f` the file's name
    int flags;
    Status want;
};
const FileCase kFileCases[] = {
    {"no file, made", false, [](const fs::path&) {}, O_RDWR | O_CREAT, Status::Ok},
    {"no file, none asked for", false, [](const fs::path&) {}, O_RDWR, Status::Missing},
    {"the user's file", false, [](const fs::path& in) { std::ofstream(in / "f") << "x"; }, O_RDWR, Status::Ok},
    {"a pipe", false, [](const fs::path& in) { ::mkfifo((in / "f").c_str(), 0600); }, O_RDWR | O_CREAT,
     Status::NotRegular},
    {"a pipe, to read", false, [](const fs::path& in) { ::mkfifo((in / "f").c_str(), 0600); }, O_RDONLY,
     Status::NotRegular},
    {"the user's link to a file", false,
     [](const fs::path& in) {
         std::ofstream(in / "g") << "x";
         fs::create_symlink("g", in / "f");
     },
     O_RDWR, Status::Failed},
    {"a file of two names", false,
     [](const fs::path& in) {
         std::ofstream(in / "g") << "x";
         fs::create_hard_link(in / "g", in / "f");
     },
     O_RDWR, Status::Refused},
    {"a file of two names, to read", false,
     [](const fs::path& in) {
         std::ofstream(in / "g") << "x";
         fs::create_hard_link(in / "g", in / "f");
     },
     O_RDONLY, Status::Ok},
    {"another user's link", true,
     [](const fs::path& in) {
         std::ofstream(in / "g") << "x";
         fs::create_symlink("g", in / "f");
         ::lchown((in / "f").c_str(), kOther, kOther);
     },
     O_RDONLY, Status::Refused},
    {"another user's file", true,
     [](const fs::path& in) {
         std::ofstream(in / "f") << "x";
         ::chown((in / "f").c_str(), kOther, kOther);
     },
     O_RDWR, Status::Refused},
    {"another user's file, to read", true,
     [](const fs::path& in) {
         std::ofstream(in / "f") << "x";
         ::chown((in / "f").c_str(), kOther, kOther);
     },
     O_RDONLY, Status::Ok},
    {"another user's folder", true, [](const fs::path& in) { ::chown(in.c_str(), kOther, kOther); },
     O_RDWR | O_CREAT, Status::Refused},
};
struct PathWalkFile : PathWalkTest, ::testing::WithParamInterface<FileCase> {};

TEST_P(PathWalkFile, AFileIsOpenedOnceItIsJudged) {
    const FileCase& c = GetParam();
    if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    fs::create_directory(dir / "in");
    c.make(dir / "in");
    const auto before = fs::symlink_status(dir / "in" / "f").type();
    PW::Fd folder, file;
    std::string shown;
    k7q::FileProblem why;
    ASSERT_EQ(PW::OpenFolder((dir / "in").string(), folder, shown, why), Status::Ok) << why;
    int devicesOpened = 0;
    k7q::testing::CountDeviceOpens(devicesOpened);
    struct stat st {};
    const Status got = PW::OpenFile(folder.fd, shown, "f", c.flags, 0600, file, st, why);
    k7q::testing::afterOpen = nullptr;
    EXPECT_EQ(got, c.want) << why;
    EXPECT_EQ(devicesOpened, 0);
    if (got == Status::Ok) {
        struct stat now {};
        ASSERT_EQ(::fstat(file.fd, &now), 0);
        EXPECT_TRUE(S_ISREG(now.st_mode));
        EXPECT_EQ(now.st_ino, st.st_ino);
        EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_ACCMODE, c.flags & O_ACCMODE);
    } else {
        EXPECT_EQ(file.fd, -1);
        EXPECT_EQ(fs::symlink_status(dir / "in" / "f").type(), before);
    }
    if (got == Status::Refused || got == Status::NotRegular) {
        EXPECT_EQ(why.path.rfind((dir / "in").string(), 0), 0u) << why;
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PathWalkFile, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// Where /proc is missing, a file is opened by its name again only where no
// one else can change that name; elsewhere it is refused, saying /proc is
// needed, and whatever another program flips in at the name is never
// opened.
struct NoProcCase {
    const char* name;
    mode_t folderMode;
    // Flipped with the file at the name: "file", "pipe", or none; "pipe once"
    // puts a pipe at the name once, just as the file is opened again.
    const char* other;
    bool opens;
};
const NoProcCase kNoProcCases[] = {
    {"a private folder, a pipe put at the name by the user as it is opened", 0700, "pipe once", true},
    {"a private folder", 0700, nullptr, true},
    {"a folder the group may write in", 0770, nullptr, false},
    {"a sticky folder, the user's file", 01777, nullptr, true},
    {"a folder others can write, two files flipped", 0777, "file", false},
    {"a folder others can write, a file and a pipe flipped", 0777, "pipe", false},
    {"a private folder, two files flipped by the user", 0700, "file", true},
};
struct PathWalkNoProc : PathWalkTest, ::testing::WithParamInterface<NoProcCase> {
    void TearDown() override {
        k7q::testing::procFdMissing = false;
        k7q::testing::beforeOpen = nullptr;
        PathWalkTest::TearDown();
    }
};

TEST_P(PathWalkNoProc, ANameIsOpenedAgainOnlyWhereNoOneElseCanChangeIt) {
    const NoProcCase& c = GetParam();
    const fs::path in = dir / "in", f = in / "f";
    fs::create_directory(in);
    const std::string other = c.other ? c.other : "";
    const bool once = other == "pipe once";
    Put(in / "one", "one");
    if (other.starts_with("pipe")) ASSERT_EQ(::mkfifo((in / "two").c_str(), 0600), 0);
    else Put(in / "two", "two");
    ASSERT_EQ(::link((in / "one").c_str(), f.c_str()), 0);
    ASSERT_EQ(::chmod(in.c_str(), c.folderMode), 0);
    // Opened before the flipper starts, so no failed check leaves it running.
    PW::Fd folder;
    std::string shown;
    k7q::FileProblem why;
    ASSERT_EQ(PW::OpenFolder(in.string(), folder, shown, why), Status::Ok) << why;
    pid_t flipper = -1;
    if (once) {
        k7q::testing::beforeOpen = [&](const char*) { ::rename((in / "two").c_str(), f.c_str()); };
    } else if (c.other) {
        flipper = ::fork();
        ASSERT_GE(flipper, 0);
        if (flipper == 0) {
            const std::string next = (in / "next").string(), sources[2] = {(in / "two").string(), (in / "one").string()};
            for (int i = 0;; ++i) {
                ::unlink(next.c_str());
                ::link(sources[i % 2].c_str(), next.c_str());
                ::rename(next.c_str(), f.c_str());
            }
        }
    }
    k7q::testing::procFdMissing = true;
    int filesOpened = 0;
    k7q::testing::afterOpen = [&](int fd) {
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) ++filesOpened;
    };
    int opened = 0, replaced = 0;
    for (int i = 0; i < (c.other && !once ? 1000 : 1); ++i) {
        PW::Fd file;
        struct stat st {};
        k7q::FileProblem why;
        for (const bool byPath : {true, false}) {
            const Status got = byPath ? PW::OpenToRead(f.string(), file, st, why)
                                      : PW::OpenFile(folder.fd, shown, "f", O_RDONLY, 0, file, st, why);
            if (got == Status::Ok) {
                ++opened;
                EXPECT_TRUE(S_ISREG(st.st_mode));
            } else if (got == Status::Failed && why.kind == (c.opens ? Kind::Replaced : Kind::NeedsProc)) {
                EXPECT_EQ(why.path, f.string()) << why;
                replaced += why.kind == Kind::Replaced;
            } else if (got != Status::NotRegular && got != Status::Missing) {
                ADD_FAILURE() << static_cast<int>(got) << " " << why;
            }
        }
    }
    k7q::testing::afterOpen = nullptr;
    k7q::testing::beforeOpen = nullptr;
    k7q::testing::procFdMissing = false;
    if (flipper > 0) {
        ::kill(flipper, SIGKILL);
        ::waitpid(flipper, nullptr, 0);
    }
    ::chmod(in.c_str(), 0700);
    if (once) {
        // What came at the name is not what was judged: it is not taken.
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(replaced, 1);
    } else if (c.opens) {
        EXPECT_GE(opened, c.other ? 1 : 2);
    } else {
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(filesOpened, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PathWalkNoProc, ::testing::ValuesIn(kNoProcCases),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// Whose links are followed: the user's own, or one whose owner also owns
// the folder it stands in, where that owner is root; or root's in a folder
// of the user's that no one else may write in (only root or the user can
// have put it there). Root's link in root's folder leads on, at the file
// too; root's link in a folder of another user's, or in one of the user's
// that others may write in (sticky or not), does not, since someone else
// may have put it there. Root running follows no link of root's in another
// user's folder. Set up by root, run as uid 65534 unless said.
struct LinkRuleCase {
    const char* name;
    const char* in;   // the folder the link stands in: "root", "third" (uid 65533) or "user" (65534)
    uid_t owner;      // the link's
    bool onTheWay;    // a link to the folder, else to the file itself
    bool follows;
    mode_t inMode = 0755;  // the folder the link stands in
    uid_t runs = 65534;
};
const LinkRuleCase kLinkRuleCases[] = {
    {"root's link in root's folder, to the file", "root", 0, false, true},
    {"root's link in root's folder, on the way", "root", 0, true, true},
    {"root's link in another user's folder, to the file", "third", 0, false, false},
    {"root's link in another user's folder, on the way", "third", 0, true, false},
    {"root's link in the user's folder, on the way", "user", 0, true, true},
    {"root's link in the user's folder, to the file", "user", 0, false, true},
    {"root's link in the user's folder the group may write in", "user", 0, true, false, 0775},
    {"root's link in the user's folder others may write in", "user", 0, true, false, 0757},
    {"root's link in the user's sticky folder others may write in", "user", 0, true, false, 01777},
    {"root's link in another user's folder, root running", "user", 0, true, false, 0755, 0},
    {"another user's link in their folder", "third", 65533, true, false},
    {"the user's link in another user's folder", "third", 65534, false, true},
};
struct PathWalkLinkRule : PathWalkTest, ::testing::WithParamInterface<LinkRuleCase> {};

TEST_P(PathWalkLinkRule, ALinkIsFollowedWhereItsOwnerOwnsItsFolderOrItIsTheUsers) {
    const LinkRuleCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << kAsRoot;
    const uid_t user = 65534, third = 65533;
    ::chmod(dir.c_str(), 0755);
    for (const auto& [name, owner] : {std::pair{"root", 0u}, {"third", third}, {"user", user}}) {
        fs::create_directory(dir / name);
        ::chown((dir / name).c_str(), owner, owner);
        ::chmod((dir / name).c_str(), name == std::string(c.in) ? c.inMode : 0755);
    }
    const fs::path file = dir / "user" / "data.txt", link = dir / c.in / "link";
    Put(file, "the user's text");
    ::chown(file.c_str(), user, user);
    fs::create_symlink(c.onTheWay ? file.parent_path() : file, link);
    ::lchown(link.c_str(), c.owner, c.owner);
    const std::string path = (c.onTheWay ? link / "data.txt" : link).string();
    const int rc = k7q::testing::RunAs(c.runs, [&] {
        int wrong = 0;
        PW::Fd f;
        struct stat st {};
        k7q::FileProblem why;
        const Status read = PW::OpenToRead(path, f, st, why);
        if ((read == Status::Ok) != c.follows) wrong |= 1;
        if (!c.follows && (read != Status::Refused || why.kind != Kind::ForeignLink || why.path != link.string() ||
                           why.owner != c.owner))
            wrong |= 2;
        why = {};
        const bool saved = k7q::SavedFile::WriteAtomically(path, "saved", why);
        if (saved != c.follows) wrong |= 4;
        return wrong;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(k7q::testing::Contents(file), c.follows ? "saved" : "the user's text");
    EXPECT_TRUE(fs::is_symlink(link));
}
INSTANTIATE_TEST_SUITE_P(Cases, PathWalkLinkRule, ::testing::ValuesIn(kLinkRuleCases),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// A file of the user's own that another program (a file server) holds
// under a lease is opened once the holder lets go: the first try asks it
// to, and the open tries again meanwhile, for reads and writes alike.
struct LeasedOpen {
    const char* name;
    Status (*open)(const fs::path& f, PW::Fd& file, k7q::FileProblem& why);
};
const LeasedOpen kLeasedOpens[] = {
    {"read through the walk",
     [](const fs::path& f, PW::Fd& file, k7q::FileProblem& why) {
         struct stat st {};
         return PW::OpenToRead(f.string(), file, st, why);
     }},
    {"opened in its folder to write",
     [](const fs::path& f, PW::Fd& file, k7q::FileProblem& why) {
         PW::Fd folder;
         std::string shown;
         struct stat st {};
         if (const Status s = PW::OpenFolder(f.parent_path().string(), folder, shown, why); s != Status::Ok) return s;
         return PW::OpenFile(folder.fd, shown, f.filename().string(), O_RDWR, 0, file, st, why);
     }},
};
struct PathWalkLeased : PathWalkTest, ::testing::WithParamInterface<LeasedOpen> {};

TEST_P(PathWalkLeased, AFileIsOpenedOnceItsHolderLetsGo) {
    const fs::path f = dir / "f";
    Put(f, "x");
    k7q::testing::HeldLease lease;
    if (!lease.Take(f.string(), ::geteuid(), 50)) GTEST_SKIP() << "no lease can be taken here";
    PW::Fd file;
    k7q::FileProblem why;
    ASSERT_EQ(GetParam().open(f, file, why), Status::Ok) << why;
    char c = 0;
    EXPECT_EQ(::read(file.fd, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0) << "handed back as asked for";
    EXPECT_TRUE(lease.Broken()) << "the holder was never asked to let go";
}
INSTANTIATE_TEST_SUITE_P(Opens, PathWalkLeased, ::testing::ValuesIn(kLeasedOpens),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// A holder that never lets go holds an open up for kLeaseWait at most, and
// never the system's 45 s; the opens under one SharedLeaseWait share it.
// An open that asked not to wait, and one of another user's file, fail at
// once. Each says why.
TEST_F(PathWalkTest, AHolderThatNeverLetsGoHoldsAnOpenUpBriefly) {
    using Clock = std::chrono::steady_clock;
    const fs::path f = dir / "f", g = dir / "g";
    Put(f, "x");
    Put(g, "y");
    k7q::testing::HeldLease lease, other;
    if (!lease.Take(f.string(), ::geteuid()) || !other.Take(g.string(), ::geteuid()))
        GTEST_SKIP() << "no lease can be taken here";
    PW::Fd folder;
    std::string shown;
    k7q::FileProblem why;
    ASSERT_EQ(PW::OpenFolder(dir.string(), folder, shown, why), Status::Ok) << why;
    const auto timed = [&](const fs::path& p, int flags) {
        const Clock::time_point began = Clock::now();
        PW::Fd file;
        struct stat st {};
        EXPECT_EQ(PW::OpenFile(folder.fd, shown, p.filename().string(), flags, 0, file, st, why), Status::Failed);
        EXPECT_EQ(why.kind, Kind::Leased) << why;
        EXPECT_EQ(why.path, p.string());
        return Clock::now() - began;
    };
    EXPECT_LT(timed(f, O_RDONLY | O_NONBLOCK), PW::kLeaseWait / 2) << "asked not to wait";
    const Clock::duration alone = timed(f, O_RDONLY);
    EXPECT_GE(alone, PW::kLeaseWait);
    EXPECT_LT(alone, PW::kLeaseWait + std::chrono::seconds(5));
    {
        const PW::SharedLeaseWait quit;
        const Clock::duration all = timed(f, O_RDWR) + timed(g, O_RDONLY) + timed(f, O_RDONLY);
        EXPECT_GE(all, PW::kLeaseWait);
        EXPECT_LT(all, PW::kLeaseWait * 2) << "each waited on its own";
    }
    if (::geteuid() == 0) {
        // Another user's file, under their own program's lease.
        other.Broken();
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(::chown(g.c_str(), kOther, kOther), 0);
        ASSERT_TRUE(other.Take(g.string(), kOther));
        EXPECT_LT(timed(g, O_RDONLY), PW::kLeaseWait / 2) << "another user's file was waited for";
        EXPECT_EQ(why.owner, kOther);
    }
}
