#include "panels/qt/MemoryContainer.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "panels/qt/PanelList.h"

namespace MC = k7q::MemoryCommands;
using Rows = k7q::MemoryRows;

namespace {
const QColor kHighlight(0, 0, 200);

// The side columns' width for a panel width: the design's 290 of 850.
int SideColumn(int w) { return static_cast<int>(w * 290.0 / 850.0); }

QString DefaultPopup(const QStringList& items, const QStringList& disabled, QPoint at) {
    QMenu menu;
    for (const QString& item : items) {
        if (item == "-") {
            menu.addSeparator();
            continue;
        }
        menu.addAction(item)->setEnabled(!disabled.contains(item));
    }
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->text() : QString();
}
} // namespace

MemoryContainer::MemoryContainer(k7q::Core& core, QWidget* parent) : QWidget(parent), C(core) {
    setObjectName("MemoryContainer");
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
    hide();
    popup = DefaultPopup;

    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(250, 250, 250));
        l->setPalette(pal);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    auto makeList = [this](const char* name, List which) {
        auto* l = new PanelList(this);
        l->setObjectName(name);
        setupList(l, which);
        return l;
    };
    // In creation order, as they stack.
    lbReg = makeList("lbReg", List::Reg);
    stxStoRegs = label("stxStoRegs", "Storage Registers");
    lbPrg = makeList("lbPrg", List::Prg);
    stxPrgMem = label("stxPrgMem", "Program Memory");
    stxStack = label("stxStack", "Stack Registers");
    lbFin = makeList("lbFin", List::Fin);
    lbStk = makeList("lbStk", List::Stk);
    stxFinancial = label("stxFinancial", "Financial Registers");

    lbReg->setColumns({{30, Qt::AlignHCenter}, {PanelList::kRest, Qt::AlignHCenter}, {30, Qt::AlignHCenter}});
    lbPrg->setColumns({{100, Qt::AlignHCenter}, {PanelList::kRest, Qt::AlignLeft}});
    lbFin->setColumns({{45, Qt::AlignHCenter}, {PanelList::kRest, Qt::AlignRight}});
    lbStk->setColumns({{45, Qt::AlignHCenter}, {PanelList::kRest, Qt::AlignRight}});
    // Line numbers and codes in a typewriter face, so the codes line up.
    QFont mono("Courier New");
    mono.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(mono).fixedPitch()) mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF());
    lbPrg->setColumnFont(1, mono);
    lbStk->bold = [](int row) { return row == Rows::kStkX; };
    lbStk->setKeptRow(Rows::kStkX);
    UpdLayout();
}

void MemoryContainer::setupList(PanelList* l, List which) {
    l->rowCount = [which] { return Rows::Rows(which); };
    l->text = [this, which](int r, int c) { return QString::fromStdString(rows.Text(which, r, c)); };
    l->background = [this, which](int r) { return cellBackground(which, r); };
    l->foreground = [this, which](int r) { return highlighted(which, r) ? QColor(255, 255, 255) : QColor(0, 0, 0); };
    l->setGrid(PanelList::Grid::Solid, QColor(0, 0, 0, 80));
    // A list with more rows than it shows says so with its scroll bar.
    l->setVerticalBar(Qt::ScrollBarAsNeeded);
    connect(l, &PanelList::cellClicked, this, [this, which](int row, int, QPoint at) {
        clickAt = at;
        cellClick(which, row);
    });
}

PanelList* MemoryContainer::list(List which) const {
    switch (which) {
        case List::Prg: return lbPrg;
        case List::Stk: return lbStk;
        case List::Fin: return lbFin;
        case List::Reg: return lbReg;
    }
    return nullptr;
}

bool MemoryContainer::highlighted(List which, int row) const {
    if (row < 0) return false;
    return which == List::Prg ? row == C.Calc.prgLine : row == selected[which];
}

// The display's colour as last taken: switched off, the display dims but the
// lists keep what they showed, so a row repainted then matches the others.
QColor MemoryContainer::cellBackground(List which, int row) const {
    if (highlighted(which, row)) return kHighlight;
    return ToQColor(shownColour.r < 0 ? C.Globals.colorDsp : shownColour);
}

void MemoryContainer::UpdValues() {
    rows.Refresh(C);
    for (int l = 0; l < Rows::kLists; ++l) {
        PanelList* view = list(List(l));
        for (int r : rows.Changed(List(l))) view->updateRow(r);
    }
    followProgramLine();
    Recolour();
}

// Every row at once, so that no row shows another colour than its neighbours.
void MemoryContainer::Recolour() {
    if (C.Globals.bOFF || C.Globals.colorDsp == shownColour) return;
    shownColour = C.Globals.colorDsp;
    for (int l = 0; l < Rows::kLists; ++l) list(List(l))->updateAll();
}

void MemoryContainer::followProgramLine() {
    if (C.Calc.prgLine == shownLine) return;
    lbPrg->updateRow(shownLine);
    shownLine = C.Calc.prgLine;
    lbPrg->updateRow(shownLine);
}

void MemoryContainer::UpdLayout() {
    const int W = width(), H = height();
    const int c = SideColumn(W);
    const int mid = W - 2 * c;
    // Below the headings, 10 pixels above the bottom; the middle column's two
    // lists share what its two headings leave (125 each at full height).
    const int side = H - 30;
    const int stk = (H - 50) / 2, fin = H - 50 - stk;
    stxPrgMem->setGeometry(10, 0, c - 20, 20);
    lbPrg->setGeometry(10, 20, c - 20, side);
    stxStack->setGeometry(c + 10, 0, mid - 20, 20);
    lbStk->setGeometry(c + 10, 20, mid - 20, stk);
    stxFinancial->setGeometry(c + 10, 20 + stk, mid - 20, 20);
    lbFin->setGeometry(c + 10, 40 + stk, mid - 20, fin);
    stxStoRegs->setGeometry(W - c + 10, 0, c - 20, 20);
    lbReg->setGeometry(W - c + 10, 20, c - 20, side);
    // The stack and financial lists show all their rows and never scroll,
    // unless a short screen made the panel shorter.
    lbStk->setWheelScrolls(stk < Rows::Rows(List::Stk) * lbStk->rowHeight());
    lbFin->setWheelScrolls(fin < Rows::Rows(List::Fin) * lbFin->rowHeight());
    update();
}

// The window's layout sets the panel's size; the controls follow it.
void MemoryContainer::resizeEvent(QResizeEvent*) { UpdLayout(); }

// Shown again, the lists show what is true now, not what was before the keys
// pressed while the panel was hidden.
void MemoryContainer::showEvent(QShowEvent*) { UpdValues(); }

void MemoryContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = ToQColor(C.Globals.colorBkgnd);
    p.fillRect(rect(), QColor(70, 70, 70));
    const int W = width(), H = height(), c = SideColumn(W);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(back);
    for (QRect r : {QRect(0, 0, c, H), QRect(c, 0, W - 2 * c, H), QRect(W - c, 0, c, H)})
        p.drawRect(r.adjusted(0, 0, -1, -1));
}

void MemoryContainer::Event_Open() {
    update();
    if (setMenuCheck) setMenuCheck(true);
    UpdValues();
}

void MemoryContainer::Event_Close() {
    if (setMenuCheck) setMenuCheck(false);
}

void MemoryContainer::cellClick(List which, int row) {
    // Switched off, nothing on screen would show a change: the menu opens
    // with every command disabled, as the File menu's are.
    const bool off = C.Globals.bOFF;
    if (which == List::Prg) {
        if (off ? row == C.Calc.prgLine : !MC::ClickProgramLine(C, row)) return;
    } else {
        PanelList* view = list(which);
        const int old = selected[which];
        if (row == old) {
            selected[which] = -1;
            view->updateRow(row);
            return;
        }
        selected[which] = row;
        view->updateRow(old);
        view->updateRow(row);
    }
    if (focusKeys) focusKeys();

    QStringList items, disabled;
    for (const std::string& item : MC::MenuItems(which, row)) items << QString::fromStdString(item);
    if (!loadFile) disabled << "Load File...";
    if (!saveFile) disabled << "Save File...";
    if (off) disabled = items;
    const QString chosen = popup(items, disabled, clickAt);
    if (!items.contains(chosen) || disabled.contains(chosen)) return;

    // The clipboard is asked only for Paste: a slow clipboard owner stalls.
    std::optional<double> pasted;
    if (chosen.startsWith("Pa") && clipboardText) pasted = CalcFace::PastedNumber(clipboardText());
    const MC::Outcome out = MC::Run(C, which, row, chosen.toStdString(), pasted);
    if (out.clipboard && setClipboard) setClipboard(QString::fromStdString(*out.clipboard));
    // Loading ends the key action itself, unless the file failed.
    if (out.loadFile && loadFile) loadFile();
    if (out.saveFile && saveFile) saveFile(which);
    if (out.done || out.saveFile) MC::Close(C);
}
