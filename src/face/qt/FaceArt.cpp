#include "face/qt/FaceArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <map>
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
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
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
            QImage img(path(name + ".png"));
            if (!img.isNull()) e.image = img.convertToFormat(RawPicture::kFormat);
        }
        it = cache().emplace(name, std::move(e)).first;
    }
    return it->second;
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
