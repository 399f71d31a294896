/*
 * Handles keypad number entry. The digit, point, exponent, sign and delete keys edit the text
 * editNum: a sign character, digits, an optional point and an optional "E" field. After each edit
 * the text is read back into Stk[1] through EntryValue, and DisplayEdit lays it out into dspLine.
 * StartEntry begins an entry and lifts the stack when bLift is set. ReadNumber and ReadInt convert
 * text with std::from_chars.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Core.h"
#include "engine/LastFn.h"

namespace k7q {

namespace {

// Whole-number text grouped in threes.
std::string Grouped(const std::string& digits, const std::string& mark) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A mark goes before each digit that starts a group of three counted from the right:
        // "1234567" with "," gives "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += mark;
        out += digits[i];
    }
    return out;
}

}  // namespace

bool Calculator::ReadNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading '+', so one is skipped here. "+-5" is refused, so a sign is
    // never doubled.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    // The whole text must be used and the result must be finite. "1.5x" and "1e999" both give
    // false, and value is left as it was.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool Calculator::ReadInt(const std::string& text, int& value) {
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(text.data(), last, value);
    // True only when from_chars reads the whole text as an int, so a trailing character or an
    // empty text gives false.
    return r.ec == std::errc() && r.ptr == last;
}

double Calculator::EntryValue(const std::string& text) {
    double v = 0;
    if (ReadNumber(text, v)) return v;
    // An entry may hold a sign alone or a bare exponent after deletions;
    // read what is there.
    std::string t = text;
    // For example, "-5E" fails the first read. The sign is dropped, "5" reads as 5, the empty
    // exponent is skipped, and the leading '-' gives -5.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.erase(0, 1);
    const std::size_t e = t.find('E');
    std::string mant = t.substr(0, e);
    // A mantissa of "" or "." counts as zero.
    if (mant.empty() || mant == ".") return 0;
    if (!ReadNumber(mant, v)) return 0;
    if (e != std::string::npos) {
        double p = 0;
        if (ReadNumber(t.substr(e + 1), p)) v *= std::pow(10.0, p);
    }
    return !text.empty() && text[0] == '-' ? -v : v;
}

void Calculator::StartEntry(const std::string& text) {
    // In ALG mode the current X is copied to Stk[0] before the entry replaces it.
    if (S.bALG) Stk[0] = Stk[1];
    if (bLift) LiftStack();
    editNum = text;
    bEdit = true;
}

void Calculator::Key0_9(int digit) {
    const char d = static_cast<char>('0' + digit);
    if (!bEdit) {
        // A digit typed outside an entry starts a new one, such as "+7".
        StartEntry(std::string("+") + d);
    } else if (const std::size_t e = editNum.find('E'); e != std::string::npos) {
        // Typed exponent digits shift left; the sign stays.
        if (editNum.size() >= e + 4) {
            // In an exponent field the new digit enters at the right and the old right digit moves
            // left, so typing 3 on "E+12" gives "E+23". A shorter field ignores the digit.
            editNum[e + 2] = editNum[e + 3];
            editNum[e + 3] = d;
        }
    } else {
        int count = 0;
        for (char c : editNum)
            if (c != '.' && c != ',') ++count;
        // The count includes the sign, so an entry can reach S.Digits() digits and no more. With
        // 10, "+123456789" takes one more digit, and the next key sounds the error.
        if (count > S.Digits()) {
            M.PlaySound(kSoundError);
            return;
        }
        editNum += d;
    }
    Stk[1] = EntryValue(editNum);
    // LastFn survives only when it holds lastfn::kSigma.
    if (LastFn != lastfn::kSigma) LastFn.clear();
    bLift = true;
    DisplayEdit();
}

void Calculator::Key48() {
    if (!bEdit) {
        // A point typed first starts the entry as "+0.", with X zero.
        StartEntry("+0.");
        if (LastFn != lastfn::kSigma) LastFn = lastfn::kPoint;
        Stk[1] = 0;
    } else if (editNum.find_first_of("E.") != std::string::npos) {
        // A second point, or a point after the exponent, only sounds the error.
        M.PlaySound(kSoundError);
    } else {
        editNum += '.';
    }
    bLift = true;
    DisplayEdit();
}

void Calculator::Key26() {
    if (!bEdit) {
        // Starting with this key gives "+1E+00", so X becomes 1.
        StartEntry("+1E+00");
        if (LastFn != lastfn::kSigma) LastFn.clear();
        Stk[1] = 1;
        bLift = true;
        DisplayEdit();
        return;
    }
    const std::size_t point = editNum.find('.');
    const std::size_t intChars = point == std::string::npos ? editNum.size() : point;
    // The key is refused when an exponent already exists, or when the characters before the point
    // (sign included) exceed S.Digits() - 2. With 10 digits, "+12345678" is refused.
    if (editNum.find('E') != std::string::npos || static_cast<int>(intChars) > S.Digits() - 2) {
        M.PlaySound(kSoundError);
        return;
    }
    // Stk[1] is not read again, because "E+00" leaves the value unchanged.
    editNum += "E+00";
    DisplayEdit();
}

void Calculator::Key16() {
    // When X is zero the key does nothing, even while editing, so no negative zero is made.
    if (Stk[1] == 0) return;
    if (!bEdit) {
        Stk[1] = -Stk[1];
        PrintX("[ CHS ]");
        EndOfEditing();
        return;
    }
    if (const std::size_t e = editNum.find('E'); e != std::string::npos) {
        // With an exponent field the key flips the exponent's sign, not the number's. A bare "E"
        // gains "+00".
        if (e + 1 < editNum.size())
            editNum[e + 1] = editNum[e + 1] == '+' ? '-' : '+';
        else
            editNum += "+00";
    } else if (!editNum.empty() && editNum[0] == '+') {
        editNum[0] = '-';
    } else if (!editNum.empty() && editNum[0] == '-') {
        editNum[0] = '+';
    } else {
        editNum.insert(0, "+");
    }
    if (LastFn != lastfn::kSigma) LastFn.clear();
    Stk[1] = EntryValue(editNum);
    DisplayEdit();
}

void Calculator::Key4330() {
    if (bPrgMode) {
        // In program mode the line at prgLine is removed: later lines move up one and slot 999 is
        // emptied. A prgLine outside 1..999 is set to 0.
        if (prgLine >= 1 && prgLine <= 999) {
            for (int i = prgLine; i < 999; ++i) PrgLst[i] = std::move(PrgLst[i + 1]);
            PrgLst[999].clear();
        } else {
            prgLine = 0;
        }
        DisplayPrg();
        return;
    }
    // With no entry, or an entry of one character, Key35 handles the key instead.
    if (!bEdit || editNum.size() < 2) {
        Key35();
        return;
    }
    // The entry is saved for undo before it is shortened.
    UndoBeginRecords();
    UndoSaveDel();
    bUndo = true;
    if (const std::size_t e = editNum.find('E'); e != std::string::npos) {
        const std::string field = editNum.substr(e + 1);
        // The exponent field is deleted from the right. "E+00", or a field of the wrong length,
        // goes whole. "E-00" becomes "E+00". Otherwise the digits shift right behind a zero, so
        // "E+23" becomes "E+02".
        if (field == "+00" || field.size() != 3) {
            editNum.erase(e);
        } else if (field == "-00") {
            editNum.replace(e, std::string::npos, "E+00");
        } else {
            editNum[e + 3] = editNum[e + 2];
            editNum[e + 2] = '0';
        }
    } else {
        editNum.pop_back();
    }
    Stk[1] = EntryValue(editNum);
    DisplayEdit();
}

void Calculator::DisplayEdit() {
    dspLine.clear();
    if (editNum.empty()) return;

    // The first cell holds the sign, a blank when positive. The sign character is then removed
    // from the text.
    std::string line = editNum[0] == '-' ? "-" : " ";
    std::string num = (editNum[0] == '-' || editNum[0] == '+') ? editNum.substr(1) : editNum;

    const std::size_t e = num.find_first_of("Ee");
    std::string expSign, expDigits;
    if (e != std::string::npos) {
        std::string field = num.substr(e + 1);
        num.erase(e);
        if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
            expSign = field.substr(0, 1);
            field.erase(0, 1);
        } else {
            // An exponent field with no sign is shown with '+'.
            expSign = "+";
        }
        expDigits = field;
    }
    const bool hasExp = e != std::string::npos;

    const std::size_t p = num.find('.');
    const std::string intText = num.substr(0, p);
    std::string decText = p == std::string::npos ? std::string() : num.substr(p + 1);

    // The integer digits as the nearest double shows them, without leading zeros.
    double iv = 0;
    // The integer part is read as a double and written back without decimals, so "007" shows as
    // "7" and an empty part shows "0".
    if (!intText.empty()) ReadNumber(intText, iv);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, iv, std::chars_format::fixed, 0);
    const std::string intDigits = r.ec == std::errc() ? std::string(buf, r.ptr) : "0";

    const int room = hasExp ? S.Digits() - 3 : S.Digits();
    int blanks;
    if (hasExp) {
        // The exponent keeps the last three cells: decimals that do not fit
        // before it are not shown.
        const int intCells = static_cast<int>(intDigits.size());
        // With 10 digits and an exponent, room is 7. An integer "12" leaves 5 decimals, so
        // "12.345678E+05" shows "12.34567" followed by "+05".
        const int decRoom = room > intCells ? room - intCells : 0;
        if (static_cast<int>(decText.size()) > decRoom) decText.resize(decRoom);
        blanks = room - intCells - static_cast<int>(decText.size());
    } else {
        // Without an exponent, blanks are counted from the typed integer characters; grouping
        // marks are not counted.
        blanks = room - static_cast<int>(intText.size() + decText.size());
    }

    // The decimal mark is written even when no decimals follow.
    line += Grouped(intDigits, S.thSep) + S.decSep + decText;
    if (blanks > 0) line += std::string(blanks, ' ');
    // The exponent is written as its sign and digits, without the 'E'.
    if (hasExp) line += expSign + expDigits;
    dspLine = line;
}

}  // namespace k7q
