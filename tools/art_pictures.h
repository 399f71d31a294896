// The pictures and sounds the generator writes beside the program.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace art {

// Display cells and marks: each file is exactly the region the display
// draws from it.
constexpr int kCellW = 80, kCellH = 120;
constexpr int kMarkW = 20, kMarkH = 36;
constexpr int kUndoW = 90, kUndoH = 50;          // one pixel per design unit
constexpr int kBezelW = 2400, kBezelH = 440;
constexpr int kKeyboardW = 2400, kKeyboardH = 960;
constexpr int kKeyboardTop = 440;                // face y of the keyboard's top edge

QStringList lcdFileNames();
void makeLcd(const QString& dir);
QImage lcdGlyph(const QString& name);            // "d07", "cE", "dpoint" ...

QImage bezel();                                  // DspFrm.png
QStringList bezelTexts();

enum class Lit { None, F, G };
QImage keyboard(Lit lit, bool deleteDigit);
QStringList keyboardLegends();                   // every text drawn on the keyboards
QStringList keyboardFileNames();
void makeKeyboards(const QString& dir);

QStringList soundFileNames();
void makeSounds(const QString& dir);

}  // namespace art
