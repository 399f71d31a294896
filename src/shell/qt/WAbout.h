#pragma once
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <functional>

namespace k7q { class Global_Variables; }

class QGroupBox;
class QPushButton;

// A label that works as a link: the key click on press, the release click
// and the address on release.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);
    std::function<void()> onPress, onRelease;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The About window: name and version, the home page and the support mail.
class WAbout : public QDialog {
    Q_OBJECT
public:
    // The open About window, or a new hidden one.
    static WAbout* instance(QWidget* parent, const k7q::Global_Variables& g);

    static constexpr const char* kSupportMail = "support@vantrel.example";

    QPushButton* buClose;
    QGroupBox* grLinks;
    LinkLabel* urlHome2;
    LinkLabel* MailSupport;
    QLabel* lbTitle;

    // Sound and address hooks, set by the application.
    std::function<void(int)> playSound;
    std::function<void(const QString&)> openUrl;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    WAbout(QWidget* parent, const k7q::Global_Variables& g);
    void Event_Open();
    const k7q::Global_Variables& G;
    static QPointer<WAbout> single;
};
