#pragma once
#include <string>

namespace k7q {

class Settings_Vars;

// The text spoken for a key press before it acts, from the key code, the
// pending prefix and the modes; empty for a key that speaks itself (ON).
std::string Speech(int code, const std::string& lastFn, const Settings_Vars& s, bool prgMode);

}  // namespace k7q
