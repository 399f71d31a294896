/*
 * Builds the paper-tape panel: a two-column PanelList that reads its rows straight from the
 * TapeLines member, four buToolMaster buttons whose press handlers act on that tape and on the
 * engine's print flag, and two column headings. Event_Open loads the tape file and takes the Trace
 * state from the settings, Save writes the file back unless keepWhy holds a reason not to, and
 * Event_Close only turns printing off. Every change to the tape is followed by rowsChanged, so the
 * list recounts its rows and repaints.
 */
#include "panels/qt/TapeContainer.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "engine/Core.h"
#include "face/qt/FaceArt.h"
#include "panels/qt/PanelList.h"
#include "panels/qt/buToolMaster.h"
#include "platform/FileReasons.h"
#include "platform/SavedFile.h"

namespace {
const QColor kPaper(255, 255, 200);
} // namespace

TapeContainer::TapeContainer(k7q::Core& core, QWidget* parent) : QWidget(parent), C(core) {
    setObjectName("TapeContainer");
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
    hide();

    lbList = new PanelList(this);
    lbList->setObjectName("lbList");
    // The two columns share the width left of the scroll bar.
    lbList->setColumns({{PanelList::kRest, Qt::AlignRight}, {PanelList::kRest, Qt::AlignLeft}});
    lbList->setVerticalBar(Qt::ScrollBarAlwaysOn);
    lbList->setGrid(PanelList::Grid::DottedColumns, QColor(120, 120, 90));
    lbList->setOwnSelection(true);
    // The list keeps no copy of the tape: these lambdas are read on every paint, with column 0
    // showing the key and column 1 the value.
    lbList->rowCount = [this] { return static_cast<int>(tape.Size()); };
    lbList->text = [this](int r, int c) {
        const k7q::TapeLine& l = tape[static_cast<std::size_t>(r)];
        return QString::fromStdString(c == 0 ? l.key : l.value);
    };
    lbList->background = [](int) { return kPaper; };
    lbList->foreground = [](int) { return QColor(0, 0, 0); };

    buClear = makeButton("Clear", "buBlack");
    buCopy = makeButton("Copy", "buBlack");
    buPrintDsp = makeButton("Print", "buBlack");
    buTrace = makeButton("Trace", "buGreen");
    // Each handler returns true, which buToolMaster stores as taken, so the release later plays
    // its sound and lifts the button.
    buClear->onPress = [this](buToolMaster* b, QPoint) { return buClear_MouseDown(b); };
    buCopy->onPress = [this](buToolMaster* b, QPoint) { return buCopy_MouseDown(b); };
    buPrintDsp->onPress = [this](buToolMaster* b, QPoint) { return buPrintDsp_MouseDown(b); };
    buTrace->onPress = [this](buToolMaster* b, QPoint) { return buTrace_MouseDown(b); };

    // The Display heading's x of 125 holds only until columnsPlaced moves it over the second
    // column.
    for (auto [label, text, left] : {std::tuple{&lblKeystroke, "Keystroke", 5}, std::tuple{&lblDisplay, "Display", 125}}) {
        *label = new QLabel(text, this);
        QFont f = (*label)->font();
        f.setPixelSize(12);
        (*label)->setFont(f);
        QPalette pal = (*label)->palette();
        pal.setColor(QPalette::WindowText, QColor(1, 1, 1));
        (*label)->setPalette(pal);
        (*label)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        (*label)->setGeometry(left, 0, 120, 20);
    }
    // Each heading stands over its column.
    connect(lbList, &PanelList::columnsPlaced, this, [this] {
        // cellRect gives viewport coordinates, so the list's own position and the viewport's
        // offset inside it are added to get a panel x; row 0 serves only for its x.
        const int x = lbList->x() + lbList->viewport()->x() + lbList->cellRect(0, 1).x();
        lblDisplay->setGeometry(x, 0, std::max(0, lbList->geometry().right() - x), 20);
    });
}

buToolMaster* TapeContainer::makeButton(const QString& title, const char* selectedPicture) {
    auto* b = new buToolMaster(C, this);
    b->TitleNormal = b->TitleSelected = title;
    b->TitleColorNormal = b->TitleColorSelected = QColor(250, 250, 250);
    b->pNormal = FaceArt::picture("buBlack");
    b->pSelected = FaceArt::picture(selectedPicture);
    // The colour is read once here; Event_Open copies the current frame colour to all four buttons
    // again.
    b->frameColor = ToQColor(C.Globals.colorFrm);
    b->resize(50, 30);
    return b;
}

QString TapeContainer::filePath() const {
    return QString::fromStdString(C.Globals.AppFolder) + "/" + k7q::TapeLines::kFileName;
}

// Each control keeps its distances to the panel's edges.
void TapeContainer::resizeEvent(QResizeEvent* e) {
    const int W = width(), H = height();
    // Margins of 5 pixels at the sides, 20 above for the headings and 50 below for the buttons,
    // which sit at H-40 and are 30 high.
    lbList->setGeometry(5, 20, W - 10, H - 70);
    // A window resized while the tape shows keeps its newest line in view
    // (the layout before the window first shows leaves a loaded tape at its top).
    if (isVisible() && e->oldSize().height() != H) lbList->setTopRow(static_cast<int>(tape.Size()) - 1);
    buClear->move(W - 60, H - 40);
    buCopy->move(W - 120, H - 40);
    buPrintDsp->move(10, H - 40);
    buTrace->move(70, H - 40);
}

void TapeContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(C.Globals.colorFrm));
    p.setPen(QColor(0, 0, 0));
    // The rectangle starts at y = -1, so its top edge falls outside and only the left, right and
    // bottom borders show.
    p.drawRect(0, -1, width() - 1, height());
}

void TapeContainer::PrintKey(const std::string& key, const std::string& value) {
    C.Methods.PlaySound(6);
    tape.Append(key, value);
    lbList->rowsChanged();
    // The scroll bar clamps to its range, so the newest line lands at the bottom: with 30 lines
    // and 10 visible, 29 becomes 20 and rows 20 to 29 show.
    lbList->setTopRow(static_cast<int>(tape.Size()) - 1);
}

void TapeContainer::Event_Open() {
    const QColor frame = ToQColor(C.Globals.colorFrm);
    for (buToolMaster* b : {buClear, buCopy, buPrintDsp, buTrace}) b->frameColor = frame;
    std::string why;
    // Cleared on each open, so a later load that succeeds lets Save write again.
    keepWhy.clear();
    if (!tape.Load(filePath().toStdString(), why)) {
        // Kept aside now, so the report can say where it went and the save
        // at quit cannot lose it; one that cannot be kept is not written over.
        QString text = QString("The paper tape \"%1\" could not be read in full.\n\n%2").arg(filePath(), QString::fromStdString(why));
        std::string bad;
        k7q::FileProblem err;
        // A Failed outcome sets keepWhy, which makes Save refuse to write; any outcome other than
        // NothingToKeep is described in the report.
        const k7q::SavedFile::AsideOutcome kept = k7q::SavedFile::SetAside(filePath().toStdString(), bad, err);
        if (kept == k7q::SavedFile::AsideOutcome::Failed)
            keepWhy = "a copy could not be kept as \"" + bad + "\": " + k7q::FileReasons::Why(err);
        if (kept != k7q::SavedFile::AsideOutcome::NothingToKeep)
            text += "\n\n" + QString::fromStdString(k7q::FileReasons::AsideSentence(kept, bad, err));
        if (report) report(text);
    }
    lbList->rowsChanged();
    lbList->setTopRow(0);
    // The Trace setting decides whether the engine prints while the panel is open; Event_Close
    // clears the flag.
    C.Globals.bPrint = C.Settings.bTrace;
    buTrace->bSelect = C.Settings.bTrace;
    buTrace->update();
    if (setMenuCheck) setMenuCheck(true);
    update();
}

QString TapeContainer::Save(bool* previousKept) const {
    if (previousKept) *previousKept = false;
    // With keepWhy set, the file is not touched, and previousKept stays false.
    if (!keepWhy.empty())
        return QString::fromStdString("The tape file is kept as it was found at start-up: " + keepWhy);
    std::string why;
    // An empty string means the file was written.
    if (!tape.Save(filePath().toStdString(), why, previousKept)) return QString::fromStdString(why);
    return {};
}

void TapeContainer::Event_Close() {
    C.Globals.bPrint = false;
    if (setMenuCheck) setMenuCheck(false);
}

void TapeContainer::pressed(buToolMaster* b, int sound) {
    C.Methods.PlaySound(sound);
    // repaint rather than update, so the pressed shade shows at once; the release or leaving the
    // button clears down.
    b->down = true;
    b->repaint();
}

bool TapeContainer::buClear_MouseDown(buToolMaster* b) {
    pressed(b, 0);
    tape.Clear();
    // rowsChanged also drops the selection, since no row is left.
    lbList->rowsChanged();
    return true;
}

bool TapeContainer::buCopy_MouseDown(buToolMaster* b) {
    pressed(b, 0);
    if (setClipboard) setClipboard(QString::fromStdString(tape.CopyText()));
    return true;
}

bool TapeContainer::buPrintDsp_MouseDown(buToolMaster* b) {
    pressed(b, 6);
    k7q::Calculator& calc = C.Calc;
    if (calc.bPrgMode) {
        PrintKey(calc.dspLine, "L");
    } else {
        // EndOfEditing runs before Stk[1] is formatted and printed as X.
        calc.EndOfEditing();
        PrintKey("X = " + C.Methods.Display(calc.Stk[1]), "L");
    }
    return true;
}

bool TapeContainer::buTrace_MouseDown(buToolMaster* b) {
    pressed(b, 0);
    k7q::Settings_Vars& s = C.Settings;
    // The setting, the button's state and the engine's print flag are switched together, so all
    // three stay equal.
    s.bTrace = !s.bTrace;
    b->bSelect = s.bTrace;
    C.Globals.bPrint = s.bTrace;
    return true;
}
