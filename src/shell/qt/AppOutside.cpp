#include "shell/qt/AppOutside.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"
#include "panels/qt/MemoryContainer.h"
#include "panels/qt/TapeContainer.h"

void AppOutside::PrintKey(const std::string& keyText, const std::string& valueText) {
    if (app) app->tape->PrintKey(keyText, valueText);
}

void AppOutside::UpdateDisplay() {
    FaceOutside::UpdateDisplay();
    if (!app) return;
    const auto& g = app->core.Globals;
    if (g.bWinMem && !g.bOFF) app->mem->UpdValues();
    app->EnableMenuItems(false);
}

// The memory lists share the display's colour.
void AppOutside::RepaintBezel() {
    FaceOutside::RepaintBezel();
    if (app && app->mem) app->mem->Recolour();
}

void AppOutside::SetMenusVisible(bool visible) {
    if (!app) return;
    app->bar->setMenusVisible(visible);
    app->window->UpdateLayout();  // the bar's height changed, the face's did not
}

void AppOutside::OpenUrl(const std::string& url) {
    // The core makes the address already encoded (a file: URL of the help page).
    const QUrl u = QUrl::fromEncoded(QByteArray::fromStdString(url));
    if (openUrl) {
        if (!openUrl(u)) TellWhere(u);
        return;
    }
    // A local page goes to the desktop's opener itself, whose exit status says
    // whether a browser took it; Qt's own opening only says that it started.
    const QString program = u.isLocalFile() ? QStandardPaths::findExecutable(opener) : QString();
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(u)) TellWhere(u);
        return;
    }
    if (Opening()) return;
    // Not owned by the application: the opener may be the browser itself,
    // which goes on when the calculator quits, and in a session of its own,
    // so a Ctrl+C that ends the calculator in its terminal leaves it be.
    auto* process = new QProcess;
    process->setChildProcessModifier([] { ::setsid(); });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setProgram(program);
    process->setArguments({u.toLocalFile()});
    QPointer<App> guard = app;
    auto failed = [this, guard, u] {
        if (guard) TellWhere(u);
    };
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) failed();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the others end in finished
        failed();
        process->deleteLater();
    });
    opening = process;
    openingFor.start();
    process->start();
}

void AppOutside::TellWhere(const QUrl& u) {
    // One box says it, however many presses failed meanwhile.
    if (!app || telling) return;
    // Where no browser shows it, the person learns where the page is: once
    // the current event is over, as the calculator's own reports are.
    const QString text = "No program could open \"" + (u.isLocalFile() ? u.toLocalFile() : u.toString()) +
                         "\". Open it in a web browser.";
    telling = true;
    QTimer::singleShot(0, app->window.get(), [this, a = app, text] {
        if (a->messageBox) a->messageBox(text);
        telling = false;
    });
}

void AppOutside::OpenSettingsDialog() {
    if (app) app->ShowSettings();
}

void AppOutside::Quit() {
    if (app) app->Quit();
}

void AppOutside::ShowErrorBox(const std::string& title, const std::string& detail) {
    if (deferBoxes == 0) return FaceOutside::ShowErrorBox(title, detail);
    QPointer<QObject> guard = app;
    QTimer::singleShot(0, app, [this, guard, title, detail] {
        if (guard && !app->Quitting()) FaceOutside::ShowErrorBox(title, detail);
    });
}

void AppOutside::deferringBoxes(const std::function<void()>& work) {
    struct Deferring {
        int& depth;
        explicit Deferring(int& d) : depth(d) { ++depth; }
        ~Deferring() { --depth; }  // also when a failure leaves the work
    } deferring(deferBoxes);
    work();
}
