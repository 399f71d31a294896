// Empty bodies of routines that colleagues are still writing, so this branch
// links. Each goes as soon as main has the real one.
#include "engine/Core.h"

namespace k7q {

void Calculator::Key10() {}
void Calculator::Key20() {}
void Calculator::Key21() {}
void Calculator::Key30() {}
void Calculator::Key40() {}
void Calculator::Key23() {}
void Calculator::Key24() {}
void Calculator::Key25() {}
void Calculator::Key33() {}
void Calculator::Key34() {}
void Calculator::Key35() {}
void Calculator::Key36() {}
void Calculator::Key42() {}
void Calculator::Key43() {}
void Calculator::Key4216() {}
void Calculator::Key4226() {}
void Calculator::Key4340() {}
void Calculator::Key4344() {}
void Calculator::Key4345() {}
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
