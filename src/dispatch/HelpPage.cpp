/*
 * Builds the help page's file: URL by percent-encoding a path byte by byte, keeps path and URL
 * together on the globals through Place, and lets callers check with Present that a regular file
 * exists before opening it.
 */
#include "dispatch/HelpPage.h"

#include <filesystem>
#include <system_error>

#include "engine/Global_Variables.h"

namespace k7q::HelpPage {

std::string FileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High half of the byte first, then the low half: a space (0x20) becomes %20, and a
            // UTF-8 byte 0xC3 becomes %C3.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

void Place(Global_Variables& g, const std::string& path) {
    g.appHelpFile = path;
    g.appWebHelp = FileUrl(path);
}

bool Present(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace k7q::HelpPage
