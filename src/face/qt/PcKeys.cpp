#include "face/qt/PcKeys.h"

#include <QChar>
#include <QKeyEvent>

namespace PcKeys {

// Caps Lock neither kills f and g nor turns s, r and d into SST, R/S and R↓.
int CapsLockFree(uint code, Qt::KeyboardModifiers mods) {
    const QChar c(static_cast<char16_t>(code));
    if (code > 0xFFFF || c.toUpper() == c.toLower()) return static_cast<int>(code);
    return (mods & Qt::ShiftModifier) ? c.toUpper().unicode() : c.toLower().unicode();
}

bool IsChord(const QKeyEvent* e) {
    return e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace PcKeys
