#pragma once
#include <QDialog>
#include <functional>

#include "memfiles/MemoryFile.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
namespace k7q {
class Core;
}

// The save-selection dialog: five boxes choose the sections of a memory
// file, "Ok" asks for a name and writes it. At most one exists; it is built
// afresh from its design at every opening and destroyed when it closes.
class WFileData : public QDialog {
    Q_OBJECT
public:
    // The open dialog, or a new one, built, shown and modal.
    static WFileData* instance(QWidget* parent, k7q::Core& core);
    // What every caller does: gets the dialog, shows it and ticks the boxes
    // of `ticked`. Returns at once; the dialog does the rest.
    static WFileData* Open(QWidget* parent, k7q::Core& core, const k7q::MemoryFile::Sections& ticked);

    QCheckBox* cbRegs;
    QCheckBox* cbPrgm;
    QCheckBox* cbStk;
    QCheckBox* cbFin;
    QCheckBox* cbPref;
    QLabel* lblTitle;
    QFrame* Line4;
    QPushButton* buOk;
    QPushButton* buCancel;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;

    // The plain message box (tests replace it).
    std::function<void(const QString&)> messageBox;

    // Saves the ticked sections under a name the user chooses, then closes;
    // stays open when nothing is ticked or the file could not be written.
    void buOk_Action();
    void buCancel_Action();

    k7q::MemoryFile::Sections ticked() const;

private:
    WFileData(QWidget* parent, k7q::Core& core);
    QCheckBox* box(int top, const QString& caption);
    QFrame* line(int top);
    k7q::Core& core;
};
