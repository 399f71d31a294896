#include "face/qt/FaceArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>
#include <utility>
#include <exception>
#include <thread>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "face/qt/RawPicture.h"

namespace FaceArt {

namespace {

// A read-only mapping of a picture file, unmapped with the picture over it.
struct Mapping {
    Mapping(void* a, size_t n) : addr(a), length(n) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { ::munmap(addr, length); }
    void* addr;
    size_t length;
};

void ReleaseMapping(void* info) { delete static_cast<Mapping*>(info); }

// Maps a ready-to-draw picture file; an absent or malformed one gives none.
QImage MapRaw(const QString& file) {
    // Never blocks: a pipe or a device in a picture's place is no picture.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    QImage image;
    struct stat st {};
    RawPicture::Header h{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) && RawPicture::Valid(h, st.st_size)) {
        const size_t length = size_t(st.st_size);
        void* addr = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (addr != MAP_FAILED) {
            // The picture over the mapped pixels holds the mapping.
            const auto* bits = static_cast<const uchar*>(addr) + sizeof h;
            image = QImage(bits, int(h.width), int(h.height), qsizetype(h.width) * 4, RawPicture::kFormat,
                           ReleaseMapping, new Mapping(addr, length));
        }
    }
    ::close(fd);
    return image;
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
std::map<QString, QImage>& cache() {
    static std::map<QString, QImage> images;
    return images;
}

const QImage& entry(const QString& name) {
    auto it = cache().find(name);
    if (it == cache().end()) {
        QImage image = MapRaw(path(RawPicture::FileFor(name)));
        if (image.isNull()) {
            // Decoding opens the file: only a regular one, so a pipe cannot block.
            const QString png = path(name + ".png");
            struct stat st {};
            if (::stat(QFile::encodeName(png).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                const QImage img(png);
                if (!img.isNull()) image = Premultiplied(img);
            }
        }
        it = cache().emplace(name, std::move(image)).first;
    }
    return it->second;
}

// One axis sampled from `from` pixels to `to`: the source pixels that
// output pixel `i` takes, with their shares (summing to 1). Shrinking, the
// mean over the span the pixel covers; growing, between the two nearest
// source pixel centres.
template <typename Add>
void Sample(int from, int to, int i, Add add) {
    const double ratio = double(from) / to;
    if (ratio >= 1.0) {
        const double a = i * ratio, b = std::min<double>((i + 1) * ratio, from);
        const int last = std::min(from - 1, int(std::ceil(b)) - 1);
        for (int k = int(a); k <= last; ++k) add(k, (std::min<double>(b, k + 1) - std::max<double>(a, k)) / ratio);
        return;
    }
    const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, double(from - 1));
    const int first = std::min(int(at), std::max(from - 2, 0));
    const double f = from > 1 ? at - first : 0.0;
    add(first, 1.0 - f);
    if (from > 1) add(first + 1, f);
}

// What each output pixel of one axis takes from the source: source pixels
// with weights in 256ths. The weights are the running sum of the shares,
// rounded, less the rounded sum before: never below zero, and 256 in all
// for shares that add up to 1, however many there are. A flat picture
// stays flat, and no weighted sum of 8-bit values leaves 16 bits.
struct Taps {
    std::vector<int> offset{0};  // taps of output i: [offset[i], offset[i + 1])
    std::vector<int> at;
    std::vector<quint16> weight;

    void add(const std::vector<std::pair<int, double>>& shares) {
        double sum = 0;
        int before = 0;
        for (const auto& [k, share] : shares) {
            sum += share;
            const int upTo = std::clamp(int(std::lround(sum * 256)), 0, 256);
            if (upTo > before) {
                at.push_back(k);
                weight.push_back(quint16(upTo - before));
                before = upTo;
            }
        }
        offset.push_back(int(at.size()));
    }
};

Taps TapsFor(int from, int to) {
    Taps t;
    std::vector<std::pair<int, double>> shares;
    for (int i = 0; i < to; ++i) {
        shares.clear();
        Sample(from, to, i, [&](int k, double w) { shares.emplace_back(k, w); });
        t.add(shares);
    }
    return t;
}

// Across a picture composed of strips: design column d of the composed
// picture is sampled from its strip's columns of the source, so an output
// pixel takes, for each design column it covers, that column's source
// columns. Columns of no strip, or outside the source, are clear.
Taps TapsAcross(int sourceW, const std::vector<Strip>& strips, int width, int to) {
    Taps t;
    std::vector<std::pair<int, double>> shares;
    for (int i = 0; i < to; ++i) {
        shares.clear();
        Sample(width, to, i, [&](int d, double wd) {
            for (const Strip& s : strips) {
                if (d < s.dstX || d >= s.dstX + s.dstW || s.srcW <= 0) continue;
                Sample(s.srcW, s.dstW, d - s.dstX, [&](int k, double ws) {
                    const int col = s.srcX + k;
                    if (col < 0 || col >= sourceW) return;
                    auto same = std::find_if(shares.begin(), shares.end(), [col](const auto& e) { return e.first == col; });
                    if (same != shares.end()) same->second += wd * ws;
                    else shares.emplace_back(col, wd * ws);
                });
                break;
            }
        });
        std::sort(shares.begin(), shares.end());
        t.add(shares);
    }
    return t;
}

// A pixel's four 8-bit channels in two words of two 16-bit lanes: blue and
// red, green and alpha.
inline quint32 LowLanes(quint32 px) { return px & 0x00ff00ffu; }
inline quint32 HighLanes(quint32 px) { return (px >> 8) & 0x00ff00ffu; }
// Two 16-bit lanes widened to 32 bits each, for sums of 16-bit values.
inline quint64 Widened(quint32 lanes) { return (lanes & 0xffffu) | quint64(lanes >> 16) << 32; }

typedef quint16 Lanes8 __attribute__((vector_size(16)));

// low[j] += w * LowLanes(line[j]) and high[j] likewise, for j < n; four
// pixels at a time.
void Accumulate(const quint32* line, quint32* low, quint32* high, int n, quint16 w) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        Lanes8 px, lo, hi;
        std::memcpy(&px, line + j, 16);
        std::memcpy(&lo, low + j, 16);
        std::memcpy(&hi, high + j, 16);
        lo += (px & 0xff) * w;
        hi += (px >> 8) * w;
        std::memcpy(low + j, &lo, 16);
        std::memcpy(high + j, &hi, 16);
    }
    for (; j < n; ++j) {
        low[j] += w * LowLanes(line[j]);
        high[j] += w * HighLanes(line[j]);
    }
}

// Output rows [y0, y1) of `src` sampled down by `down` and across by
// `across`, whose taps index `columns` (source columns in runs of
// neighbours, first and length). `low` and `high` hold the blended row.
void ResampleRows(const uchar* src, qsizetype srcBpl, const Taps& across, const std::vector<std::pair<int, int>>& columns,
                  const Taps& down, uchar* out, qsizetype outBpl, int width, int y0, int y1, quint32* low,
                  quint32* high, int used) {
    for (int y = y0; y < y1; ++y) {
        // Down first, then across the one blended row. With weights summing
        // to 256 no 16-bit lane leaves its 16 bits.
        std::fill(low, low + used, 0u);
        std::fill(high, high + used, 0u);
        for (int j = down.offset[size_t(y)]; j < down.offset[size_t(y) + 1]; ++j) {
            const auto* line = reinterpret_cast<const quint32*>(src + srcBpl * down.at[size_t(j)]);
            int into = 0;
            for (const auto& [first, length] : columns) {
                Accumulate(line + first, low + into, high + into, length, down.weight[size_t(j)]);
                into += length;
            }
        }
        auto* dst = reinterpret_cast<quint32*>(out + outBpl * y);
        for (int x = 0; x < width; ++x) {
            quint64 br = 0, ga = 0;
            for (int k = across.offset[size_t(x)]; k < across.offset[size_t(x) + 1]; ++k) {
                const quint64 w = across.weight[size_t(k)];
                br += w * Widened(low[across.at[size_t(k)]]);
                ga += w * Widened(high[across.at[size_t(k)]]);
            }
            // In 65536ths, rounded; premultiplied: no colour above its alpha.
            const quint32 A = quint32(((ga >> 32) + 32768) >> 16);
            auto ch = [A](quint64 v) { return std::min(A, quint32(((v & 0xffffffffu) + 32768) >> 16)); };
            dst[x] = A << 24 | ch(br >> 32) << 16 | ch(ga) << 8 | ch(br);
        }
    }
}

// Source pixels read, above which a picture is sampled in bands of rows
// on threads of their own: the keyboard and the bezel, not a key.
constexpr qint64 kThreadedWork = 1 << 18;
constexpr int kMostBands = 4;

// `src` sampled down by `down` and across by `across` into `size`.
QImage Resample(const QImage& src, Taps across, const Taps& down, const QSize& size) {
    QImage out(size, RawPicture::kFormat);
    if (out.isNull()) return QImage();
    // Only the source columns some output pixel takes are blended down, in
    // runs of neighbours; the taps across then index the blended row.
    std::vector<int> slot(size_t(src.width()), -1);
    for (int at : across.at) slot[size_t(at)] = 0;
    std::vector<std::pair<int, int>> columns;
    int n = 0;
    for (int c = 0; c < src.width(); ++c) {
        if (slot[size_t(c)] < 0) continue;
        slot[size_t(c)] = n++;
        if (!columns.empty() && columns.back().first + columns.back().second == c) ++columns.back().second;
        else columns.emplace_back(c, 1);
    }
    for (int& at : across.at) at = slot[size_t(at)];

    // Bands of rows, the first on this thread and each other on a thread of
    // its own where one can be made, else here as well: nothing waits on a
    // thread that does not exist. Everything a band needs is made here.
    const qint64 work = qint64(n) * qint64(down.at.size());
    const int bands = work < kThreadedWork ? 1
                                           : std::clamp(std::min(int(std::thread::hardware_concurrency()), size.height()),
                                                        1, kMostBands);
    std::vector<quint32> blended(size_t(2 * n) * size_t(bands));
    const uchar* from = src.constBits();
    uchar* into = out.bits();
    auto band = [&, from, into](int b) {
        quint32* low = blended.data() + size_t(2 * n) * size_t(b);
        ResampleRows(from, src.bytesPerLine(), across, columns, down, into, out.bytesPerLine(), size.width(),
                     size.height() * b / bands, size.height() * (b + 1) / bands, low, low + n, n);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(bands));
    for (int b = 1; b < bands; ++b) {
        try {
            helpers.emplace_back(band, b);
        } catch (const std::exception&) {  // no thread to be had
            band(b);
        }
    }
    band(0);
    for (std::thread& t : helpers) t.join();
    return out;
}

} // namespace

QImage scaled(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return QImage();
    const QImage src = Premultiplied(picture);
    if (src.size() == size) return src;
    return Resample(src, TapsFor(src.width(), size.width()), TapsFor(src.height(), size.height()), size);
}

QImage composed(const QImage& picture, const std::vector<Strip>& strips, int width, const QSize& size) {
    if (picture.isNull() || size.isEmpty() || width <= 0) return QImage();
    const QImage src = Premultiplied(picture);
    return Resample(src, TapsAcross(src.width(), strips, width, size.width()), TapsFor(src.height(), size.height()),
                    size);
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

const QImage& picture(const QString& name) { return entry(name); }

} // namespace FaceArt
