#include "face/qt/FaceArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

namespace FaceArt {

namespace {
QString& folderRef() {
    static QString dir;
    return dir;
}
QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}
} // namespace

QString folder() {
    if (folderRef().isEmpty()) return QCoreApplication::applicationDirPath();
    return folderRef();
}

void setFolder(const QString& path) {
    if (path == folderRef()) return;
    folderRef() = path;
    cache().clear();
}

QString path(const QString& fileName) { return QDir(folder()).filePath(fileName); }

const QImage& picture(const QString& name) {
    auto it = cache().find(name);
    if (it == cache().end()) {
        QImage img(path(name + ".png"));
        if (!img.isNull()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        it = cache().insert(name, img);
    }
    return *it;
}

} // namespace FaceArt
