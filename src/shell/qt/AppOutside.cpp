#include "shell/qt/AppOutside.h"

#include <QDesktopServices>
#include <QUrl>

#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"

void AppOutside::PrintKey(const std::string&, const std::string&) {}

void AppOutside::UpdateDisplay() {
    FaceOutside::UpdateDisplay();
    if (app) app->EnableMenuItems(false);
}

void AppOutside::SetMenusVisible(bool visible) {
    if (!app) return;
    app->bar->setMenusVisible(visible);
    app->window->UpdateLayout();  // the bar's height changed, the face's did not
}

void AppOutside::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

void AppOutside::OpenSettingsDialog() {
    if (app) app->ShowSettings();
}

void AppOutside::Quit() {
    if (app) app->Quit();
}
