// Stand-ins for engine routines that are still being written elsewhere, so
// that this branch links. Each goes as soon as the real one is merged.
#include "engine/Core.h"

namespace k7q {

void Calculator::Key10() {}
void Calculator::Key20() {}
void Calculator::Key21() {}
void Calculator::Key23() {}
void Calculator::Key24() {}
void Calculator::Key25() {}
void Calculator::Key30() {}
void Calculator::Key33() {}
void Calculator::Key34() {}
void Calculator::Key35() {}
void Calculator::Key36() {}
void Calculator::Key40() {}
void Calculator::Key4216() {}
void Calculator::Key4226() {}
void Calculator::Key4336() {}
void Calculator::Key4340() {}
void Calculator::Key4344() {}
void Calculator::Key4345() {}

}  // namespace k7q
