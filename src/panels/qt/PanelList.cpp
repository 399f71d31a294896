#include "panels/qt/PanelList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace {
// A cell shows at most this much of a text: a line of a damaged tape file
// may be a megabyte long, and laying it out on every paint would stall.
constexpr int kShownChars = 400;

// A plain scroll bar in the panel's greys: a groove, a rounded thumb and two
// arrow buttons. Drawn by hand because the platform style redraws its
// gradients on every step, which a tape that scrolls with each line pays.
class PanelScrollBar : public QScrollBar {
public:
    explicit PanelScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
    // Beside a list that draws its border inside its rows, the bar closes
    // that border round itself.
    bool framed = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
        const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        const QRect up = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this);
        const QRect down = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
        p.fillRect(rect(), QColor(118, 118, 118));
        p.fillRect(groove, QColor(104, 104, 104));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(40, 40, 40));
        p.setBrush(isSliderDown() ? QColor(58, 58, 60) : QColor(72, 72, 75));
        if (maximum() > minimum()) p.drawRoundedRect(QRectF(thumb).adjusted(2.5, 1.5, -2.5, -1.5), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() && maximum() > minimum() ? QColor(30, 30, 30) : QColor(90, 90, 90));
        for (const auto& [r, pointsUp] : {std::pair{up, true}, std::pair{down, false}}) {
            if (r.isEmpty()) continue;
            const QPointF c = QRectF(r).center();
            const double w = std::min(r.width(), r.height()) * 0.22, dy = pointsUp ? -w * 0.6 : w * 0.6;
            const QPointF tri[] = {{c.x() - w, c.y() - dy}, {c.x() + w, c.y() - dy}, {c.x(), c.y() + dy}};
            p.drawPolygon(tri, 3);
        }
        if (framed) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QColor(0, 0, 0));
            const int r = width() - 1, b = height() - 1;
            p.drawLine(0, 0, r, 0);
            p.drawLine(r, 0, r, b);
            p.drawLine(0, b, r, b);
        }
    }
};

QString Shown(const QString& t, Qt::Alignment align) {
    if (t.size() <= kShownChars) return t;
    return (align & Qt::AlignRight) ? t.right(kShownChars) : t.left(kShownChars);
}

// How far a text is narrowed and made smaller before it is shortened.
constexpr int kMinStretch = 62;
constexpr double kMinSize = 0.6;
} // namespace

PanelList::Fitted PanelList::Fit(QFont f, const QString& t, int width) {
    auto need = [&t](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(t); };
    double w = need(f);
    if (w <= width) return {f, t};
    // Narrowed first, as far as it stays readable, then made smaller.
    f.setStretch(std::max(kMinStretch, static_cast<int>(100.0 * width / w)));
    const int full = QFontInfo(f).pixelSize();
    const int smallest = std::max(6, static_cast<int>(full * kMinSize));
    for (int px = full; (w = need(f)) > width;) {
        if (f.stretch() > kMinStretch) {
            f.setStretch(std::max(kMinStretch, f.stretch() - 3));
        } else if (px > smallest) {
            f.setPixelSize(--px);
        } else {
            // Still too wide: shortened in the middle, so both ends (a sign,
            // an exponent, the last digit) still show.
            return {f, QFontMetrics(f).elidedText(t, Qt::ElideMiddle, width)};
        }
    }
    return {f, t};
}

PanelList::PanelList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new PanelScrollBar(this));
    setVerticalBar(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    rowCount = [] { return 0; };
    text = [](int, int) { return QString(); };
    background = [](int) { return QColor(Qt::white); };
    foreground = [](int) { return QColor(Qt::black); };
    bold = [](int) { return false; };
}

void PanelList::setColumns(std::vector<Column> c) {
    columns = std::move(c);
    fonts.resize(columns.size(), font());
    viewport()->update();
}

void PanelList::setColumnFont(int column, const QFont& f) {
    fonts.resize(columns.size(), font());
    if (column >= 0 && column < int(fonts.size())) fonts[column] = f;
    viewport()->update();
}

void PanelList::setGrid(Grid g, const QColor& colour) {
    grid = g;
    gridColour = colour;
    viewport()->update();
}

void PanelList::setRowHeight(int h) {
    rowH = std::max(1, h);
    updateBar();
    viewport()->update();
}

void PanelList::setVerticalBar(Qt::ScrollBarPolicy policy) {
    setVerticalScrollBarPolicy(policy);
    innerFrame = policy != Qt::ScrollBarAlwaysOn;
    static_cast<PanelScrollBar*>(verticalScrollBar())->framed = innerFrame;
    if (innerFrame) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 0));
        setPalette(p);
    }
}

void PanelList::setSelectedRow(int row) {
    if (row == selected) return;
    const int old = selected;
    selected = row;
    updateRow(old);
    updateRow(row);
}

int PanelList::visibleRows() const { return std::max(1, viewport()->height() / rowH); }

int PanelList::topRow() const { return verticalScrollBar()->value(); }

void PanelList::setTopRow(int row) { verticalScrollBar()->setValue(row); }

void PanelList::updateBar() {
    QScrollBar* bar = verticalScrollBar();
    const int rows = rowCount();
    bar->setPageStep(visibleRows());
    bar->setRange(0, std::max(0, rows - visibleRows()));
}

void PanelList::rowsChanged() {
    const int rows = rowCount();
    if (selected >= rows) selected = -1;
    updateBar();
    viewport()->update();
}

void PanelList::updateRow(int row) {
    if (row < 0) return;
    const int y = (row - topRow()) * rowH;
    if (y + rowH <= 0 || y >= viewport()->height()) return;
    viewport()->update(0, y, viewport()->width(), rowH + 1);
}

void PanelList::updateAll() { viewport()->update(); }

std::vector<int> PanelList::columnEdges() const {
    const int w = viewport()->width();
    int fixed = 0;
    for (const Column& c : columns)
        if (c.width != kRest) fixed += c.width;
    // Columns of the rest share it, the first ones taking a spare pixel.
    const int rest = std::max(0, w - fixed);
    const int shared = int(std::count_if(columns.begin(), columns.end(), [](const Column& c) { return c.width == kRest; }));
    std::vector<int> edges{0};
    int k = 0;
    for (const Column& c : columns) {
        const int width = c.width != kRest ? c.width : rest / shared + (k++ < rest % shared ? 1 : 0);
        edges.push_back(edges.back() + width);
    }
    return edges;
}

QRect PanelList::cellRect(int row, int column) const {
    const std::vector<int> e = columnEdges();
    if (column < 0 || column + 1 >= int(e.size())) return {};
    return QRect(e[column], (row - topRow()) * rowH, e[column + 1] - e[column], rowH);
}

int PanelList::rowAt(int y) const {
    if (y < 0) return -1;
    const int row = topRow() + y / rowH;
    return row < rowCount() ? row : -1;
}

int PanelList::columnAt(int x) const {
    const std::vector<int> e = columnEdges();
    for (std::size_t c = 0; c + 1 < e.size(); ++c)
        if (x >= e[c] && x < e[c + 1]) return int(c);
    return int(columns.size()) - 1;
}

void PanelList::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect area = e->rect();
    const int w = viewport()->width(), h = viewport()->height();
    const int rows = rowCount(), top = topRow();
    const std::vector<int> edges = columnEdges();
    const QColor selBack = palette().color(QPalette::Highlight);
    const QColor selText = palette().color(QPalette::HighlightedText);

    // Each column's font, plain and bold, measured once a paint: most texts
    // fit as they are and need nothing more.
    std::vector<std::array<QFont, 2>> cellFonts;
    std::vector<std::array<QFontMetricsF, 2>> metrics;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        QFont plain = c < fonts.size() ? fonts[c] : font(), heavy = plain;
        heavy.setBold(true);
        cellFonts.push_back({plain, heavy});
        metrics.push_back({QFontMetricsF(plain), QFontMetricsF(heavy)});
    }

    const int first = top + std::max(0, area.top() / rowH);
    const int last = top + area.bottom() / rowH;
    for (int r = first; r <= last; ++r) {
        const int y = (r - top) * rowH;
        // Below the last row the list keeps the look of its rows, empty.
        const bool exists = r < rows;
        const bool sel = exists && ownSelection && r == selected;
        p.fillRect(0, y, w, rowH, sel ? selBack : background(exists ? r : -1));
        if (!exists) continue;
        p.setPen(sel ? selText : foreground(r));
        const bool b = bold(r);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QRect cell(edges[c] + kPad, y, edges[c + 1] - edges[c] - 2 * kPad, rowH);
            if (cell.width() <= 0 || !cell.intersects(area)) continue;
            const QFont& f = cellFonts[c][b];
            const QString t = Shown(text(r, int(c)), columns[c].align);
            const int flags = int(columns[c].align | Qt::AlignVCenter) | Qt::TextSingleLine;
            if (metrics[c][b].horizontalAdvance(t) <= cell.width()) {
                p.setFont(f);
                p.drawText(cell, flags, t);
                continue;
            }
            // A text wider than its cell is made to fit rather than cut.
            const Fitted fit = Fit(f, t, cell.width());
            p.setFont(fit.font);
            p.drawText(cell, flags, fit.text);
        }
    }

    // Grid: lines between rows and columns, or dotted column lines only.
    if (grid == Grid::Solid) {
        p.setPen(QPen(gridColour, 1));
        for (int y = rowH - 1; y < h; y += rowH) p.drawLine(0, y, w, y);
        for (std::size_t c = 1; c + 1 < edges.size(); ++c) p.drawLine(edges[c] - 1, 0, edges[c] - 1, h);
    } else {
        p.setPen(QPen(gridColour, 1, Qt::DotLine));
        for (std::size_t c = 1; c + 1 < edges.size(); ++c) p.drawLine(edges[c] - 1, 0, edges[c] - 1, h);
    }
    if (innerFrame) {
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, h - 1);
    }
}

void PanelList::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateBar();
    if (keptRow >= 0) setTopRow(std::max(0, keptRow + 1 - visibleRows()));
    emit columnsPlaced();
}

void PanelList::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    const QPoint pos = e->position().toPoint();
    const int row = rowAt(pos.y());
    if (ownSelection) setSelectedRow(row);
    if (row >= 0) emit cellClicked(row, columnAt(pos.x()), e->globalPosition().toPoint());
}

void PanelList::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (!wheel) return;  // these lists never scroll
    QAbstractScrollArea::wheelEvent(e);
}

// Rows already drawn move with the scroll; only the rows uncovered are drawn.
void PanelList::scrollContentsBy(int, int dy) {
    const int pixels = dy * rowH;
    const int w = viewport()->width(), h = viewport()->height();
    if (std::abs(pixels) >= h) {
        viewport()->update();
        return;
    }
    viewport()->scroll(0, pixels);
    // A border drawn inside the rows moved with them: the rows it now
    // crosses are drawn again, and so is the border where it belongs.
    if (innerFrame) {
        for (int y : {pixels, h - 1 + pixels, 0, h - 1}) viewport()->update(0, y, w, 1);
    }
}
