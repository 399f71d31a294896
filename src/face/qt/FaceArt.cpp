#include "face/qt/FaceArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "face/qt/RawPicture.h"

namespace FaceArt {

namespace {

// A read-only mapping of a picture file, unmapped with its last picture.
struct Mapping {
    Mapping(void* a, size_t n) : addr(a), length(n) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { ::munmap(addr, length); }
    void* addr;
    size_t length;
};
using MappingRef = std::shared_ptr<const Mapping>;

void ReleaseMapping(void* info) { delete static_cast<MappingRef*>(info); }

// A picture over mapped pixels; it holds the mapping.
QImage Over(const MappingRef& m, const uchar* bits, int w, int h, qsizetype bytesPerLine) {
    return QImage(bits, w, h, bytesPerLine, RawPicture::kFormat, ReleaseMapping, new MappingRef(m));
}

struct Entry {
    QImage image;
    MappingRef mapping;  // null for a decoded picture
};

// Maps a ready-to-draw picture file; an absent or malformed one gives none.
Entry MapRaw(const QString& file) {
    // Never blocks: a pipe or a device in a picture's place is no picture.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    Entry e;
    struct stat st {};
    RawPicture::Header h{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) && RawPicture::Valid(h, st.st_size)) {
        const size_t length = size_t(st.st_size);
        void* addr = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (addr != MAP_FAILED) {
            e.mapping = std::make_shared<const Mapping>(addr, length);
            const auto* bits = static_cast<const uchar*>(addr) + sizeof h;
            e.image = Over(e.mapping, bits, int(h.width), int(h.height), qsizetype(h.width) * 4);
        }
    }
    ::close(fd);
    return e;
}

// A decoded picture in the drawing format, converted on this thread (see
// scaled()).
QImage Premultiplied(const QImage& decoded) {
    if (decoded.format() == RawPicture::kFormat) return decoded;
    if (decoded.format() != QImage::Format_ARGB32 && decoded.format() != QImage::Format_RGB32) {
        // Not a format our pictures are decoded to.
        return decoded.convertToFormat(RawPicture::kFormat);
    }
    QImage out(decoded.size(), RawPicture::kFormat);
    if (out.isNull()) return QImage();
    const bool opaque = decoded.format() == QImage::Format_RGB32;
    for (int y = 0; y < decoded.height(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(decoded.constScanLine(y));
        auto* to = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < decoded.width(); ++x) {
            const quint32 v = from[x];
            const quint32 a = opaque ? 255 : v >> 24;
            auto mul = [a](quint32 c) { return (c * a + 127) / 255; };
            to[x] = a << 24 | mul((v >> 16) & 0xff) << 16 | mul((v >> 8) & 0xff) << 8 | mul(v & 0xff);
        }
    }
    return out;
}

QString& folderRef() {
    static QString dir;
    return dir;
}
// Node-based, so a reference handed out stays valid as pictures are added.
std::map<QString, Entry>& cache() {
    static std::map<QString, Entry> images;
    return images;
}

const Entry& entry(const QString& name) {
    auto it = cache().find(name);
    if (it == cache().end()) {
        Entry e = MapRaw(path(RawPicture::FileFor(name)));
        if (e.image.isNull()) {
            // Decoding opens the file: only a regular one, so a pipe cannot block.
            const QString png = path(name + ".png");
            struct stat st {};
            if (::stat(QFile::encodeName(png).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                const QImage img(png);
                if (!img.isNull()) e.image = Premultiplied(img);
            }
        }
        it = cache().emplace(name, std::move(e)).first;
    }
    return it->second;
}

// What each output pixel of one axis takes from the source: `count` source
// pixels from `first`, with their weights in 256ths (summing to 256).
struct Taps {
    std::vector<int> first, count, offset;
    std::vector<quint32> weight;
};

Taps TapsFor(int from, int to) {
    Taps t;
    t.first.resize(size_t(to));
    t.count.resize(size_t(to));
    t.offset.resize(size_t(to));
    const double ratio = double(from) / to;
    std::vector<double> w;
    for (int i = 0; i < to; ++i) {
        w.clear();
        int first;
        if (ratio >= 1.0) {
            // Shrinking: the mean over the source span the pixel covers.
            const double a = i * ratio, b = std::min<double>((i + 1) * ratio, from);
            first = int(a);
            const int last = std::min(from - 1, int(std::ceil(b)) - 1);
            for (int k = first; k <= last; ++k) w.push_back((std::min<double>(b, k + 1) - std::max<double>(a, k)) / ratio);
        } else {
            // Growing: between the two nearest source pixel centres.
            const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, double(from - 1));
            first = std::min(int(at), std::max(from - 2, 0));
            const double f = from > 1 ? at - first : 0.0;
            w.push_back(1.0 - f);
            if (from > 1) w.push_back(f);
        }
        // Whole 256ths that sum to 256 exactly, so a flat picture stays flat.
        t.first[size_t(i)] = first;
        t.count[size_t(i)] = int(w.size());
        t.offset[size_t(i)] = int(t.weight.size());
        int total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            const int q = int(std::lround(w[k] * 256));
            t.weight.push_back(quint32(q));
            total += q;
            if (w[k] > w[largest]) largest = k;
        }
        t.weight[size_t(t.offset[size_t(i)]) + largest] += quint32(256 - total);
    }
    return t;
}

} // namespace

QImage scaled(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return QImage();
    const QImage src = Premultiplied(picture);
    if (src.size() == size) return src;
    const int w = size.width(), h = size.height();
    QImage out(size, RawPicture::kFormat);
    if (out.isNull()) return QImage();
    const Taps across = TapsFor(src.width(), w), down = TapsFor(src.height(), h);
    // Down first, then across the one blended row. Down, two channels share
    // a word (blue and red, green and alpha, 16 bits each): with weights
    // summing to 256 no channel's sum leaves its 16 bits.
    std::vector<quint32> br(size_t(src.width())), ga(size_t(src.width()));
    for (int y = 0; y < h; ++y) {
        std::fill(br.begin(), br.end(), 0u);
        std::fill(ga.begin(), ga.end(), 0u);
        for (int j = 0; j < down.count[size_t(y)]; ++j) {
            const quint32 wy = down.weight[size_t(down.offset[size_t(y)] + j)];
            const auto* line = reinterpret_cast<const quint32*>(src.constScanLine(down.first[size_t(y)] + j));
            for (size_t x = 0; x < br.size(); ++x) {
                br[x] += wy * (line[x] & 0x00ff00ffu);
                ga[x] += wy * ((line[x] >> 8) & 0x00ff00ffu);
            }
        }
        auto* dst = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            quint32 b = 0, r = 0, g = 0, a = 0;
            const quint32* wx = &across.weight[size_t(across.offset[size_t(x)])];
            const size_t first = size_t(across.first[size_t(x)]);
            for (int k = 0; k < across.count[size_t(x)]; ++k) {
                b += wx[k] * (br[first + size_t(k)] & 0xffffu);
                r += wx[k] * (br[first + size_t(k)] >> 16);
                g += wx[k] * (ga[first + size_t(k)] & 0xffffu);
                a += wx[k] * (ga[first + size_t(k)] >> 16);
            }
            // In 65536ths, rounded; premultiplied: no colour above its alpha.
            const quint32 A = (a + 32768) >> 16;
            auto ch = [A](quint32 v) { return std::min(A, (v + 32768) >> 16); };
            dst[x] = A << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
    }
    return out;
}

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

const QImage& picture(const QString& name) { return entry(name).image; }

QImage cut(const QString& name, const QRect& region) {
    const Entry& e = entry(name);
    if (e.image.isNull()) return QImage();
    if (!e.mapping || region.isEmpty() || !e.image.rect().contains(region)) return e.image.copy(region);
    const qsizetype bpl = e.image.bytesPerLine();
    const uchar* bits = e.image.constBits() + region.y() * bpl + qsizetype(region.x()) * 4;
    return Over(e.mapping, bits, region.width(), region.height(), bpl);
}

} // namespace FaceArt
