#include "engine/Core.h"

namespace k7q {

Core::Core(Outside& outside) : Out(outside), Settings(Globals), Methods(*this), Calc(*this), Face(*this) {}

} // namespace k7q
