/*
 * Shows an About dialog with the application's name and version, a web page link and a support
 * mail link. instance() keeps at most one dialog through a QPointer, which the dialog's
 * delete-on-close clears, so the next call builds a fresh one. LinkLabel reports press and release
 * through two callbacks. The dialog maps a press to playSound(0), and a release to playSound(1)
 * followed by openUrl; each is skipped while unset. Escape and Return close it through its Close
 * button, since the title bar is customized to show no close button.
 */
#include "shell/qt/WAbout.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include "engine/Global_Variables.h"

// Becomes null on its own once the dialog is deleted.
QPointer<WAbout> WAbout::single;

namespace {
QFont PixelFont(int px, bool bold, bool underline = false) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}
} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(PixelFont(18, true, true));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 127, 255));
    setPalette(pal);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    // The label takes no text selection, so clicks reach the press and release handlers.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void LinkLabel::mousePressEvent(QMouseEvent* e) {
    e->accept();  // claims the press, so the release comes here too
    if (onPress) onPress();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (onRelease) onRelease();
}

WAbout* WAbout::instance(QWidget* parent, const k7q::Global_Variables& g) {
    // An open dialog is reused; parent and g matter only when a new one is built.
    if (!single) single = new WAbout(parent, g);
    return single;
}

WAbout::WAbout(QWidget* parent, const k7q::Global_Variables& g) : QDialog(parent), G(g) {
    setAttribute(Qt::WA_DeleteOnClose);
    // With CustomizeWindowHint and only a title hint, the title bar shows no close, minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString());
    setModal(true);
    setFixedSize(450, 310);

    buClose = new QPushButton("Close", this);
    buClose->setObjectName("buClose");
    buClose->setGeometry(350, 275, 80, 25);
    buClose->setFont(PixelFont(14, false));
    // Without focus or auto-default, Return reaches keyPressEvent instead of pressing a focused
    // button.
    buClose->setFocusPolicy(Qt::NoFocus);
    buClose->setAutoDefault(false);
    connect(buClose, &QPushButton::clicked, this, &QDialog::close);

    grLinks = new QGroupBox(this);
    grLinks->setObjectName("grLinks");
    grLinks->setGeometry(20, 60, 410, 200);

    urlHome2 = new LinkLabel(QString::fromStdString(G.appWebPage).remove(QRegularExpression("^https?://")), grLinks);
    urlHome2->setObjectName("urlHome2");
    urlHome2->setGeometry(10, 116, 390, 25);
    MailSupport = new LinkLabel(kSupportMail, grLinks);
    MailSupport->setObjectName("MailSupport");
    MailSupport->setGeometry(10, 150, 390, 25);
    for (LinkLabel* l : {urlHome2, MailSupport})
        l->onPress = [this] { if (playSound) playSound(0); };
    urlHome2->onRelease = [this] {
        if (playSound) playSound(1);
        if (openUrl) openUrl(QString::fromStdString(G.appWebPage));
    };
    MailSupport->onRelease = [this] {
        if (playSound) playSound(1);
        if (openUrl) openUrl(QStringLiteral("mailto:") + kSupportMail);
    };

    lbTitle = new QLabel(this);
    lbTitle->setObjectName("lbTitle");
    lbTitle->setGeometry(20, 10, 410, 43);
    lbTitle->setFont(PixelFont(24, true));
    lbTitle->setAlignment(Qt::AlignCenter);
    QPalette pal = lbTitle->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    lbTitle->setPalette(pal);

    Event_Open();
}

// Escape and Return close it as its Close button does; other keys do nothing.
void WAbout::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        buClose->click();
        break;
    default:
        // Keys not handled here go up to the parent widget; QDialog's own key handling is not
        // called.
        e->ignore();
    }
}

void WAbout::Event_Open() {
    // The version comes from the application object, so one must exist before the dialog is built.
    lbTitle->setText(QString::fromStdString(G.appName) + " v" + QCoreApplication::applicationVersion());
}
