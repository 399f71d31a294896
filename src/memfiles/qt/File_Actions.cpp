#include "memfiles/qt/File_Actions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/Core.h"
#include "memfiles/Ftypes.h"
#include "memfiles/MemoryFile.h"
#include "platform/FileReasons.h"
#include "platform/SavedFile.h"

namespace MF = k7q::MemoryFile;

namespace File_Actions {

namespace {

// The folder of the memory file chosen last: the next dialog opens there.
QString lastFolder;

// Our own dialog on every desktop: the same look everywhere, and a name
// field that keyboard automation can type into.
QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& defaultName) {
    QString folder = lastFolder;
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const k7q::FileType& type = k7q::Ftypes::MemType();
    QFileDialog dialog(parent, QString(), folder, QString::fromStdString(type.Filter()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QString::fromStdString(type.Extension).mid(1));
        dialog.selectFile(defaultName);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

std::function<QString(QWidget*)> chooseOpenFile = [](QWidget* parent) {
    return Ask(parent, QFileDialog::AcceptOpen, QString());
};

std::function<QString(QWidget*, const QString&)> chooseSaveFile = [](QWidget* parent, const QString& name) {
    return Ask(parent, QFileDialog::AcceptSave, name);
};

void MemoryLoad(QWidget* parent, k7q::Core& core) {
    const QString path = chooseOpenFile(parent);
    if (!path.isEmpty()) {
        MF::Open(core, LocalPath(path));
        return;
    }
    core.Calc.EndOfEditing();
    core.Out.UpdateDisplay();
}

SaveResult FileSave(QWidget* parent, k7q::Core& core, const std::string& text) {
    const QString path = chooseSaveFile(parent, QString::fromLatin1(MF::kDefaultName));
    if (path.isEmpty()) return SaveResult::Cancelled;
    // The saved files' own writer: a failed write leaves an existing file as
    // it was, and another user's file (or a link to one) is never replaced.
    const std::string local = LocalPath(path);
    k7q::FileProblem why;
    if (k7q::SavedFile::WriteAtomically(local, text, why, k7q::SavedFile::Folder::Chosen)) return SaveResult::Written;
    MF::ReportSaveFailure(core, MF::FileName(local), k7q::FileReasons::Why(why));
    return SaveResult::Failed;
}

} // namespace File_Actions
