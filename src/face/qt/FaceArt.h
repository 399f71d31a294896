#pragma once
#include <QImage>
#include <QString>
#include <vector>

// Pictures and sounds shipped beside the program. Each picture is read
// from its file once, on first use, and kept; a missing or unreadable file
// gives a null picture, which draws nothing. A picture's ready-to-draw form
// ("<name>.argb", see RawPicture.h) is mapped rather than read, and the
// PNG is decoded only where that form is absent or damaged.
namespace FaceArt {

// Folder the files are read from: the executable's folder unless set.
QString folder();
void setFolder(const QString& path);

// The picture "<name>.png".
const QImage& picture(const QString& name);

// A picture stretched to `size`: area-averaged where it shrinks, bilinear
// where it grows, alpha kept premultiplied. A large picture is done in
// bands of rows on threads of their own where they can be made, and on the
// calling thread where they cannot: Qt's own smooth scaling hands a large
// picture to a pool of threads and waits for them, and a thread that
// cannot be made (a low address-space limit) would leave the paint
// waiting for ever.
QImage scaled(const QImage& picture, const QSize& size);

// Source columns [srcX, srcX + srcW) of a picture stretched over columns
// [dstX, dstX + dstW) of a wider one.
struct Strip {
    int srcX, srcW, dstX, dstW;
};

// The picture `width` columns wide, as high as `picture`, that `strips` of
// it compose (clear where no strip lies), scaled to `size`: what scaled()
// gives of the composed picture, in one pass and without making it.
QImage composed(const QImage& picture, const std::vector<Strip>& strips, int width, const QSize& size);

// Full path of a shipped file ("Click.wav").
QString path(const QString& fileName);

} // namespace FaceArt
