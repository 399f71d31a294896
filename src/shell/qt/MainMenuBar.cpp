#include "shell/qt/MainMenuBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "face/qt/PcKeys.h"

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent) {
    setObjectName("MainMenuBar");
    // Our own bar on every desktop, so the window's size is what we set.
    setNativeMenuBar(false);

    MenuFile = menu("MenuFile", "&File");
    mFileAbout = item(MenuFile, "mFileAbout", "About...");
    mFileAbout->setMenuRole(QAction::AboutRole);
    separator(MenuFile, "mFileSep3");
    mFileLoad = item(MenuFile, "mFileLoad", "Open...", QKeySequence("Ctrl+O"));
    mFileSave = item(MenuFile, "mFileSave", "Save...", QKeySequence("Ctrl+S"));
    separator(MenuFile, "UntitledSeparator");
    mFileSettings = item(MenuFile, "mFileSettings", "Settings...");
    mFileSettings->setMenuRole(QAction::PreferencesRole);
    separator(MenuFile, "mFileSep4");
    mFileQuit = item(MenuFile, "mFileQuit", "E&xit", QKeySequence("Ctrl+E"));
    mFileQuit->setMenuRole(QAction::QuitRole);

    MenuEdit = menu("MenuEdit", "&Edit");
    mEditUndo = item(MenuEdit, "mEditUndo", "&Undo", QKeySequence("Ctrl+Z"));
    separator(MenuEdit, "mEditSep1");
    mEditCopy = item(MenuEdit, "mEditCopy", "&Copy", QKeySequence("Ctrl+C"));
    mEditPaste = item(MenuEdit, "mEditPaste", "&Paste", QKeySequence("Ctrl+V"));
    separator(MenuEdit, "mEditSep2");
    mEditReset = item(MenuEdit, "mEditReset", "Reset Calculator");

    MenuView = menu("MenuView", "&View");
    mViewTape = item(MenuView, "mViewTape", "Paper Tape", QKeySequence("Ctrl+T"));
    separator(MenuView, "mViewSep1");
    mViewMem = item(MenuView, "mViewMem", "Memory Content", QKeySequence("Ctrl+M"));
    separator(MenuView, "mViewSep2");
    mViewSmall = item(MenuView, "mViewSmall", "Minimum Size", QKeySequence("Ctrl+1"));
    mViewMedium = item(MenuView, "mViewMedium", "Medium Size", QKeySequence("Ctrl+2"));
    mViewLarge = item(MenuView, "mViewLarge", "Large Size", QKeySequence("Ctrl+3"));
    mViewFull = item(MenuView, "mViewFull", "Maximum Size");
    separator(MenuView, "mViewSep3");
    mViewPlus5 = item(MenuView, "mViewPlus5", "Increase Size", QKeySequence("Ctrl++"));
    // Also where + needs Shift: Ctrl and the key that carries it.
    mViewPlus5->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    mViewMinus5 = item(MenuView, "mViewMinus5", "Decrease Size", QKeySequence("Ctrl+-"));
    for (QAction* a : {mViewTape, mViewMem, mViewSmall, mViewMedium, mViewLarge}) a->setCheckable(true);
}

QMenu* MainMenuBar::menu(const char* name, const QString& caption) {
    QMenu* m = addMenu(caption);
    m->setObjectName(name);
    return m;
}

QAction* MainMenuBar::item(QMenu* m, const char* name, const QString& caption, const QKeySequence& shortcut) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    return a;
}

void MainMenuBar::separator(QMenu* m, const char* name) { m->addSeparator()->setObjectName(name); }

void MainMenuBar::setMenusVisible(bool visible) {
    // The bar keeps its height while its menus are hidden, so the face
    // stays where it is under the pointer.
    keptHeight = visible ? 0 : std::max(keptHeight, QMenuBar::sizeHint().height());
    for (QMenu* m : {MenuFile, MenuEdit, MenuView}) m->menuAction()->setVisible(visible);
    updateGeometry();
}

QSize MainMenuBar::sizeHint() const {
    QSize s = QMenuBar::sizeHint();
    s.setHeight(std::max(s.height(), keptHeight));
    return s;
}

QSize MainMenuBar::minimumSizeHint() const {
    QSize s = QMenuBar::minimumSizeHint();
    s.setHeight(std::max(s.height(), keptHeight));
    return s;
}

int MainMenuBar::heightForWidth(int w) const { return std::max(QMenuBar::heightForWidth(w), keptHeight); }

// A menu opened with Alt and a letter gives the focus back, once closed, to
// the widget that held it when it opened. With the bar still holding the
// keyboard after an earlier menu, that would be the bar itself, and the
// calculator's keys would never come back: the key field takes the focus
// first.
bool MainMenuBar::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut && keyField && hasFocus()) keyField->setFocus(Qt::MenuBarFocusReason);
    return QMenuBar::event(e);
}

// Tapping Alt, or leaving an opened menu with Escape, leaves the bar
// highlighted and holding the keyboard. Until a menu is actually open,
// a plain key there is the calculator's: the bar lets go and passes it on.
void MainMenuBar::keyPressEvent(QKeyEvent* e) {
    const bool menuOpen = activeAction() && activeAction()->menu() && activeAction()->menu()->isVisible();
    const bool plain = !PcKeys::IsChord(e);
    if (menuOpen || !plain || e->key() == Qt::Key_Escape || e->text().isEmpty() ||
        e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        QMenuBar::keyPressEvent(e);
        return;
    }
    QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QMenuBar::keyPressEvent(&leave);  // the bar lets go of the keyboard
    // To the key field whatever widget the bar gives the focus back to.
    if (keyField) keyField->setFocus(Qt::MenuBarFocusReason);
    if (QWidget* w = QApplication::focusWidget(); w && w != this) QApplication::sendEvent(w, e);
}
