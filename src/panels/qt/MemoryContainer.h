#pragma once
#include <QWidget>
#include <array>
#include <functional>

#include "engine/Global_Variables.h"
#include "panels/MemoryCommands.h"
#include "panels/MemoryRows.h"

namespace k7q { class Core; }
class PanelList;
class QLabel;

// The memory panel below the face: the program, the stack with the financial
// registers, and the storage registers, each a list refreshed from the engine
// with every display refresh, with a context menu of commands on each.
class MemoryContainer : public QWidget {
    Q_OBJECT
public:
    using List = k7q::MemoryRows::List;
    explicit MemoryContainer(k7q::Core& core, QWidget* parent = nullptr);

    static constexpr int kWidth = 850, kHeight = 300;

    PanelList* lbReg;
    PanelList* lbPrg;
    PanelList* lbFin;
    PanelList* lbStk;
    QLabel* stxStoRegs;
    QLabel* stxPrgMem;
    QLabel* stxStack;
    QLabel* stxFinancial;
    PanelList* list(List which) const;

    // Refreshes every row whose text changed since the last refresh.
    void UpdValues();
    // The cells take the display's colour (the brightness changed), while
    // the calculator is on.
    void Recolour();
    // Places the controls for the panel's size.
    void UpdLayout();
    void Event_Open();
    void Event_Close();
    // Repaints the program list's highlight when the current line moved
    // (a running program moves it between refreshes).
    void followProgramLine();

    // The four lists' cell clicks.
    void lbReg_CellClick(int row) { cellClick(List::Reg, row); }
    void lbPrg_CellClick(int row) { cellClick(List::Prg, row); }
    void lbFin_CellClick(int row) { cellClick(List::Fin, row); }
    void lbStk_CellClick(int row) { cellClick(List::Stk, row); }
    int selectedRow(List which) const { return selected[which]; }

    // What the window provides. popup shows a menu at a screen position and
    // returns the chosen text, empty when dismissed. loadFile opens a memory
    // file and ends the key action itself; saveFile opens the save dialog
    // with the list's section ticked. Without them their items are disabled.
    std::function<void()> focusKeys;
    std::function<void(bool)> setMenuCheck;
    std::function<QString()> clipboardText;
    std::function<void(const QString&)> setClipboard;
    std::function<QString(const QStringList& items, const QStringList& disabled, QPoint at)> popup;
    std::function<void()> loadFile;
    std::function<void(List)> saveFile;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void cellClick(List which, int row);
    void setupList(PanelList* l, List which);
    QColor cellBackground(List which, int row) const;
    bool highlighted(List which, int row) const;

    k7q::Core& C;
    k7q::MemoryRows rows;
    std::array<int, k7q::MemoryRows::kLists> selected{-1, -1, -1, -1};
    int shownLine = -1;   // the program line drawn highlighted
    k7q::Rgb shownColour{-1, -1, -1};
    QPoint clickAt;
};
