#pragma once
#include <cstdint>
#include <string>

namespace k7q {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Application-wide state shared by the core and the face.
class Global_Variables {
public:
    std::string appName = "Vantrel-K7Q Corvane";
    std::string AppFolder;  // set by the shell at start-up
    // The help page beside the program and its file: address; the shell
    // places them at start-up (HelpPage::Place). Empty: no page known.
    std::string appHelpFile;
    std::string appWebHelp;
    std::string appWebPage = "https://vantrel.example/corvane";

    bool bError = false;
    std::string errTitle;
    std::string errMsg;

    bool bOFF = false;
    bool bPrint = false;
    bool buUpEvent = false;
    bool bWinTape = false;
    bool bWinMem = false;

    Rgb colorDsp{0, 0, 0};
    Rgb colorBkgnd{0, 0, 0};
    Rgb colorFrm{0, 0, 0};

    int maxIteration = 2000;
    int maxlistsize = 999;
    double pi = 3.141592653589793;
    double scrScale = 0.3;

    // Sets the error report (does not show it).
    void SetError(const std::string& title, const std::string& msg) {
        bError = true;
        errTitle = title;
        errMsg = msg;
    }

    // LCD colour for brightness 0..9 (the dimmed colour while off).
    static Rgb DisplayColour(int iDspBrth) {
        double k = 0.5 * iDspBrth / 9.0 + 0.5;
        return Rgb{static_cast<int>(210 * k), static_cast<int>(230 * k), static_cast<int>(180 * k)};
    }
};

} // namespace k7q
