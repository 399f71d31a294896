#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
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
    // An opener started by f ON may still be looking for a browser: a press
    // now starts no other.
    bool Opening() const { return opening && openingFor.elapsed() < kOpeningMs; }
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
    // The opener started last, while it may still be looking for a browser:
    // f ON pressed meanwhile starts no other. An opener that is the browser
    // itself runs on, so after a while a press opens the page again.
    QPointer<QProcess> opening;
    QElapsedTimer openingFor;
    static constexpr int kOpeningMs = 10000;
    bool telling = false;  // a "no program could open" box is on its way or shown
};
