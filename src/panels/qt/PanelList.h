#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <functional>
#include <vector>

#include "engine/Global_Variables.h"

inline QColor ToQColor(k7q::Rgb c) { return QColor(c.r, c.g, c.b); }

// A list of fixed-height rows in fixed columns, painted straight from its
// owner's data: only the rows in view are drawn, and the owner names the rows
// whose texts changed, so a refresh repaints those and nothing else. The
// panels use it for the tape and the memory lists.
class PanelList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Column {
        int width;  // pixels; kRest columns share what the others leave over
        Qt::Alignment align;
    };
    static constexpr int kRest = -1;
    static constexpr int kPad = 4;  // between a cell's edges and its text
    enum class Grid { Solid, DottedColumns };

    explicit PanelList(QWidget* parent = nullptr);

    // The owner's data; read whenever rows are painted.
    std::function<int()> rowCount;
    std::function<QString(int row, int column)> text;
    std::function<QColor(int row)> background;  // every cell of a row
    std::function<QColor(int row)> foreground;
    std::function<bool(int row)> bold;

    void setColumns(std::vector<Column> columns);
    void setColumnFont(int column, const QFont& font);
    void setGrid(Grid grid, const QColor& colour);
    void setRowHeight(int h);
    int rowHeight() const { return rowH; }
    // Without a bar always shown the frame is drawn inside the rows, over
    // the outer grid lines, so that rows fit the list's height whole; a bar
    // shown as needed closes that frame round itself. With a bar always
    // shown the frame encloses both.
    void setVerticalBar(Qt::ScrollBarPolicy policy);
    void setWheelScrolls(bool on) { wheel = on; }
    // A row kept in view, at the bottom, when the list is made too short for
    // its rows (-1: none).
    void setKeptRow(int row) { keptRow = row; }
    // The list's own selection highlight (the tape); the memory lists paint
    // their highlighted rows through background and foreground.
    void setOwnSelection(bool on) { ownSelection = on; }
    int selectedRow() const { return selected; }
    void setSelectedRow(int row);

    // Row count changed (rows added at the end, or cleared).
    void rowsChanged();
    // The texts or colours of these rows changed.
    void updateRow(int row);
    void updateAll();

    // First visible row, as far as the list scrolls.
    void setTopRow(int row);
    int topRow() const;
    int visibleRows() const;  // rows that fit whole
    int rowAt(int y) const;   // -1 below the last row
    int columnAt(int x) const;
    QRect cellRect(int row, int column) const;  // in the viewport

    // The font and text in which a text fits `width` pixels: narrowed, then
    // smaller, and only then shortened in the middle, never cut at an end.
    struct Fitted {
        QFont font;
        QString text;
    };
    static Fitted Fit(QFont font, const QString& text, int width);

signals:
    // A press on a cell of an existing row, with the press's screen position.
    void cellClicked(int row, int column, QPoint globalPos);
    // The list's width changed, and with it the columns' edges.
    void columnsPlaced();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateBar();
    std::vector<int> columnEdges() const;  // x of each column's left edge, then the right end

    std::vector<Column> columns{{kRest, Qt::AlignLeft}};
    std::vector<QFont> fonts;
    Grid grid = Grid::Solid;
    QColor gridColour{0, 0, 0, 70};
    int rowH = 25;
    bool wheel = true;
    int keptRow = -1;
    bool innerFrame = true;
    bool ownSelection = false;
    int selected = -1;
};
