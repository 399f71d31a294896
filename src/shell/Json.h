#pragma once
#include <functional>
#include <string>
#include <vector>

namespace k7q {

struct JsonMember;

// A small JSON value: enough for the saved-state files and the memory files.
// Numbers are always finite doubles; an object keeps its members in file order.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    bool integral = false;  // written as an integer (digits only)
    bool keepSign = false;  // a zero is written with its sign ("-0.0")
    // A value well written but not to be held, read only when the parse
    // allows it, for the reader to decide on: a number beyond the double's
    // range (`number` holds 0), or a text with an escape of half a
    // surrogate pair (U+FFFD stands in its place).
    enum class Damage { None, BeyondRange, LoneSurrogate };
    Damage damage = Damage::None;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    static JsonValue Bool(bool b);
    static JsonValue Int(long long v);
    static JsonValue Double(double v);
    // A double that reads back bit for bit, the sign of a zero included.
    static JsonValue ExactDouble(double v);
    static JsonValue String(std::string s);
    static JsonValue Object();

    // Appends a member (objects only).
    JsonValue& add(std::string name, JsonValue value);
    // The last member of that exact name, or nullptr.
    const JsonValue* find(const std::string& name) const;
};

// One member of an object, named like a map entry. (A std::pair here would
// need JsonValue complete inside its own definition.)
struct JsonMember {
    std::string first;
    JsonValue second;
};

struct JsonParseResult {
    bool ok = false;
    std::string error;  // what is wrong and where, when !ok
    JsonValue value;
};

// Parses one JSON text. Empty or blank text is an empty object. Never throws
// on malformed input; numbers outside the double range and lone surrogate
// escapes are refused, unless `keepDamaged` asks for them as values marked
// with their `damage`.
JsonParseResult ParseJson(const std::string& text, bool keepDamaged = false);

// Reads a text that holds one JSON object, or a blank one, without building
// it: each(name, value) is called for its members in file order, one at a
// time, so the memory taken does not grow with the number of members. A
// value that is an array or an object comes as an empty one of its kind.
// The text is checked whole first: a malformed one gives false with the
// error, and `each` is never called.
bool ForEachMember(const std::string& text, bool keepDamaged,
                   const std::function<void(const std::string&, const JsonValue&)>& each, std::string& error);

// Compact serialisation: no blanks, "/" escaped as "\/".
std::string SerializeJson(const JsonValue& value);

// A double as text that reads back to the same value: fixed point with one to
// fifteen decimals where that round-trips, else the shortest exact form.
std::string FormatJsonDouble(double v);

// Reads a number written by FormatJsonDouble (or any JSON number) locale-free.
// False for anything else, or a value beyond the double range however it is
// spelled; a value too small for a double is 0.
bool ParseJsonNumber(const std::string& text, double& out);

} // namespace k7q
