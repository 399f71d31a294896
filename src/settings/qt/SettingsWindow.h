#pragma once
#include <QDialog>
#include <QPointer>
#include <array>

#include "settings/SettingsChoices.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class KeyEquivContainer;

namespace k7q { class Core; }

// The settings dialog: every setting as a popup menu whose choice is applied
// the moment it is made, and the key-equivalents editor. One exists at most;
// closing it destroys it, so each opening shows the settings as they are then.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    using Popup = k7q::SettingsChoices::Popup;

    // The dialog that exists, or a new one built, filled and still hidden.
    static SettingsWindow* Instance(k7q::Core& core, QWidget* parent = nullptr);
    // The dialog that exists, if any.
    static SettingsWindow* Existing();
    // Builds it if need be, then shows it centred on the screen and brings it forward.
    static SettingsWindow* Show(k7q::Core& core, QWidget* parent = nullptr);

    // The dialog's size for an available area, with the window manager's
    // frame around it: the whole form where it fits, else as much as fits,
    // the form then scrolling above the two buttons.
    static QSize FitSize(QSize form, const QRect& area, const QMargins& frame);
    // Sizes the dialog for that area and centres it there, frame included.
    void fitTo(const QRect& area, const QMargins& frame);
    // The form above the buttons, which scrolls when the dialog is cut short.
    QScrollArea* scrollArea() const { return scroll_; }

    ~SettingsWindow() override;

    QComboBox* popup(Popup p) const { return popups_[p]; }
    QLabel* label(Popup p) const { return labels_[p]; }
    QPushButton* buOk() const { return buOk_; }
    QPushButton* buDefault() const { return buDefault_; }
    KeyEquivContainer* kbdEquiv() const { return kbdEquiv_; }
    // Design pixels to real ones: above 1 when the system font needs more room.
    double scale() const { return k_; }
    // The controls that take the focus, in their Tab order.
    QList<QWidget*> tabChain() const;

    // Every popup set to show its setting, without applying anything; then the editor.
    void UpdItems();
    void buDefault_Action();
    void buOk_Action();

protected:
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;

private:
    SettingsWindow(k7q::Core& core, QWidget* parent);
    void build();
    void change(Popup p, int index);
    double fitScale() const;
    static QMargins FrameOf(const QWidget* w);
    QMargins frameGuess() const;
    // The frame is known once the window manager has framed the dialog: fit
    // again if it turned out larger than guessed, or lies off the area.
    void keepOnScreen();

    k7q::Core& C;
    double k_ = 1.0;
    std::array<QComboBox*, k7q::SettingsChoices::kPopups> popups_{};
    std::array<QLabel*, k7q::SettingsChoices::kPopups> labels_{};
    QPushButton* buOk_ = nullptr;
    QPushButton* buDefault_ = nullptr;
    KeyEquivContainer* kbdEquiv_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    bool fitting_ = false;
    bool settled_ = false;  // checked once its frame was known
    static QPointer<SettingsWindow> instance_;
};
