#include "platform/SavedFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// One read(), tried again when a signal cut it short.
ssize_t ReadSome(int fd, char* into, std::size_t room) {
    ssize_t n;
    do n = ::read(fd, into, room);
    while (n < 0 && errno == EINTR);
    return n;
}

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

// Temporaries are ".corvane-" + 8 hex digits + ".tmp": the same length
// whatever the target's name, so any name that fits the folder can be saved.
constexpr std::string_view kTempHead = ".corvane-", kTempTail = ".tmp";
constexpr std::size_t kTempTag = 8;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A save holds a lock on its temporary until it is renamed; a temporary
// nobody locks, and older than any save takes, was left by a killed one.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name)) continue;
        const std::string path = dir + e->d_name;
        Fd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_uid != ::geteuid()) continue;  // another user's, whatever its name
        if (now - st.st_mtime < 10) continue;  // a save may have just made it
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // The save that held it may have renamed it away meanwhile.
        struct stat now_there {};
        if (::lstat(path.c_str(), &now_there) != 0 || now_there.st_ino != st.st_ino || now_there.st_dev != st.st_dev)
            continue;
        ::unlink(path.c_str());
    }
    ::closedir(d);
}

// Syncs the folder so the rename itself survives a crash. Some file systems
// cannot sync a folder; the file is in place all the same.
void SyncFolder(const std::string& dir) {
    Fd d{::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0) ::fsync(d.fd);
}

// The permissions a copy of `source` made in `dir` may have: none that
// lets in anyone the file itself keeps out. Its owner is whoever runs the
// calculator, who has just read the file; its group bits count only where
// the copy gets the file's own group.
mode_t CopyPermissions(const struct stat& source, const std::string& dir) {
    mode_t allowed = (source.st_mode & (S_IRWXU | S_IRWXO)) | S_IRUSR | S_IWUSR;
    struct stat folder {};
    const bool inherits = ::stat(dir.empty() ? "." : dir.c_str(), &folder) == 0 && (folder.st_mode & S_ISGID);
    if ((inherits ? folder.st_gid : ::getegid()) == source.st_gid) allowed |= source.st_mode & S_IRWXG;
    return allowed;
}

// Makes `path` anew from what `fill` writes into a temporary beside it,
// renamed over the target once it is complete and synced. Another user's
// file or link is never replaced (root is not stopped by modes). A copy of
// `copyOf` is never more readable than it.
bool Replace(const std::string& path, const std::function<bool(int fd, std::string& reason)>& fill,
             std::string& reason, const struct stat* copyOf = nullptr) {
    const std::string target = RenameTarget(path);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        reason = "It is a folder.";
        return false;
    }
    if (exists && old.st_uid != ::geteuid()) {
        reason = "\"" + target + "\" belongs to another user, and the calculator never writes over another user's file.";
        return false;
    }
    const std::string dir = FolderOf(target);
    if (target.size() == dir.size()) {
        reason = "It names no file.";
        return false;
    }
    RemoveStaleTemporaries(dir);

    // A new file of a name nobody else uses; the mode follows the umask, or
    // the replaced file's own. It is made with no more than that mode, so no
    // one can open it before the mode holds.
    const bool replacesFile = exists && S_ISREG(old.st_mode);
    mode_t mode = replacesFile ? old.st_mode & 07777 : 0666;
    if (copyOf) mode &= CopyPermissions(*copyOf, dir);
    std::random_device rd;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        char tag[kTempTag + 1];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
        temp = dir + std::string(kTempHead) + tag + std::string(kTempTail);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    // The lock belongs to the open file, so this second descriptor keeps it
    // past the close, whose errors count, until the rename is done.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const Fd lock{::fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    struct stat made {};
    bool ok = lock.fd >= 0 && ::fstat(fd, &made) == 0;
    const mode_t given = made.st_mode & 07777;
    if (!replacesFile) mode = given;
    if (copyOf && made.st_gid != copyOf->st_gid) mode &= ~S_IRWXG;
    // A file system without modes may refuse; that fails a save only where
    // the file would otherwise be open to more people than it should.
    if (ok && mode != given && ::fchmod(fd, mode) != 0 && (given & ~mode)) ok = false;
    if (!ok) reason = SystemReason(errno);
    else ok = fill(fd, reason);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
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
    else SyncFolder(dir);
    return ok;
}

} // namespace

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool IsTemporaryName(const std::string& name) {
    if (name.size() != kTempHead.size() + kTempTag + kTempTail.size()) return false;
    if (name.compare(0, kTempHead.size(), kTempHead) != 0) return false;
    if (name.compare(name.size() - kTempTail.size(), kTempTail.size(), kTempTail) != 0) return false;
    return std::all_of(name.begin() + kTempHead.size(), name.end() - kTempTail.size(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {
// A read that failed: no text is held, and `reason` says why.
ReadOutcome Failure(std::string& text, std::string& reason, std::string why) {
    std::string().swap(text);
    reason = std::move(why);
    return ReadOutcome::Failed;
}

// Opens a regular file for reading; Ok with its size in `st`.
ReadOutcome OpenRegular(const std::string& path, Fd& f, struct stat& st, std::string& reason) {
    // Anything but a regular file is refused unopened: opening a device can
    // act on it. Non-blocking, in case a pipe took the name meanwhile.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return ReadOutcome::NotRegular;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        reason = SystemReason(errno);
        return ReadOutcome::Failed;
    }
    if (::fstat(f.fd, &st) != 0) {
        reason = SystemReason(errno);
        return ReadOutcome::Failed;
    }
    return S_ISREG(st.st_mode) ? ReadOutcome::Ok : ReadOutcome::NotRegular;
}
} // namespace

ReadOutcome Read(const std::string& path, std::size_t maxSize, std::string& text, std::string& reason) {
    text.clear();
    Fd f{-1};
    struct stat st {};
    if (const ReadOutcome opened = OpenRegular(path, f, st, reason); opened != ReadOutcome::Ok) return opened;
    if (static_cast<unsigned long long>(st.st_size) > maxSize) return ReadOutcome::TooLarge;
    try {
        // The file's own size; it may still grow while read, up to the limit.
        // The end is found with a read into a small buffer, so a file that
        // does not grow is held in exactly its size.
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        for (;;) {
            ssize_t n;
            if (got == text.size()) {
                if (got > maxSize) break;
                char probe[4096];
                n = ReadSome(f.fd, probe, sizeof probe);
                if (n > 0) text.append(probe, static_cast<std::size_t>(n));
            } else {
                n = ReadSome(f.fd, text.data() + got, text.size() - got);
            }
            if (n < 0) return Failure(text, reason, SystemReason(errno));
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (got > maxSize) {
            std::string().swap(text);
            return ReadOutcome::TooLarge;
        }
    } catch (const std::bad_alloc&) {
        return Failure(text, reason, kNotEnoughMemory);
    }
    return ReadOutcome::Ok;
}

ReadOutcome ReadTail(const std::string& path, std::size_t size, std::string& text, std::string& reason,
                     bool& fromStart) {
    text.clear();
    fromStart = true;
    Fd f{-1};
    struct stat st {};
    if (const ReadOutcome opened = OpenRegular(path, f, st, reason); opened != ReadOutcome::Ok) return opened;
    const auto length = static_cast<unsigned long long>(st.st_size);
    fromStart = length <= size;
    if (!fromStart && ::lseek(f.fd, static_cast<off_t>(length - size), SEEK_SET) < 0) {
        reason = SystemReason(errno);
        return ReadOutcome::Failed;
    }
    try {
        text.resize(fromStart ? static_cast<std::size_t>(length) : size);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ReadSome(f.fd, text.data() + got, text.size() - got);
            if (n < 0) return Failure(text, reason, SystemReason(errno));
            if (n == 0) break;  // cut short meanwhile
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    } catch (const std::bad_alloc&) {
        return Failure(text, reason, kNotEnoughMemory);
    }
    return ReadOutcome::Ok;
}

std::string Refusal(ReadOutcome outcome, const std::string& reason) {
    switch (outcome) {
    case ReadOutcome::NotRegular: return "It is not a regular file.";
    case ReadOutcome::TooLarge:
        return "It is larger than " + std::to_string(kMaxSize >> 20) + " MiB, more than the calculator reads.";
    case ReadOutcome::Failed: return reason;
    case ReadOutcome::Ok:
    case ReadOutcome::Missing: break;
    }
    return {};
}

bool WriteAtomically(const std::string& path, const std::string& text, std::string& reason) {
    return WriteAtomically(path, [&](const PutPiece& put) { put(text); }, reason);
}

bool WriteAtomically(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                     std::string& reason) {
    return Replace(
        path,
        [&](int fd, std::string& why) {
            std::size_t written = 0, done = 0;
            bool ok = true;
            produce([&](std::string_view piece) {
                if (ok && !WriteAll(fd, piece.data(), piece.size(), done)) {
                    ok = false;
                    why = std::string(std::strerror(errno ? errno : EIO)) + " (" + std::to_string(written + done) +
                          " bytes written).";
                }
                written += done;
                return ok;
            });
            return ok;
        },
        reason);
}

AsideOutcome SetAside(const std::string& path, std::string& bad, std::string& reason) {
    bad = path + ".bad";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return AsideOutcome::NothingToKeep;
    Fd from{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (from.fd < 0 || ::fstat(from.fd, &st) != 0) {
        reason = SystemReason(errno);
        return AsideOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) return AsideOutcome::NothingToKeep;
    // An empty or blank file holds nothing a copy could keep.
    for (bool blank = true; blank;) {
        char buf[4096];
        const ssize_t n = ReadSome(from.fd, buf, sizeof buf);
        if (n < 0) {
            reason = SystemReason(errno);
            return AsideOutcome::Failed;
        }
        if (n == 0) return AsideOutcome::NothingToKeep;
        blank = IsBlank(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (::lseek(from.fd, 0, SEEK_SET) != 0) {
        reason = SystemReason(errno);
        return AsideOutcome::Failed;
    }
    const bool copied = Replace(
        bad,
        [&](int fd, std::string& why) {
            char buf[65536];
            for (;;) {
                const ssize_t n = ReadSome(from.fd, buf, sizeof buf);
                if (n == 0) return true;
                std::size_t done = 0;
                if (n < 0 || !WriteAll(fd, buf, static_cast<std::size_t>(n), done)) {
                    why = SystemReason(errno);
                    return false;
                }
            }
        },
        reason, &st);
    return copied ? AsideOutcome::Copied : AsideOutcome::Failed;
}

std::string AsideSentence(AsideOutcome outcome, const std::string& bad, const std::string& reason) {
    switch (outcome) {
    case AsideOutcome::Copied: return "The file was copied to \"" + bad + "\".";
    case AsideOutcome::Failed:
        return "A copy could not be kept as \"" + bad + "\": " + reason + "\nThe file will not be saved over.";
    case AsideOutcome::NothingToKeep: break;
    }
    return {};
}

} // namespace k7q::SavedFile
