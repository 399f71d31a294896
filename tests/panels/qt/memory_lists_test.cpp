// The memory panel's lists on short and full-height panels: a list that holds
// more rows than it shows has its scroll bar, and the stack keeps X in view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>

#include "common/AppFixture.h"
#include "panels/qt/MemoryContainer.h"
#include "panels/qt/PanelList.h"

namespace {

using List = k7q::MemoryRows::List;

struct MemoryLists : k7q::testing::AppFixture {
    void start() {
        writeFile("Settings.txt", R"({"WTape":true,"WStkFin":true,"TRACE":false})");
        AppFixture::start();
    }
    MemoryContainer* mem() { return app->mem; }
    static bool barShown(PanelList* l) { return l->verticalScrollBar()->isVisibleTo(l); }
};

TEST_F(MemoryLists, AListWithRowsOutOfViewShowsItsScrollBar) {
    start();
    struct Case {
        int height;
        int stackRows;  // rows the stack and financial lists show
    };
    for (const Case& k : {Case{300, 5}, Case{250, 4}, Case{220, 3}, Case{120, 1}}) {
        SCOPED_TRACE(k.height);
        mem()->resize(850, k.height);
        QCoreApplication::processEvents();
        for (List which : {List::Prg, List::Stk, List::Fin, List::Reg}) {
            PanelList* l = mem()->list(which);
            SCOPED_TRACE(l->objectName().toStdString());
            const bool hidden = l->visibleRows() < l->rowCount();
            EXPECT_EQ(barShown(l), hidden);
            if (which == List::Stk || which == List::Fin) {
                EXPECT_EQ(l->visibleRows(), k.stackRows);
            }
            if (!hidden) continue;
            // The bar reaches every row, the last one at the bottom.
            l->verticalScrollBar()->setValue(l->verticalScrollBar()->maximum());
            EXPECT_EQ(l->topRow() + l->visibleRows(), l->rowCount());
            // Its rows keep the width left of the bar.
            EXPECT_EQ(l->viewport()->width() + l->verticalScrollBar()->width(), l->width());
        }
        // X stays in view whenever the stack list is made shorter or taller.
        mem()->resize(850, 300);
        mem()->resize(850, k.height);
        PanelList* stk = mem()->lbStk;
        EXPECT_LE(stk->topRow(), k7q::MemoryRows::kStkX);
        EXPECT_GT(stk->topRow() + stk->visibleRows(), k7q::MemoryRows::kStkX);
        EXPECT_EQ(stk->verticalScrollBar()->value(), stk->topRow());
    }
}

// The rows of a list with a bar still end at the list's border: the bar
// closes the border the rows draw, so no row shows outside it.
TEST_F(MemoryLists, TheBarClosesTheListsBorder) {
    start();
    mem()->resize(850, 220);
    QCoreApplication::processEvents();
    PanelList* fin = mem()->lbFin;
    ASSERT_TRUE(barShown(fin));
    const QImage shown = fin->grab().toImage();
    const int barX = fin->verticalScrollBar()->x() + fin->verticalScrollBar()->width() / 2;
    for (QPoint at : {QPoint(barX, 0), QPoint(barX, fin->height() - 1), QPoint(fin->width() - 1, fin->height() / 2),
                      QPoint(fin->viewport()->width() / 2, 0), QPoint(0, fin->height() / 2)})
        EXPECT_EQ(shown.pixelColor(at), QColor(0, 0, 0)) << at.x() << "," << at.y();
}

}  // namespace
