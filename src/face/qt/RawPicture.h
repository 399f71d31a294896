#pragma once
// The face's pictures as the build writes them beside each PNG: the pixels
// exactly as the face draws them (premultiplied ARGB, native byte order,
// rows packed) behind a 16-byte header. The program maps such a file and
// draws straight from it: nothing to decode, and the pages stay the file's.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstring>

namespace RawPicture {

inline constexpr char kMagic[4] = {'K', '7', 'Q', 'P'};
inline constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
inline constexpr int kMaxSide = 16384;

struct Header {
    char magic[4];
    quint32 width, height, format;
};
static_assert(sizeof(Header) == 16);

// "KxCxN.png" -> "KxCxN.argb"
inline QString FileFor(const QString& pngName) {
    QString name = pngName;
    if (name.endsWith(QLatin1String(".png"))) name.chop(4);
    return name + QLatin1String(".argb");
}

// The header is valid and the file holds exactly its rows.
inline bool Valid(const Header& h, qint64 fileSize) {
    return std::memcmp(h.magic, kMagic, 4) == 0 && h.format == quint32(kFormat) && h.width > 0 &&
           h.height > 0 && h.width <= quint32(kMaxSide) && h.height <= quint32(kMaxSide) &&
           fileSize == qint64(sizeof(Header)) + qint64(h.width) * h.height * 4;
}

inline QByteArray Encode(const QImage& picture) {
    const QImage img = picture.convertToFormat(kFormat);
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.width = quint32(img.width());
    h.height = quint32(img.height());
    h.format = quint32(kFormat);
    QByteArray bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (int y = 0; y < img.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(img.constScanLine(y)), qsizetype(img.width()) * 4);
    return bytes;
}

} // namespace RawPicture
