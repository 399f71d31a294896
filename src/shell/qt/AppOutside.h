#pragma once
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

    void PrintKey(const std::string& keyText, const std::string& valueText) override;
    void UpdateDisplay() override;
    void SetMenusVisible(bool visible) override;
    void OpenUrl(const std::string& url) override;
    void OpenSettingsDialog() override;
    void Quit() override;

private:
    App* app = nullptr;
};
