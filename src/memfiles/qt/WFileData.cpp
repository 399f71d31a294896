/*
 * Builds and runs the save-selection dialog. A file-wide QPointer holds the one live dialog, and
 * instance creates a new dialog only when that pointer is null. Each dialog deletes itself on
 * closing, so the pointer clears and the next opening builds afresh. Ok turns the ticked boxes
 * into file text and hands it to File_Actions::FileSave.
 */
#include "memfiles/qt/WFileData.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "memfiles/qt/File_Actions.h"

namespace {
// A guarded pointer: it turns null by itself once the dialog is deleted on closing, which is how
// instance tells a live dialog from a gone one.
QPointer<WFileData> theDialog;

QFont PixelFont(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}
} // namespace

WFileData* WFileData::instance(QWidget* parent, k7q::Core& core) {
    if (!theDialog) {
        theDialog = new WFileData(parent, core);
        theDialog->show();
    }
    return theDialog;
}

// The boxes ticked here override the all-ticked state that box gives a new dialog; raise and
// activate bring an already open dialog to the front.
WFileData* WFileData::Open(QWidget* parent, k7q::Core& core, const k7q::MemoryFile::Sections& ticked) {
    WFileData* d = instance(parent, core);
    d->show();
    d->raise();
    d->activateWindow();
    d->cbStk->setChecked(ticked.Stk);
    d->cbFin->setChecked(ticked.Fin);
    d->cbRegs->setChecked(ticked.Regs);
    d->cbPrgm->setChecked(ticked.Prgm);
    d->cbPref->setChecked(ticked.Pref);
    return d;
}

WFileData::WFileData(QWidget* parent, k7q::Core& c) : QDialog(parent), core(c) {
    // Closing therefore deletes the dialog, and theDialog clears with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Untitled");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(200, 270);

    lblTitle = new QLabel("Select the data to Save", this);
    lblTitle->setGeometry(0, 0, 200, 30);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(PixelFont(16));
    QPalette black = lblTitle->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblTitle->setPalette(black);
    Line4 = line(30);
    cbStk = box(40, "Stack Registers");
    cbFin = box(70, "Financial Registers");
    cbRegs = box(100, "Storage Registers");
    Line1 = line(130);
    cbPrgm = box(140, "Program Memory");
    Line2 = line(170);
    cbPref = box(180, "Settings Data");
    Line3 = line(210);
    buCancel = new QPushButton("Cancel", this);
    buCancel->setGeometry(10, 230, 80, 20);
    buCancel->setAutoDefault(false);
    buOk = new QPushButton("Ok", this);
    buOk->setGeometry(110, 230, 80, 20);
    buOk->setDefault(true);

    // The keyboard order is not the order on screen.
    setTabOrder(cbRegs, cbPrgm);
    setTabOrder(cbPrgm, cbStk);
    setTabOrder(cbStk, cbFin);
    setTabOrder(cbFin, cbPref);
    setTabOrder(cbPref, buOk);
    setTabOrder(buOk, buCancel);
    // Focus starts on the first box of that order, Storage Registers.
    cbRegs->setFocus();

    messageBox = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);
        box.exec();
    };
    // Escape and the close box reject the dialog, which closes it as Cancel does.
    connect(buOk, &QPushButton::clicked, this, &WFileData::buOk_Action);
    connect(buCancel, &QPushButton::clicked, this, &WFileData::buCancel_Action);
}

QCheckBox* WFileData::box(int top, const QString& caption) {
    auto* b = new QCheckBox(caption, this);
    b->setGeometry(30, top, 150, 20);
    b->setFont(PixelFont(14));
    b->setChecked(true);
    return b;
}

// A one-pixel separator: with no frame shape drawn, its black comes only from the auto-filled
// Window colour.
QFrame* WFileData::line(int top) {
    auto* f = new QFrame(this);
    f->setGeometry(0, top, 200, 1);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, Qt::black);
    f->setPalette(p);
    return f;
}

// The braced values fill Sections by position, so this order must stay Stk, Fin, Regs, Prgm, Pref
// as the struct declares them.
k7q::MemoryFile::Sections WFileData::ticked() const {
    return {cbStk->isChecked(), cbFin->isChecked(), cbRegs->isChecked(), cbPrgm->isChecked(), cbPref->isChecked()};
}

void WFileData::buOk_Action() {
    const k7q::MemoryFile::Sections sections = ticked();
    if (!sections.Any()) {
        messageBox("At least One data type should be selected");
        return;
    }
    // Built in one go before the name is asked: one consistent state.
    const std::string text = k7q::MemoryFile::Text(core, sections);
    // FileSave has already reported a failed write, so the dialog stays open for another try; a
    // cancelled name dialog falls through and closes this dialog just as a written file does.
    if (File_Actions::FileSave(this, core, text) == File_Actions::SaveResult::Failed) return;
    close();
}

void WFileData::buCancel_Action() { close(); }
