// Empty bodies of routines that colleagues are still writing, so this branch
// links. Each goes as soon as main has the real one.
#include "engine/Core.h"

namespace k7q {

void Calculator::PrgCodeEntry(const std::string&) {}
void Calculator::ExecuteCommand() {}
void Calculator::DisplayPrg() {}
void Calculator::Key31() {}
void Calculator::Key32() {}
void Calculator::Key4332() {}
void Calculator::Key439() {}
void Calculator::Key4331() {}
void Calculator::Key4333() {}
void Calculator::Key433348() {}
void Calculator::Key4231() {}
void Calculator::Key4233() {}

}  // namespace k7q
