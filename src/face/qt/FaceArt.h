#pragma once
#include <QImage>
#include <QString>

// Pictures and sounds shipped beside the program. Each picture is read
// from its file once, on first use, and kept; a missing or unreadable file
// gives a null picture, which draws nothing.
namespace FaceArt {

// Folder the files are read from: the executable's folder unless set.
QString folder();
void setFolder(const QString& path);

// The picture "<name>.png".
const QImage& picture(const QString& name);

// Full path of a shipped file ("Click.wav").
QString path(const QString& fileName);

} // namespace FaceArt
