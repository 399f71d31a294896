// Renders the whole main window, panels included, after typed PC keys.
//   panelgrab OUT.png "keys"     (\r is Return)
// The calculator starts from the data folder XDG_DATA_HOME points at, so a
// Settings.txt there can show the panels and set the scale.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <cstdio>

#include "face/qt/FaceArt.h"
#include "panels/qt/TapeContainer.h"
#include "shell/qt/App.h"
#include "shell/qt/MainWindow.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: panelgrab OUT.png KEYS\n");
        return 2;
    }
    QApplication qa(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(here.filePath("buBlack.png"))) FaceArt::setFolder(QDir::cleanPath(here.filePath("../bin")));
    App app;
    app.messageBox = [](const QString& t) { std::fprintf(stderr, "box: %s\n", qPrintable(t)); };
    app.Event_Open();
    QCoreApplication::processEvents();
    const QString keys = QString::fromUtf8(argv[2]).replace("\\r", "\r");
    for (QChar c : keys) {
        const int key = c == '\r' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(t, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(app.window->efKeyInput, &e);
        }
        QCoreApplication::processEvents();
        if (qEnvironmentVariableIsSet("PANELGRAB_TRACE"))
            std::fprintf(stderr, "%c X=%g run=%d off=%d line=%s last=%s\n", char(c.unicode()), app.core.Calc.Stk[1],
                         app.core.Calc.bPrgRun, app.core.Globals.bOFF, app.core.Calc.dspLine.c_str(), app.core.Calc.LastFn.c_str());
    }
    QCoreApplication::processEvents();
    for (const k7q::TapeLine& l : app.tape->lines().Lines()) std::printf("%s\t%s\n", l.key.c_str(), l.value.c_str());
    const bool ok = app.window->grab().save(QString::fromLocal8Bit(argv[1]));
    app.Quit();
    return ok ? 0 : 1;
}
