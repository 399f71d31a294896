#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "face/FaceLayout.h"

class QLabel;
class AheadPicture;

namespace k7q {
class Core;
}

namespace facewidgets {
class Bezel;
class LcdCanvas;
class UndoMark;
class Keyboard;
class Key;
} // namespace facewidgets

// The calculator face: bezel with the LCD, undo mark and annunciators, the
// keyboard and its 39 keys, and the two program-run timers. It draws the
// core's state and hands mouse presses on keys to the core.
class CalcFace : public QWidget {
    Q_OBJECT
public:
    explicit CalcFace(k7q::Core& core, QWidget* parent = nullptr);
    ~CalcFace() override;

    k7q::Core& core() const { return core_; }

    // Re-lays out every control for Globals.scrScale and resizes the face.
    void applyScale();

    // Renders a display text from the glyph pictures and shows it at once.
    void DspNumber(const std::string& line);
    // Brings the whole face in line with the engine state.
    void UpdateDisplay();
    // Chooses every key's normal and lit keyboard pictures (after a CLx-key
    // setting change).
    void UpdKeyImgs();
    // Sets each key's tooltip to the label of its PC key.
    void UpdHelpTagKeyEq();
    void RepaintKey(int index);
    void RepaintBezel();

    // Program-run timer (100 ms, repeating) and pause timer (2000 ms, one shot).
    void startRunTimer();
    void stopRunTimer();
    void startPauseTimer();
    // A fast run's next slice, once the events waiting now are handled.
    void scheduleRunSlice();
    // The report of a run that stopped on an error, once the events waiting
    // now are handled and no box or menu of another event is open.
    void scheduleRunReport();
    QTimer& runTimer() { return rsTimer_; }
    QTimer& sliceTimer() { return sliceTimer_; }
    QTimer& pauseTimer() { return pseTimer_; }
    // The LCD canvas's visibility (the running display blinks it).
    void setDisplayShown(bool shown);
    bool displayShown() const;

    // The display's context menu and its commands.
    enum class MenuCommand { Copy, Paste, Clear };
    void openDisplayMenu(const QPoint& globalPos);
    void displayMenuCommand(MenuCommand command);
    // Pasted text as a number: locale-free first, then in the user's locale.
    static std::optional<double> PastedNumber(const QString& text);

    // Mouse on a face key.
    void keyPressed(int index);
    void keyReleased(int index);

    // Controls, for the shell, the key-equivalents editor and tests.
    QWidget* key(int index) const;
    QWidget* bezel() const;
    QWidget* display() const;
    QWidget* undoMark() const;
    QWidget* keyboard() const;
    QWidget* fOverlay() const;
    QLabel* annunciator(k7q::FaceLayout::Annunciator which) const;
    const QImage& displayPicture() const { return dspPic_; }

private:
    friend class facewidgets::Bezel;
    friend class facewidgets::LcdCanvas;
    friend class facewidgets::Key;
    friend class facewidgets::Keyboard;
    void syncLcdWidth();
    // A keyboard picture scaled to the keyboard's size in device pixels,
    // kept until that size or the pixel ratio changes.
    const QImage& sheet(const QString& name, qreal dpr);
    // The bezel's picture for a digit count at a size in device pixels.
    QImage bezelPicture(int nDigits, const QSize& pixels, qreal dpr);
    // Before the face is first shown, the bezel and the keyboard are made
    // for the layout on a worker thread meanwhile, where one can be made.
    void prepareAhead();
    void renderLine(const std::string& line);  // dspPic_ only, no repaint

    k7q::Core& core_;
    facewidgets::Bezel* backFrame_ = nullptr;
    facewidgets::UndoMark* imgUndo_ = nullptr;
    std::array<QLabel*, k7q::FaceLayout::kAnnunciators> labels_{};
    facewidgets::LcdCanvas* display_ = nullptr;
    facewidgets::Keyboard* kbdNormal_ = nullptr;
    facewidgets::Keyboard* kbdFon_ = nullptr;
    std::array<facewidgets::Key*, 39> keys_{};
    QTimer pseTimer_;
    QTimer rsTimer_;
    QTimer sliceTimer_;
    QTimer reportTimer_;
    QImage dspPic_;
    struct Sheet {
        qint64 art = -1;
        QImage shown;
    };
    std::map<QString, Sheet> sheets_;
    QSize sheetPixels_;
    qreal sheetRatio_ = 0;
    std::shared_ptr<AheadPicture> bezelAhead_, sheetAhead_;
};
