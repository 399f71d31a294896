#pragma once
#include <QtGlobal>
#include <Qt>

class QKeyEvent;

// The PC keyboard as both the main window and the key bindings read it, so
// that a key binds as it is looked up.
namespace PcKeys {

// A key's character as the bindings are looked up: a letter's case from
// Shift alone, as with Caps Lock off.
int CapsLockFree(uint code, Qt::KeyboardModifiers mods);

// Ctrl, Alt or Meta held: a menu shortcut, never a calculator key.
bool IsChord(const QKeyEvent* e);

}  // namespace PcKeys
