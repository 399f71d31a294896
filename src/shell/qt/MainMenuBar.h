#pragma once
#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

// The one menu bar: File, Edit and View. Entries carry their names as object
// names so they can be found by name.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    QMenu* MenuFile;
    QMenu* MenuEdit;
    QMenu* MenuView;

    QAction* mFileAbout;
    QAction* mFileLoad;
    QAction* mFileSave;
    QAction* mFileSettings;
    QAction* mFileQuit;
    QAction* mEditUndo;
    QAction* mEditCopy;
    QAction* mEditPaste;
    QAction* mEditReset;
    QAction* mViewTape;
    QAction* mViewMem;
    QAction* mViewSmall;
    QAction* mViewMedium;
    QAction* mViewLarge;
    QAction* mViewFull;
    QAction* mViewPlus5;
    QAction* mViewMinus5;

    // The widget that takes the calculator's keys: the focus goes back to it
    // whenever the bar lets go of the keyboard.
    void setKeyField(QWidget* w) { keyField = w; }

    // File, Edit and View are hidden while the calculator is off.
    void setMenusVisible(bool visible);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int keptHeight = 0;  // the bar's height while its menus are hidden
    QPointer<QWidget> keyField;
    QMenu* menu(const char* name, const QString& caption);
    QAction* item(QMenu* m, const char* name, const QString& caption, const QKeySequence& shortcut = {});
    void separator(QMenu* m, const char* name);
};
