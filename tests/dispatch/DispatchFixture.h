#pragma once
#include <initializer_list>

#include "common/CoreFixture.h"

namespace k7q::dispatch_testing {

// Keys pressed and released through the face, as the keyboard does.
struct DispatchTest : k7q::testing::CoreFixture {
    void SetUp() override {
        CoreFixture::SetUp();
        out.calls.clear();
    }
    static int Index(int code) { return CalcContainer::IndexOf(code); }
    void Down(int code) { core.Face.kbdDown(Index(code)); }
    void Up(int code) { core.Face.kbdUp(Index(code)); }
    void Key(int code) {
        Down(code);
        Up(code);
    }
    void Keys(std::initializer_list<int> codes) {
        for (int c : codes) Key(c);
    }
};

}  // namespace k7q::dispatch_testing
