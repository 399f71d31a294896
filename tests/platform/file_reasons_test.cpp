// The words every report of a saved file or a walked path is made of.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/FileReasons.h"
#include "platform/SavedFile.h"

namespace {

using k7q::FileProblem;
using Kind = FileProblem::Kind;
namespace FR = k7q::FileReasons;

TEST(FileReasons, AnotherUsersThingIsNamedWithWhatFreesIt) {
    // Whose link or file it is, and only what the user can do: nobody but
    // root gives a link or a file away.
    EXPECT_EQ(FR::Why({Kind::ForeignLink, "/d/Memory.txt", 4000000001u}),
              "\"/d/Memory.txt\" is a link of user 4000000001, and the calculator never follows or replaces another "
              "user's link. Remove it if its folder lets you, or ask its owner to; otherwise choose another folder.");
    EXPECT_EQ(FR::Why({Kind::ForeignFile, "/d/Memory.txt", 4000000001u}),
              "\"/d/Memory.txt\" belongs to user 4000000001, and the calculator never writes over another user's "
              "file. Remove it if its folder lets you, or ask its owner to; otherwise choose another folder.");
    for (const Kind kind : {Kind::ForeignLink, Kind::ForeignFile}) {
        const std::string said = FR::Why({kind, "/d/Memory.txt", 65534});
        EXPECT_NE(said.find("user nobody (65534)"), std::string::npos) << said;
        EXPECT_EQ(said.find("chown"), std::string::npos) << said;
    }
    // Root is named as root, with the rule for its links and what frees one
    // in a folder of the user's own.
    const std::string roots = FR::Why({Kind::ForeignLink, "/home/u/data", 0});
    EXPECT_EQ(roots.rfind("\"/home/u/data\" is a link of root, and the calculator follows root's links only in "
                          "root's own folders and in folders of yours that no other user may write in",
                          0),
              0u)
        << roots;
    EXPECT_NE(roots.find("(chmod go-w)"), std::string::npos) << roots;
    EXPECT_EQ(roots.find("chown"), std::string::npos) << roots;
    // A user the system has no name for is named by number.
    const std::string folder = FR::Why({Kind::ForeignFolder, "/d", 4000000001u});
    EXPECT_EQ(folder, "The folder \"/d\" belongs to user 4000000001, and the calculator writes nothing in another "
                      "user's folder.");
}

// A file that another program holds under a lease is said to be held, not
// replaced; only the user's own was waited for.
TEST(FileReasons, ALeaseIsSaidAsOne) {
    EXPECT_EQ(FR::Why({Kind::Leased, "/d/f", ::geteuid(), EWOULDBLOCK}),
              "\"/d/f\" is held by another program (a lease), and was not let go within 2 seconds.");
    EXPECT_EQ(FR::Why({Kind::Leased, "/d/f", ::geteuid() + 1, EWOULDBLOCK}),
              "\"/d/f\" is held by another program (a lease), and the calculator does not wait for another user's "
              "file.");
}

TEST(FileReasons, TheSystemsErrorsAndWhatNeedsProc) {
    EXPECT_EQ(FR::Why({Kind::System, {}, 0, EACCES}), std::string(std::strerror(EACCES)) + ".");
    EXPECT_EQ(FR::Why({Kind::NotWritten, {}, 0, ENOSPC, 4096}),
              std::string(std::strerror(ENOSPC)) + " (4096 bytes written).");
    EXPECT_NE(FR::Why({Kind::NeedsProc, "/tmp/x"}).find("/proc"), std::string::npos);
    EXPECT_EQ(FR::Why({Kind::TooLarge, {}, 0, 0, 64u << 20}),
              "It is larger than 64 MiB, more than the calculator reads.");
    EXPECT_EQ(FR::Why({}), "");
}

TEST(FileReasons, WhatASetAsideSays) {
    using k7q::SavedFile::AsideOutcome;
    EXPECT_EQ(FR::AsideSentence(AsideOutcome::Copied, "/d/M.bad", {}), "The file was copied to \"/d/M.bad\".");
    EXPECT_EQ(FR::AsideSentence(AsideOutcome::Failed, "/d/M.bad", {Kind::IsFolder}),
              "A copy could not be kept as \"/d/M.bad\": It is a folder.\nThe file will not be saved over.");
    EXPECT_EQ(FR::AsideSentence(AsideOutcome::NothingToKeep, "/d/M.bad", {}), "");
}

} // namespace
