// The pictures and sounds the generator writes beside the program.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "face/FaceLayout.h"
#include "face/LcdCells.h"

namespace art {

// Sizes are the face's own: each display file is exactly the region the
// display draws from it, the others are one pixel per design unit.
using k7q::Lcd::kCellW, k7q::Lcd::kCellH, k7q::Lcd::kMarkW, k7q::Lcd::kMarkH;
using k7q::Lcd::kBezelW, k7q::Lcd::kBezelH;
constexpr int kUndoW = k7q::FaceLayout::kUndo.w, kUndoH = k7q::FaceLayout::kUndo.h;
constexpr int kKeyboardW = k7q::FaceLayout::kKeyboard.w, kKeyboardH = k7q::FaceLayout::kKeyboard.h;
using k7q::FaceLayout::kKeyboardTop;             // face y of the keyboard's top edge

void makeLcd(const QString& dir);
QImage lcdGlyph(const QString& name);            // "d07", "cE", "dpoint" ...

QImage bezel();                                  // DspFrm.png
QStringList bezelTexts();

enum class Lit { None, F, G };
QImage keyboard(Lit lit, bool deleteDigit);
QStringList keyboardLegends();                   // every text drawn on the keyboards
void makeKeyboards(const QString& dir);

void makeSounds(const QString& dir);

// The tape panel's tool-button faces, "buBlack.png" and "buGreen.png".
QImage toolButtonFace(bool green);
void makeToolButtons(const QString& dir);

// A composed view of the face (and close-ups beside it) for judging the art.
void writePreview(const QString& file);

}  // namespace art
