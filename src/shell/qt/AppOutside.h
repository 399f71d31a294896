#pragma once
#include <QString>
#include <QUrl>
#include <functional>

#include "face/qt/FaceOutside.h"

class App;

// The face's outside, plus what the application shell answers: the menus,
// quitting, web addresses.
class AppOutside : public FaceOutside {
public:
    void setApp(App* a) { app = a; }
    // Hands an address to the user's browser (tests catch it here).
    std::function<bool(const QUrl&)> openUrl;
    // The desktop's program that shows a local file in the user's browser.
    QString opener = QStringLiteral("xdg-open");

    void PrintKey(const std::string& keyText, const std::string& valueText) override;
    void UpdateDisplay() override;
    void RepaintBezel() override;
    void SetMenusVisible(bool visible) override;
    void OpenUrl(const std::string& url) override;
    void OpenSettingsDialog() override;
    void Quit() override;
    void ShowErrorBox(const std::string& title, const std::string& detail) override;

    // Runs `work` with every error box it raises shown only once the event
    // being handled is over: a modal box must not open inside another
    // widget's event code (a menu opening took the focus, say).
    void deferringBoxes(const std::function<void()>& work);

private:
    void TellWhere(const QUrl& u);

    App* app = nullptr;
    int deferBoxes = 0;
};
