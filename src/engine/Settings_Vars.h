#pragma once
#include <map>
#include <string>
#include <vector>

namespace k7q {

class Global_Variables;

// The user's settings. Plain properties read at the moment of use; whoever
// changes one carries out its visible effects.
class Settings_Vars {
public:
    // Starts with the factory defaults: InitSettings is their one source.
    explicit Settings_Vars(Global_Variables& g) : G(g) { InitSettings(); }

    bool bALG;
    bool bClickSnd;
    bool bDecPer;
    bool bDelDigit;
    bool bEffSnd;
    bool bFast;
    bool bHilight;
    bool bOnKeyQuit;
    bool bPrgIns;
    bool bSpeak;
    bool bTrace = false;  // InitSettings leaves it alone
    std::string decSep;
    std::string fDate;
    std::string fixMode;
    int iClickVol;
    int iDspBrth;
    int iEffVol;
    int nDecs;
    int nDigits;
    std::string thSep;

    // PC character code -> key index 0..38. Ordered so enumeration is stable.
    std::map<int, int> keyAsciiEquiv;

    // Factory defaults (leaves bTrace alone).
    void InitSettings();

    // Range checks shared by every reader of settings from a file.
    static int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // The texts a text setting may hold, the first its fallback; the
    // dialog's popups offer the same lists.
    static const std::vector<std::string>& FixModes();
    static const std::vector<std::string>& DateFormats();
    static const std::vector<std::string>& DecSeps();
    // Whether `s` is one of such a list's texts.
    static bool Holds(const std::vector<std::string>& texts, const std::string& s);
    // The grouping separator is always the other character.
    static std::string ThSepFor(const std::string& decSep) { return decSep == "," ? "." : ","; }

    struct Range {
        int lo, hi;
        int Clamp(int v) const { return ClampInt(v, lo, hi); }
        bool Holds(int v) const { return v >= lo && v <= hi; }
    };
    static constexpr Range kVolume{0, 100};      // iClickVol, iEffVol
    static constexpr int kVolumeStep = 10;       // the dialog offers a volume in tens
    static constexpr Range kBrightness{0, 9};    // iDspBrth
    static constexpr Range kDecimals{0, 9};      // nDecs
    static constexpr Range kDigits{10, 16};      // nDigits

    // Digit cells and decimals as the display is built for them, whatever
    // a file or a caller left in the settings.
    int Digits() const { return kDigits.Clamp(nDigits); }
    int Decs() const { return kDecimals.Clamp(nDecs); }

private:
    Global_Variables& G;
};

} // namespace k7q
