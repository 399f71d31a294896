#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace k7q { class Core; }

// The tape panel's small picture button: a face stretched from a three-slice
// picture, a centred title, a selected look and a darkened pressed look. Its
// owner handles the press; the button clicks on the release.
class buToolMaster : public QWidget {
    Q_OBJECT
public:
    explicit buToolMaster(k7q::Core& core, QWidget* parent = nullptr);

    bool bSelect = false;
    QString TitleNormal;
    QImage pNormal;
    QImage pSelected;
    QColor TitleColorNormal;
    QColor TitleColorSelected;
    bool down = false;
    QString TitleSelected;
    QColor frameColor;

    // The owner's press handler; true takes the press (the release follows).
    std::function<bool(buToolMaster*, QPoint)> onPress;

    // Slices of a face picture: two 20-pixel caps and a 20-pixel middle,
    // 60 high, drawn at half size.
    static constexpr int kSlice = 20, kPicture = 60, kBand = 30, kCap = 10;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    k7q::Core& C;
    bool taken = false;
};
