#pragma once
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>

#include "settings/KeyEquiv.h"

class QLabel;
class QPushButton;
class KeyEquivContainer;

namespace k7q { class Core; }

// One key field of the editor. Once a click has chosen it, the next key
// typed in it goes to the editor, Tab, Backspace, Return and Escape
// included; until then the field is an ordinary stop of the dialog, where
// Tab and Shift+Tab move on. Nothing is ever typed into it as text.
class KeyEquivField : public QLineEdit {
    Q_OBJECT
public:
    KeyEquivField(KeyEquivContainer* editor, int index, QWidget* parent);
    int index() const { return index_; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    KeyEquivContainer* editor_;
    int index_;
};

// The key-equivalents editor: the keyboard picture at a quarter of the
// face's size, a field on each key showing its PC key, a red frame round the
// selected field and the "Clear Key" button.
class KeyEquivContainer : public QWidget {
    Q_OBJECT
public:
    // scale enlarges the whole editor for large system fonts (1 = design size).
    KeyEquivContainer(k7q::Core& core, double scale, QWidget* parent);

    QWidget* keyboard() const { return keyboard_; }
    QWidget* keySelect() const { return keySelect_; }
    KeyEquivField* efT(int i) const { return (i >= 0 && i < k7q::kKeyCount) ? fields_[i] : nullptr; }
    QPushButton* ClrClear() const { return clrClear_; }
    // The one-line hint under the editor: how to bind a key and leave a field.
    QLabel* hint() const { return hint_; }
    // Puts the hint under the editor, in the editor's parent.
    void placeHint(const QRect& r);
    // The controls that take the focus, in their Tab order.
    QList<QWidget*> tabChain() const;

    k7q::KeyEquivEditor model;

    // The open step: fields placed on their keys and filled from the bindings.
    void Event_Open();
    void BuildCurrentEquiv();

    // The field handlers; KeyDown returns true when the key is the editor's
    // (always, while field i is the chosen one).
    bool efT_KeyDown(int i, QKeyEvent* e);
    // A click: the field is selected and takes the next key.
    void efT_MouseDown(int i);
    // Reached with Tab: selected for Clear Key, but it takes no key.
    void efT_Reached(int i);
    // The field lost the focus to another control: it takes no key.
    void efT_Left(int i);
    void ClrClear_Action();

    // The plain message for a key that cannot be bound (tests replace it).
    std::function<void(const QString&)> messageBox;

private:
    void showTexts();
    void showHint();
    void frame(int i);
    int px(double v) const;

    k7q::Core& C;
    double k;
    QWidget* keyboard_;
    QWidget* keySelect_;
    QPushButton* clrClear_;
    QLabel* hint_;
    std::array<KeyEquivField*, k7q::kKeyCount> fields_{};
};
