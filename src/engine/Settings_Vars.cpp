#include "engine/Settings_Vars.h"

#include <algorithm>

#include "engine/Global_Variables.h"
#include "engine/Sizes.h"

namespace k7q {

const std::vector<std::string>& Settings_Vars::FixModes() {
    static const std::vector<std::string> texts{"FIX", "SCI", "ENG", "ALL"};
    return texts;
}

const std::vector<std::string>& Settings_Vars::DateFormats() {
    static const std::vector<std::string> texts{"M.DY", "D.MY", "Y.MD"};
    return texts;
}

const std::vector<std::string>& Settings_Vars::DecSeps() {
    static const std::vector<std::string> texts{".", ","};
    return texts;
}

bool Settings_Vars::Holds(const std::vector<std::string>& texts, const std::string& s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
}

void Settings_Vars::InitSettings() {
    bALG = false;
    bClickSnd = true;
    bDecPer = false;
    bDelDigit = false;
    bEffSnd = true;
    bFast = false;
    bHilight = true;
    bOnKeyQuit = false;
    bPrgIns = false;
    bSpeak = false;
    decSep = ".";
    fDate = "M.DY";
    fixMode = "FIX";
    iClickVol = 100;
    iDspBrth = 9;
    iEffVol = 50;
    nDecs = 2;
    nDigits = 10;
    thSep = ",";
    G.bWinTape = false;
    G.bWinMem = false;

    // One PC key per calculator key, in key-index order.
    static const int codes[kKeyCount] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57,   // digits 0-9
                                  47, 110, 105, 112, 109, 118, 99,          // / n i p m v c
                                  42, 121, 120, 116, 100, 37, 101,          // * y x t d % e
                                  45, 82, 83, 68, 9, 8, 13,                 // - R S D Tab BS Ret
                                  43, 113, 102, 103, 115, 114, 46, 122};    // + q f g s r . z
    std::map<int, int> table;
    for (int i = 0; i < kKeyCount; ++i) table[codes[i]] = i;
    keyAsciiEquiv = std::move(table);
}

} // namespace k7q
