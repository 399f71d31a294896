#include "shell/SavedFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace k7q::SavedFile {

namespace {

std::string SystemReason(int err) { return std::string(std::strerror(err ? err : EIO)) + "."; }

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The path the new file is renamed to: a link that leads to a regular file
// is followed to it, anything else is replaced where it stands.
std::string RenameTarget(const std::string& path) {
    struct stat ls {};
    if (::lstat(path.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

} // namespace

bool DropLinkToNonRegular(const std::string& path) {
    if (RenameTarget(path) != path) return true;  // a link to a regular file
    struct stat ls {};
    if (::lstat(path.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return true;
    return ::unlink(path.c_str()) == 0;
}

ReadOutcome Read(const std::string& path, std::size_t maxSize, std::string& text, std::string& reason) {
    text.clear();
    // Anything but a regular file is refused unopened: opening a device can
    // act on it. Non-blocking, in case a pipe took the name meanwhile.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return ReadOutcome::NotRegular;
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        reason = SystemReason(errno);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        reason = SystemReason(errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) return ReadOutcome::NotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize) return ReadOutcome::TooLarge;
    // The file's own size; it may still grow while read, up to the limit.
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxSize) break;
            text.resize(std::min(maxSize + 1, text.size() + 4096));
        }
        const ssize_t n = ::read(f.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = SystemReason(errno);
            text.clear();
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got > maxSize) {
        text.clear();
        return ReadOutcome::TooLarge;
    }
    return ReadOutcome::Ok;
}

bool WriteAtomically(const std::string& path, const std::string& text, std::string& reason) {
    const std::string target = RenameTarget(path);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        reason = "It is a folder.";
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        reason = "It names no file.";
        return false;
    }

    // A new file of a name nobody else uses; the mode follows the umask, or
    // the replaced file's own.
    std::random_device rd;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
        temp = dir + "." + base + "." + tag + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    if (exists && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    std::size_t done = 0;
    bool ok = WriteAll(fd, text.data(), text.size(), done);
    int err = errno;
    if (!ok) {
        reason = std::string(std::strerror(err ? err : EIO)) + " (" + std::to_string(done) + " of " +
                 std::to_string(text.size()) + " bytes written).";
    } else if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        reason = SystemReason(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = SystemReason(errno);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = SystemReason(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace k7q::SavedFile
