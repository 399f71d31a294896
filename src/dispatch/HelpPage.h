#pragma once
#include <string>

namespace k7q {

class Global_Variables;

// The help page: our own HTML file beside the program, opened in the
// user's browser as a local file by f ON.
namespace HelpPage {

inline constexpr const char* kFileName = "Help.html";

// The file: URL of an absolute local path, every byte outside the
// unreserved characters and "/" percent-encoded (UTF-8 names included).
std::string FileUrl(const std::string& path);

// Sets where the page lies (the shell calls it at start-up with the path
// beside the executable): the path, and the address f ON opens.
void Place(Global_Variables& g, const std::string& path);

// Whether the page is there to open: a regular file (or a link to one).
bool Present(const std::string& path);

}  // namespace HelpPage
}  // namespace k7q
