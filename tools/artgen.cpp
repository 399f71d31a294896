// Build-time generator of the face's pictures and the program's sounds.
//
//   artgen <output dir>                  writes every file beside the program
//   artgen <output dir> --preview <png>  also writes a composed view of the face
//
// Sizes it chooses where the face leaves them open: the cell glyphs are
// exactly 80 x 120 and the marks 20 x 36 (the regions drawn from them), the
// undo mark is 90 x 50 (its design size), the bezel 2400 x 440 and the
// keyboards 2400 x 960, all at one pixel per design unit. Sounds are 16-bit
// PCM WAV, mono, 44.1 kHz.
#include "art_common.h"
#include "art_pictures.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview"))
    art::fail("usage: artgen <output dir> [--preview <file.png>]");
  const QString dir = args[1];
  if (!QDir().mkpath(dir)) art::fail("cannot create " + dir);

  art::loadFonts(art::keyboardLegends() + art::bezelTexts());
  art::makeLcd(dir);
  art::save(art::bezel(), dir, "DspFrm.png");
  art::makeKeyboards(dir);
  art::makeToolButtons(dir);
  art::makeSounds(dir);
  if (args.size() == 4) art::writePreview(args[3]);
  return 0;
}
