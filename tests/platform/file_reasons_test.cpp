// The words every report of a saved file or a walked path is made of.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/FileReasons.h"
#include "platform/SavedFile.h"

namespace {

using k7q::FileProblem;
using Kind = FileProblem::Kind;
namespace FR = k7q::FileReasons;

TEST(FileReasons, AnotherUsersThingIsNamedWithWhatFreesIt) {
    EXPECT_EQ(FR::Why({Kind::ForeignLink, "/d/Memory.txt", 65534}),
              "\"/d/Memory.txt\" belongs to another user, and the calculator never follows or replaces another "
              "user's link. Remove it or give it back to you (chown -h) to save here.");
    EXPECT_EQ(FR::Why({Kind::ForeignFile, "/d/Memory.txt", 65534}),
              "\"/d/Memory.txt\" belongs to another user, and the calculator never writes over another user's "
              "file. Remove it or give it back to you (chown) to save here.");
    // Root is named as root, with the rule for its links.
    const std::string roots = FR::Why({Kind::ForeignLink, "/home/u/data", 0});
    EXPECT_EQ(roots.rfind("\"/home/u/data\" belongs to root, and the calculator follows root's links only in root's "
                          "own folders", 0),
              0u)
        << roots;
    EXPECT_NE(roots.find("(chown -h)"), std::string::npos) << roots;
    // A user the system has no name for is named by number.
    const std::string folder = FR::Why({Kind::ForeignFolder, "/d", 4000000001u});
    EXPECT_EQ(folder, "The folder \"/d\" belongs to user 4000000001, and the calculator writes nothing in another "
                      "user's folder.");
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
