#pragma once
#include "engine/Calculator.h"

namespace k7q::routines {

// One key routine of the engine, found by name at compile time. A routine
// whose subsystem is not built yet is absent, and the key that would run or
// record it does nothing; once the routine is declared it is routed.
struct Routine {
    void (Calculator::*fn)() = nullptr;
    const char* name = "";
    explicit constexpr operator bool() const { return fn != nullptr; }
};

#define K7Q_ROUTINE(name)                                                   \
    template <class T>                                                      \
    constexpr Routine Find_##name() {                                       \
        if constexpr (requires(T& c) { c.name(); })                         \
            return Routine{&T::name, #name};                                \
        else                                                                \
            return Routine{nullptr, #name};                                 \
    }                                                                       \
    inline constexpr Routine name = Find_##name<Calculator>();

#define K7Q_ROUTINES_1_5(p) K7Q_ROUTINE(p##1) K7Q_ROUTINE(p##2) K7Q_ROUTINE(p##3) K7Q_ROUTINE(p##4) K7Q_ROUTINE(p##5)

// Plain keys
K7Q_ROUTINE(Key10) K7Q_ROUTINES_1_5(Key1) K7Q_ROUTINE(Key16)
K7Q_ROUTINE(Key20) K7Q_ROUTINE(Key21) K7Q_ROUTINE(Key22) K7Q_ROUTINE(Key23) K7Q_ROUTINE(Key24)
K7Q_ROUTINE(Key25) K7Q_ROUTINE(Key26)
K7Q_ROUTINE(Key30) K7Q_ROUTINE(Key31) K7Q_ROUTINE(Key32) K7Q_ROUTINE(Key33) K7Q_ROUTINE(Key34)
K7Q_ROUTINE(Key35) K7Q_ROUTINE(Key36)
K7Q_ROUTINE(Key40) K7Q_ROUTINE(Key42) K7Q_ROUTINE(Key43) K7Q_ROUTINE(Key48) K7Q_ROUTINE(Key49)

// f functions
K7Q_ROUTINE(Key4209) K7Q_ROUTINES_1_5(Key421) K7Q_ROUTINE(Key4216)
K7Q_ROUTINE(Key4221) K7Q_ROUTINE(Key4222) K7Q_ROUTINE(Key4223) K7Q_ROUTINE(Key4224) K7Q_ROUTINE(Key4225)
K7Q_ROUTINE(Key4226)
K7Q_ROUTINE(Key4231) K7Q_ROUTINE(Key4232) K7Q_ROUTINE(Key4233) K7Q_ROUTINE(Key4234) K7Q_ROUTINE(Key4235)
K7Q_ROUTINE(Key4236) K7Q_ROUTINE(Key4248)

// g functions
K7Q_ROUTINE(Key430) K7Q_ROUTINE(Key431) K7Q_ROUTINE(Key432) K7Q_ROUTINE(Key433) K7Q_ROUTINE(Key434)
K7Q_ROUTINE(Key435) K7Q_ROUTINE(Key436) K7Q_ROUTINE(Key437) K7Q_ROUTINE(Key438) K7Q_ROUTINE(Key439)
K7Q_ROUTINE(Key4310) K7Q_ROUTINES_1_5(Key431) K7Q_ROUTINE(Key4316)
K7Q_ROUTINE(Key4320) K7Q_ROUTINE(Key4321) K7Q_ROUTINE(Key4322) K7Q_ROUTINE(Key4323) K7Q_ROUTINE(Key4324)
K7Q_ROUTINE(Key4325) K7Q_ROUTINE(Key4326)
K7Q_ROUTINE(Key4330) K7Q_ROUTINE(Key4331) K7Q_ROUTINE(Key4332) K7Q_ROUTINE(Key4333) K7Q_ROUTINE(Key4334)
K7Q_ROUTINE(Key4335) K7Q_ROUTINE(Key433348)
K7Q_ROUTINE(Key4340) K7Q_ROUTINE(Key4344) K7Q_ROUTINE(Key4345) K7Q_ROUTINE(Key4348) K7Q_ROUTINE(Key4349)

// Storage registers: STO d, RCL d and their arithmetic and decimal forms
K7Q_ROUTINE(Key44) K7Q_ROUTINE(Key4410) K7Q_ROUTINE(Key4420) K7Q_ROUTINE(Key4421) K7Q_ROUTINE(Key4430)
K7Q_ROUTINE(Key4440) K7Q_ROUTINE(Key4448)
K7Q_ROUTINE(Key45) K7Q_ROUTINE(Key4510) K7Q_ROUTINE(Key4520) K7Q_ROUTINE(Key4521) K7Q_ROUTINE(Key4530)
K7Q_ROUTINE(Key4540) K7Q_ROUTINE(Key4548)
K7Q_ROUTINE(Key4426) K7Q_ROUTINE(Key4549) K7Q_ROUTINE(Key454331)

// Financial registers: STO k, RCL k, their arithmetic forms and RCL g k
K7Q_ROUTINES_1_5(Key441) K7Q_ROUTINES_1_5(Key451)
K7Q_ROUTINES_1_5(Key44101) K7Q_ROUTINES_1_5(Key44201) K7Q_ROUTINES_1_5(Key44211)
K7Q_ROUTINES_1_5(Key44301) K7Q_ROUTINES_1_5(Key44401)
K7Q_ROUTINES_1_5(Key45101) K7Q_ROUTINES_1_5(Key45201) K7Q_ROUTINES_1_5(Key45211)
K7Q_ROUTINES_1_5(Key45301) K7Q_ROUTINES_1_5(Key45401)
K7Q_ROUTINES_1_5(Key45431)

#undef K7Q_ROUTINES_1_5
#undef K7Q_ROUTINE

}  // namespace k7q::routines
