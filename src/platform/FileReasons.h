#pragma once
#include <string>
#include <sys/types.h>

#include "platform/FileProblem.h"

namespace k7q {

// The one place where what the path walk and the saved files report is put
// into words. It stands beside them, below every part that reports a saved
// file (shell, panels, memory files), so each can reach it.
namespace SavedFile {
enum class AsideOutcome;
}

namespace FileReasons {

// Who `uid` is, as a report names them: "user nobody (65534)", or
// "user 65534" where the system knows no name.
std::string UserName(uid_t uid);

// Why a lock file or its folder could not be had, in a few words to stand
// inside a sentence.
std::string Brief(const FileProblem& problem);

// Why, in a sentence or two: the file named, and what frees it where
// another user's file, link or folder is in the way.
std::string Why(const FileProblem& problem);

// The reason given when a saved file was too large for the memory left.
inline constexpr const char* kNotEnoughMemory = "There was not enough memory to read it.";

// What a report says of SetAside's outcome: where the copy `bad` went, or
// that none could be made (`why`) and the file will not be saved over;
// empty when there was nothing to keep.
std::string AsideSentence(SavedFile::AsideOutcome outcome, const std::string& bad, const FileProblem& why);

} // namespace FileReasons
} // namespace k7q
