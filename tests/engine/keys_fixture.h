#pragma once
#include <map>
#include <sstream>
#include <string>

#include "common/CoreFixture.h"

namespace k7q::testing {

// A fresh calculator driven key by key, the way the dispatcher calls the
// routines. Press takes blank-separated keys: numbers are typed digit by
// digit; CHS, + - x / ^ %T D% % RDN XY CLX ENTER = LSTX f g RPN ALG ( ).
struct KeysFixture : CoreFixture {
    void Press(const std::string& keys) {
        std::istringstream in(keys);
        std::string k;
        while (in >> k) PressOne(k);
    }

    void PressOne(const std::string& k) {
        static const std::map<std::string, void (Calculator::*)()> routines = {
            {"CHS", &Calculator::Key16},  {"+", &Calculator::Key40},      {"-", &Calculator::Key30},
            {"x", &Calculator::Key20},    {"/", &Calculator::Key10},      {"^", &Calculator::Key21},
            {"%T", &Calculator::Key23},   {"D%", &Calculator::Key24},     {"%", &Calculator::Key25},
            {"RDN", &Calculator::Key33},  {"XY", &Calculator::Key34},     {"CLX", &Calculator::Key35},
            {"ENTER", &Calculator::Key36}, {"=", &Calculator::Key36},     {"LSTX", &Calculator::Key4340},
            {"f", &Calculator::Key42},    {"g", &Calculator::Key43},      {"RPN", &Calculator::Key4216},
            {"ALG", &Calculator::Key4226}, {"(", &Calculator::Key4344},   {")", &Calculator::Key4345},
        };
        if (const auto it = routines.find(k); it != routines.end()) {
            (calc.*(it->second))();
            return;
        }
        for (char c : k) {
            if (c == '.') calc.Key48();
            else if (c >= '0' && c <= '9') calc.Key0_9(c - '0');
            else ADD_FAILURE() << "unknown key " << k;
        }
    }

    void SetStack(double x, double y, double z, double t) {
        calc.Stk[1] = x;
        calc.Stk[2] = y;
        calc.Stk[3] = z;
        calc.Stk[4] = t;
    }
    double X() const { return calc.Stk[1]; }
};

}  // namespace k7q::testing
