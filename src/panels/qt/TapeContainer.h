#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "panels/TapeLines.h"

namespace k7q { class Core; }
class PanelList;
class QLabel;
class buToolMaster;

// The paper tape beside the face: the tape lines on paper-coloured rows, the
// Print, Trace, Copy and Clear buttons, and the tape file, read when the
// panel opens and written when it closes.
class TapeContainer : public QWidget {
    Q_OBJECT
public:
    explicit TapeContainer(k7q::Core& core, QWidget* parent = nullptr);

    static constexpr int kWidth = 250, kHeight = 500;

    PanelList* lbList;
    buToolMaster* buClear;
    buToolMaster* buCopy;
    buToolMaster* buPrintDsp;
    buToolMaster* buTrace;
    QLabel* lblKeystroke;
    QLabel* lblDisplay;

    // Appends one tape line, sounds it and brings it into view.
    void PrintKey(const std::string& key, const std::string& value);
    const k7q::TapeLines& lines() const { return tape; }

    // Opening reads "PaperData.txt" from the data folder. The quit writes
    // it with Save (the reason it could not, empty once written; where a
    // file was there and is as it was, `previousKept` says so) and then
    // closes the panel.
    void Event_Open();
    QString Save(bool* previousKept = nullptr) const;
    void Event_Close();
    QString filePath() const;

    // What the window around it provides: message boxes, the View menu's
    // check mark and the clipboard.
    std::function<void(const QString&)> report;
    std::function<void(bool)> setMenuCheck;
    std::function<void(const QString&)> setClipboard;

    // The buttons' press handlers (they act on the press).
    bool buClear_MouseDown(buToolMaster* b);
    bool buCopy_MouseDown(buToolMaster* b);
    bool buPrintDsp_MouseDown(buToolMaster* b);
    bool buTrace_MouseDown(buToolMaster* b);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    buToolMaster* makeButton(const QString& title, const char* selectedPicture);
    void pressed(buToolMaster* b, int sound);

    k7q::Core& C;
    k7q::TapeLines tape;
    // Why an unreadable tape file could not be set aside, as the start said
    // it; such a file is never written over.
    std::string keepWhy;
};
