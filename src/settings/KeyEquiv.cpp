/*
 * Edits which PC key codes press which face keys, keeping the result in the settings table
 * keyAsciiEquiv, a map from code to face-key index. Open loads the per-field arrays keyAscii and
 * fieldText from that table. A click through Choose marks the one field that may take a key, Typed
 * passes a key only to that field, and KeyDown moves the code onto it. UpdKeyEquiv then rewrites
 * the whole table from keyAscii and retags every face key. ClearKey removes the selected field's
 * code from both the fields and the table.
 */
#include "settings/KeyEquiv.h"

#include "dispatch/HelpTags.h"
#include "engine/Core.h"
#include "face/FaceLayout.h"
#include "shell/WindowRules.h"

namespace k7q {

std::optional<std::string> KeyEquivEditor::Label(int code) {
    switch (code) {
        // Codes 1, 2, 3 and 11 all show the Return arrow; other codes take their HelpTags label,
        // and a code with no label cannot be bound.
        case 1: case 2: case 3: case 11: return "\u2B90";  // like Return
        case 9: return "TAB";
        case kSpace: return "SPACE";
        default: return HelpTags::Label(code);
    }
}

std::map<int, std::string> KeyEquivEditor::LabelTable() {
    std::map<int, std::string> table;
    // Only codes 0 to 127 are scanned.
    for (int code = 0; code <= 127; ++code)
        if (auto label = Label(code)) table.emplace(code, *label);
    return table;
}

KeyEquivEditor::Place KeyEquivEditor::FieldPlace(int index) {
    const DesignRect k = FaceLayout::KeyRect(index);
    // A quarter of the face keyboard's 2400 x 960 units: the field lies on the
    // key's left edge, as wide as the key, its top 15 pixels above the key's bottom.
    const int sum = (k.y - FaceLayout::kKeyboardTop) + k.h;
    return {static_cast<int>(k.x * 0.25), static_cast<int>(sum * 240 / 960.0 - 15), static_cast<int>(k.w * 0.25)};
}

void KeyEquivEditor::Open() {
    opened = true;
    fieldText.fill({});
    BuildCurrentEquiv();
}

void KeyEquivEditor::Select(int field) {
    if (field >= 0 && field < kFields) keyIdx = field;
}

void KeyEquivEditor::Choose(int field) {
    Select(field);
    // An out-of-range field is not selected, so keyIdx differs from it and nothing is chosen.
    chosen = keyIdx == field ? field : -1;
}

KeyEquivEditor::KeyResult KeyEquivEditor::Typed(int field, int code) {
    if (field < 0 || field != chosen) return KeyResult::NotChosen;
    const KeyResult r = KeyDown(field, code);
    if (r == KeyResult::Bound) chosen = -1;
    return r;
}

KeyEquivEditor::KeyResult KeyEquivEditor::KeyDown(int field, int code) {
    if (code == kSpace) {
        C.Globals.SetError("The Space Key is not allowed.", "It is used for spoken feedback, if it is enabled.");
        C.Methods.ShowErrorMessage();
        return KeyResult::SpaceRefused;
    }
    // The code is mapped through WindowRules first, and the label and binding checks use the
    // mapped code.
    const int c = WindowRules::LookupCode(code);
    if (!Label(c) || field < 0 || field >= kFields) return KeyResult::NotAllowed;
    if (keyAscii.size() != kFields) keyAscii.assign(kFields, -1);
    // Taking the code off every other face key keeps each PC code on at most one face key.
    for (int j = 0; j < kFields; ++j)
        if (j != field && keyAscii[j] == c) keyAscii[j] = -1;
    keyAscii[field] = c;
    UpdKeyEquiv();
    return KeyResult::Bound;
}

void KeyEquivEditor::ClearKey() {
    // Nothing is done before the first selection, or while keyAscii is not sized to the fields.
    if (keyIdx < 0 || keyIdx >= kFields || keyAscii.size() != kFields) return;
    const int c = keyAscii[keyIdx];
    fieldText[keyIdx].clear();
    keyAscii[keyIdx] = -1;
    if (c < 0) return;
    C.Settings.keyAsciiEquiv.erase(c);
    // The face key no longer answers to that PC key; its tooltip says so now.
    C.Out.SetKeyHelpTag(keyIdx, "");
}

void KeyEquivEditor::UpdKeyEquiv() {
    std::map<int, int> table;
    for (int i = 0; i < kFields; ++i) {
        const int c = keyAscii[i];
        // keyAscii holds only labelled codes, so dereferencing Label below always has a value.
        if (c >= 0) {
            table[c] = i;
            fieldText[i] = *Label(c);
        } else {
            fieldText[i].clear();
        }
    }
    C.Settings.keyAsciiEquiv = std::move(table);
    TagFace();
}

void KeyEquivEditor::BuildCurrentEquiv() {
    keyAscii.assign(kFields, -1);
    fieldText.fill({});
    for (const auto& [c, j] : C.Settings.keyAsciiEquiv) {
        const auto label = Label(c);
        if (!label || j < 0 || j >= kFields) continue;
        keyAscii[j] = c;  // of two codes on one face key, the later one shows
        fieldText[j] = *label;
    }
}

void KeyEquivEditor::TagFace() {
    for (int i = 0; i < kFields; ++i) C.Out.SetKeyHelpTag(i, fieldText[i]);
}

}  // namespace k7q
