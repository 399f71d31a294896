/*
 * Reads and writes the JSON trees held in JsonValue. Text goes through Parser, a cursor over the
 * string that either builds a tree or only checks the text. Parser::members streams the top
 * object's members, but it skips checks that the checking pass already made, so ForEachMember
 * always runs that pass first on the same parser. Writing walks the tree with write and
 * writeString. Numbers are read and formatted by ParseJsonNumber and FormatJsonDouble.
 */
#include "shell/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

namespace k7q {

JsonValue JsonValue::Bool(bool b) {
    JsonValue v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}

// The value is held as a double; integral tells write to print it as plain digits while its
// magnitude is under 9.2e18.
JsonValue JsonValue::Int(long long n) {
    JsonValue v;
    v.kind = Kind::Number;
    v.number = static_cast<double>(n);
    v.integral = true;
    return v;
}

JsonValue JsonValue::Double(double d) {
    JsonValue v;
    v.kind = Kind::Number;
    v.number = d;
    return v;
}

// keepSign lets write emit "-0.0" for a negative zero, which FormatJsonDouble would otherwise turn
// into "0.0".
JsonValue JsonValue::ExactDouble(double d) {
    JsonValue v = Double(d);
    v.keepSign = true;
    return v;
}

JsonValue JsonValue::String(std::string s) {
    JsonValue v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

JsonValue JsonValue::Object() {
    JsonValue v;
    v.kind = Kind::Object;
    return v;
}

JsonValue& JsonValue::add(std::string name, JsonValue value) {
    members.push_back({std::move(name), std::move(value)});
    return *this;
}

// Searches from the end, so with duplicate names the later one wins: in {"a":1,"a":2}, find("a")
// gives 2.
const JsonValue* JsonValue::find(const std::string& name) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

// ---------------------------------------------------------------- numbers

namespace {
// The JSON number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool WellFormedNumber(const std::string& s) {
    // A single forward pass with the cursor i; every part must be consumed, so "01" fails at the
    // end check because the '1' is left over after the lone '0'.
    size_t i = 0, n = s.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < n && s[i] == '-') ++i;
    // A leading zero stands alone, and no further digits are taken before '.' or the exponent.
    if (i < n && s[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// The power of ten of a well-formed number's first significant digit: 1 for
// 12.5, -2 for 0.05, 310 for a 1 with 320 zeros and e-10; 0 for zero. Held
// within a range far beyond any double's, however long the digits.
long long DecimalScale(const std::string& s) {
    // Digits alone have their point after the last one.
    const size_t mantissa = s.find_first_of("eE"), point = std::min({s.find('.'), mantissa, s.size()});
    // The first nonzero digit; if there is none before the exponent, the mantissa is zero, and so
    // is the scale whatever the exponent is.
    const size_t first = s.find_first_of("123456789");
    if (first >= mantissa) return 0;
    long long exponent = 0;
    if (mantissa != std::string::npos) {
        // Accumulation stops once the exponent reaches a billion, which keeps it from overflowing
        // on absurdly long exponents while still lying far outside any double's range.
        for (size_t k = mantissa + 1; k < s.size() && exponent < 1000000000; ++k)
            if (s[k] >= '0' && s[k] <= '9') exponent = exponent * 10 + (s[k] - '0');
        // After the 'e', a '-' can only be the exponent's sign.
        if (s.find('-', mantissa) != std::string::npos) exponent = -exponent;
    }
    // Traces: for "12.5", point is 2 and first is 0, giving 0+2-1 = 1; for "0.05", point is 1 and
    // first is 3, giving 0-(3-1) = -2.
    if (first < point) return exponent + static_cast<long long>(point - first) - 1;
    return exponent - static_cast<long long>(first - point);  // past the point: 0.05 is -2
}
} // namespace

bool ParseJsonNumber(const std::string& s, double& out) {
    const size_t n = s.size();
    // The grammar check comes first because from_chars also accepts forms JSON forbids, such as
    // "01", "inf" and "nan".
    if (!WellFormedNumber(s)) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + n, v);
    // A scale of 0 or more means a magnitude of at least 1, so the value overflowed: "1e400" is
    // refused. A negative scale means it underflowed: "-1e-400" becomes -0.0.
    if (ec == std::errc::result_out_of_range) {
        // Out of range is far from 1 either way: too small to hold is zero,
        // too large is refused, never infinity.
        if (DecimalScale(s) >= 0) return false;
        v = s[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != s.data() + n || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

std::string FormatJsonDouble(double v) {
    // Non-finite values are written as zero.
    if (!std::isfinite(v)) v = 0;  // never written: the core keeps numbers finite
    // -0.0 compares equal to 0, so this assignment replaces it with +0.0.
    if (v == 0) v = 0;             // no "-0.0"
    // The shortest fixed-point text that reads back exactly; it is the
    // picture's form when it needs no more than fifteen decimals.
    char buf[400];
    // The fixed form with no precision given is the shortest one that reads back exactly. The
    // 400-byte buffer holds both the largest double (309 integer digits) and the smallest
    // subnormal (over 320 decimals).
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string fixed(buf, r.ptr);
    size_t dot = fixed.find('.');
    // A whole value gets ".0" so it reads back as non-integral: 3 becomes "3.0".
    if (dot == std::string::npos) return fixed + ".0";
    // Kept up to fifteen decimals, so 0.1 stays "0.1". 1e-20 has twenty decimals and falls through
    // to the shortest general form, "1e-20".
    if (fixed.size() - dot - 1 <= 15) return fixed;
    r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// ---------------------------------------------------------------- parser

namespace {

// Bounds recursion: the top object is depth 0, and value fails once a nested value would be at
// depth 65.
constexpr int kMaxDepth = 64;

// The two-character escapes, read and written: the letter after the
// backslash and the character it stands for ("/" is written escaped too).
constexpr std::pair<char, char> kEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'b', '\b'},
                                              {'f', '\f'}, {'n', '\n'},   {'r', '\r'}, {'t', '\t'}};

// The character an escape letter stands for; '\0' for no such escape.
char Unescaped(char letter) {
    // Using '\0' for "none" works because no escape letter in the table maps to NUL.
    for (auto [l, c] : kEscapes)
        if (l == letter) return c;
    return '\0';
}

// The escape letter a character is written with; '\0' when it has none.
char EscapeLetter(char c) {
    // '/' is found here, so writeString writes it as "\/".
    for (auto [l, ch] : kEscapes)
        if (ch == c) return l;
    return '\0';
}

// Keeps a reference to the text, which must outlive the parser. The cursor i and the first error
// message in err are shared by every reading method.
class Parser {
public:
    Parser(const std::string& t, bool keepDamaged) : s(t), keepDamaged(keepDamaged) {}

    // The whole text, as a tree in the result when `build`, else only checked.
    JsonParseResult run(bool build) {
        JsonParseResult res;
        // A blank text, or one holding only a byte-order mark, is an empty object and is not an
        // error.
        if (!start()) {
            res.ok = true;
            res.value = JsonValue::Object();
            return res;
        }
        if (peek() != '{') return failure("it does not begin with \"{\"");
        // In checking mode, null is passed down, so nothing is stored; strings go to the scratch
        // buffer instead.
        if (!value(build ? &res.value : nullptr, 0)) return failure(err);
        skipBlank();
        if (i != s.size()) return failure("unexpected text after the object");
        res.ok = true;
        return res;
    }

    // The members of the text's object one at a time, none kept: an array or
    // an object inside comes as an empty one. The text must be checked first.
    void members(const std::function<void(const std::string&, const JsonValue&)>& each) {
        // start resets the cursor, so this can walk the same text again after run.
        if (!start() || peek() != '{') return;
        ++i;
        std::string name;
        JsonValue v;
        for (;;) {
            skipBlank();
            if (peek() != '"') return;
            if (!string(&name)) return;
            skipBlank();
            // The ':' is assumed and not checked; this relies on run having already validated the
            // text.
            ++i;  // ':'
            skipBlank();
            // Reset for each member, so no field of the previous value carries over.
            v = JsonValue();
            if (peek() == '{' || peek() == '[') {
                // Containers are only checked, not built, and are delivered as an empty value of
                // their kind. Depth 1 because they sit inside the top object.
                v.kind = peek() == '{' ? JsonValue::Kind::Object : JsonValue::Kind::Array;
                if (!value(nullptr, 1)) return;
            } else if (!value(&v, 1)) {
                return;
            }
            // v is reused for the next member, so a callback that wants to keep it must copy it.
            each(name, v);
            skipBlank();
            // Anything but ',' here is the closing '}' of the checked object.
            if (peek() != ',') return;
            ++i;
        }
    }

private:
    const std::string& s;
    const bool keepDamaged;
    size_t i = 0;
    std::string err;
    // Reused across checked strings and cleared chunk by chunk, so checking a long text never
    // holds its content.
    std::string scratch;  // texts read but not kept

    // Skips a byte-order mark and blanks; false for a blank text.
    bool start() {
        i = 0;
        if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
        skipBlank();
        return i != s.size();
    }

    JsonParseResult failure(const std::string& what) {
        JsonParseResult res;
        // The position is 1-based, and i is wherever the failing step left the cursor.
        res.error = what + " (at character " + std::to_string(i + 1) + ")";
        return res;
    }
    bool fail(const char* what) {
        // Only the first message is kept, so the innermost failure's reason survives as the calls
        // unwind.
        if (err.empty()) err = what;
        return false;
    }
    // Gives '\0' past the end, so every caller's comparisons fail there without a bounds check of
    // its own.
    char peek() const { return i < s.size() ? s[i] : '\0'; }
    void skipBlank() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        if (s.compare(i, n, word) != 0) return fail("unknown literal");
        i += n;
        return true;
    }

    // Reads one value into `out`, or only checks it when `out` is null.
    bool value(JsonValue* out, int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        skipBlank();
        JsonValue ignored;
        // In checking mode, o is a throwaway local, so the cases below can assign to it either
        // way.
        JsonValue& o = out ? *out : ignored;
        switch (peek()) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': {
            o.kind = JsonValue::Kind::String;
            bool damaged = false;
            if (!string(out ? &o.text : nullptr, &damaged)) return false;
            if (damaged) o.damage = JsonValue::Damage::LoneSurrogate;
            return true;
        }
        case 't': o = JsonValue::Bool(true); return literal("true");
        case 'f': o = JsonValue::Bool(false); return literal("false");
        case 'n': o = JsonValue(); return literal("null");
        // Any other character goes to number, which reports "a value was expected" when no number
        // character is present: "[1,]" fails there.
        default: return number(o);
        }
    }

    bool object(JsonValue* out, int depth) {
        if (out) *out = JsonValue::Object();
        ++i;
        skipBlank();
        if (peek() == '}') { ++i; return true; }
        for (;;) {
            skipBlank();
            // Also catches a trailing comma: in {"a":1,} the '}' arrives where a name should be.
            if (peek() != '"') return fail("a member name was expected");
            std::string name;
            if (!string(out ? &name : nullptr)) return false;
            skipBlank();
            if (peek() != ':') return fail("':' was expected");
            ++i;
            if (out) {
                JsonValue v;
                if (!value(&v, depth + 1)) return false;
                out->members.push_back({std::move(name), std::move(v)});
            } else if (!value(nullptr, depth + 1)) {
                return false;
            }
            skipBlank();
            if (peek() == ',') { ++i; continue; }
            if (peek() == '}') { ++i; return true; }
            return fail("',' or '}' was expected");
        }
    }

    bool array(JsonValue* out, int depth) {
        if (out) {
            *out = JsonValue();
            out->kind = JsonValue::Kind::Array;
        }
        ++i;
        skipBlank();
        if (peek() == ']') { ++i; return true; }
        for (;;) {
            if (out) {
                JsonValue v;
                if (!value(&v, depth + 1)) return false;
                out->items.push_back(std::move(v));
            } else if (!value(nullptr, depth + 1)) {
                return false;
            }
            skipBlank();
            if (peek() == ',') { ++i; continue; }
            if (peek() == ']') { ++i; return true; }
            return fail("',' or ']' was expected");
        }
    }

    bool number(JsonValue& out) {
        size_t start = i;
        // Takes a loose run of number-like characters and leaves validation to ParseJsonNumber, so
        // "1-2" is taken whole and refused.
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' ||
                                s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
            ++i;
        std::string t = s.substr(start, i - start);
        if (t.empty()) return fail("a value was expected");
        out = JsonValue::Double(0);
        if (!ParseJsonNumber(t, out.number)) {
            // Only a well-formed number that still did not parse is kept, with 0 and the
            // BeyondRange mark.
            if (keepDamaged && WellFormedNumber(t)) {
                out.number = 0;
                out.damage = JsonValue::Damage::BeyondRange;
                return true;
            }
            // Rewinds so the reported position is the start of the number.
            i = start;
            return fail("malformed or out-of-range number");
        }
        // Written without '.', 'e' or 'E' means integral: "12" is integral, while "12.0" and "1e2"
        // are not.
        out.integral = t.find_first_of(".eE") == std::string::npos;
        return true;
    }

    bool hex4(unsigned& cp) {
        if (i + 4 > s.size()) return fail("short \\u escape");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[i++];
            // Each hex digit fills the next four bits: "00e9" gives 0xE9.
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= c - '0';
            else if (c >= 'a' && c <= 'f') cp |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') cp |= c - 'A' + 10;
            else return fail("bad \\u escape");
        }
        return true;
    }

    // Standard UTF-8 encoding by range: U+00E9 becomes 0xC3 (0xC0|3) followed by 0xA9 (0x80|0x29).
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads a text into `*into`, or only checks it when `into` is null;
    // `*damaged` is set when it held a lone surrogate.
    bool string(std::string* into, bool* damaged = nullptr) {
        std::string& out = into ? *into : scratch;
        ++i;  // opening quote
        out.clear();
        for (;;) {
            // Plain characters in one go; a text only checked keeps nothing.
            std::size_t plain = i;
            while (plain < s.size() && s[plain] != '"' && s[plain] != '\\' &&
                   static_cast<unsigned char>(s[plain]) >= 0x20)
                ++plain;
            // When only checking, each chunk is dropped, so scratch never grows.
            if (into) out.append(s, i, plain - i);
            else out.clear();
            i = plain;
            if (i >= s.size()) return fail("unterminated text");
            char c = s[i++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a text");
            if (c != '\\') { out += c; continue; }
            if (i >= s.size()) return fail("unterminated text");
            char e = s[i++];
            if (e != 'u') {
                char c = Unescaped(e);
                if (!c) return fail("unknown escape");
                out += c;
                continue;
            }
            unsigned cp = 0;
            if (!hex4(cp)) return false;
            // A low surrogate with no high one before it is lone.
            bool lone = cp >= 0xDC00 && cp < 0xE000;
            if (cp >= 0xD800 && cp < 0xDC00) {
                const size_t after = i;
                unsigned lo = 0;
                if (s.compare(i, 2, "\\u") == 0) {
                    i += 2;
                    if (!hex4(lo)) return false;
                }
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else {
                    // The escape that was read does not complete the pair, so the cursor goes back
                    // and that escape is read again on the next pass.
                    i = after;  // what follows is a character of its own
                    lone = true;
                }
            }
            if (lone) {
                if (!keepDamaged) return fail("lone surrogate");
                if (damaged) *damaged = true;
                // The lone half is replaced with U+FFFD so the output stays valid UTF-8.
                cp = 0xFFFD;
            }
            utf8(out, cp);
        }
    }
};

void writeString(std::string& out, const std::string& t) {
    out += '"';
    for (char c : t) {
        if (char letter = EscapeLetter(c)) {
            out += '\\';
            out += letter;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

void write(std::string& out, const JsonValue& v) {
    switch (v.kind) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case JsonValue::Kind::Number:
        // Below 9.2e18 in magnitude, the cast to long long fits; larger integral values are
        // written through FormatJsonDouble instead.
        if (v.integral && std::fabs(v.number) < 9.2e18) out += std::to_string(static_cast<long long>(v.number));
        else if (v.keepSign && v.number == 0 && std::signbit(v.number)) out += "-0.0";
        else out += FormatJsonDouble(v.number);
        break;
    case JsonValue::Kind::String: writeString(out, v.text); break;
    case JsonValue::Kind::Array:
        out += '[';
        for (size_t k = 0; k < v.items.size(); ++k) {
            if (k) out += ',';
            write(out, v.items[k]);
        }
        out += ']';
        break;
    case JsonValue::Kind::Object:
        out += '{';
        // Members are written in stored order, with any duplicates kept.
        for (size_t k = 0; k < v.members.size(); ++k) {
            if (k) out += ',';
            writeString(out, v.members[k].first);
            out += ':';
            write(out, v.members[k].second);
        }
        out += '}';
        break;
    }
}

} // namespace

JsonParseResult ParseJson(const std::string& text, bool keepDamaged) {
    return Parser(text, keepDamaged).run(true);
}

bool ForEachMember(const std::string& text, bool keepDamaged,
                   const std::function<void(const std::string&, const JsonValue&)>& each, std::string& error) {
    Parser parser(text, keepDamaged);
    // This pass validates the whole text and reports the error; members then reuses the same
    // parser without repeating those checks.
    const JsonParseResult checked = parser.run(false);
    if (!checked.ok) {
        error = checked.error;
        return false;
    }
    parser.members(each);
    return true;
}

std::string SerializeJson(const JsonValue& value) {
    std::string out;
    write(out, value);
    return out;
}

} // namespace k7q
