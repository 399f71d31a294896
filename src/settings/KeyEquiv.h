#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Sizes.h"

namespace k7q {

class Core;

// The key-equivalents editor apart from any window system: one field on
// each of the 39 face keys showing the PC key bound to it, and the rules
// that keep the bindings one PC key per face key and one face key per PC key.
class KeyEquivEditor {
public:
    static constexpr int kFields = kKeyCount;
    static constexpr int kSpace = 32;

    // The editor's label of a PC character code; only labelled codes bind.
    static std::optional<std::string> Label(int code);
    // All 106 labelled codes.
    static std::map<int, std::string> LabelTable();

    // A field's place on the quarter-size keyboard picture (600 x 240),
    // worked out from its face key's design rectangle.
    struct Place {
        int left = 0, top = 0, width = 0;
        bool operator==(const Place&) const = default;
    };
    static Place FieldPlace(int index);

    explicit KeyEquivEditor(Core& core) : C(core) {}

    std::vector<int> keyAscii;  // code bound to face key i, or -1
    int keyIdx = -1;            // the selected field, -1 before the first
    int chosen = -1;            // the field a click chose: it takes the next PC key
    std::array<std::string, kFields> fieldText;
    bool opened = false;        // the label table exists

    // The open step: every field emptied, then the current bindings shown.
    void Open();

    // A field chosen (clicked, or reached from the keyboard): Clear Key's target.
    void Select(int field);
    // A field clicked: selected, and it takes the next PC key typed in it.
    // Reaching a field with Tab only selects it, so moving through the
    // dialog never binds anything.
    void Choose(int field);
    // The field takes no key until it is clicked again.
    void Unchoose() { chosen = -1; }

    enum class KeyResult { Bound, SpaceRefused, NotAllowed, NotChosen };
    // A PC key typed in a field: NotChosen (and nothing happens) unless a
    // click chose that field. A bound key ends the choice; a refused one
    // leaves the field waiting for another.
    KeyResult Typed(int field, int code);
    // A PC key typed into a field. The space bar is refused through the error
    // report, shown at once; a code without a label is refused for the caller
    // to say "Key not allowed ". Otherwise the code leaves the face key that
    // had it and binds this one, and the table is written anew.
    KeyResult KeyDown(int field, int code);

    // Unbinds the selected field's PC key (and its face key's tooltip).
    void ClearKey();

    // The table rebuilt from the fields; fields and face tooltips follow.
    void UpdKeyEquiv();
    // The fields loaded from the table; the table is left as it is.
    void BuildCurrentEquiv();
    // Each face key's tooltip set to its field's label (empty when unbound).
    void TagFace();

private:
    Core& C;
};

} // namespace k7q
