#include "platform/SavedFile.h"

#include "platform/PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

using PathWalk::AnotherUsers;
using PathWalk::Fd;
using PathWalk::Place;
using PathWalk::SameFile;
using PathWalk::SystemReason;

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

// Temporaries are ".corvane-" + 8 hex digits + ".tmp": the same length
// whatever the target's name, so any name that fits the folder can be saved.
constexpr std::string_view kTempHead = ".corvane-", kTempTail = ".tmp";
constexpr std::size_t kTempTag = 8;

// A save holds a lock on its temporary until it is renamed; a temporary
// nobody locks, and older than any save takes, was left by a killed one.
void RemoveStaleTemporaries(int dir) {
    Fd listed = PathWalk::ReopenFolder(dir);
    DIR* d = listed.fd >= 0 ? ::fdopendir(listed.fd) : nullptr;
    if (!d) return;
    listed.fd = -1;  // the stream owns it now
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name)) continue;
        // Looked at before it is opened: a pipe of that name is left unopened.
        Fd f;
        struct stat st {};
        std::string why;
        if (PathWalk::OpenFile(dir, ".", e->d_name, O_RDONLY, 0, f, st, why) != PathWalk::Status::Ok) continue;
        if (st.st_uid != ::geteuid()) continue;  // another user's, whatever its name
        if (now - st.st_mtime < 10) continue;  // a save may have just made it
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // The save that held it may have renamed it away meanwhile.
        struct stat now_there {};
        if (::fstatat(dir, e->d_name, &now_there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now_there, st)) continue;
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

// Syncs the folder so the rename itself survives a crash: 0, or the errno
// of a failure. A file system that cannot sync a folder (EINVAL, EROFS), or
// a folder the user may write in but not read, is as synced as it can be.
int SyncFolder(int dir) {
    const Fd d = PathWalk::ReopenFolder(dir);
    if (d.fd < 0) return errno == EACCES ? 0 : errno;
    if (::fsync(d.fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

// A file system that takes no locks at all: no sweep can lock a temporary
// there either (ENOLCK: NFS mounted without locks).
bool NoLocks(int err) { return err == EINVAL || err == EOPNOTSUPP || err == ENOSYS || err == ENOLCK; }

// The permissions a copy of `source` made in `dir` may have: none that
// lets in anyone the file itself keeps out. Its owner is whoever runs the
// calculator, who has just read the file; its group bits count only where
// the copy gets the file's own group.
mode_t CopyPermissions(const struct stat& source, int dir) {
    mode_t allowed = (source.st_mode & (S_IRWXU | S_IRWXO)) | S_IRUSR | S_IWUSR;
    struct stat folder {};
    const bool inherits = ::fstat(dir, &folder) == 0 && (folder.st_mode & S_ISGID);
    if ((inherits ? folder.st_gid : ::getegid()) == source.st_gid) allowed |= source.st_mode & S_IRWXG;
    return allowed;
}

// A file system that takes no flags on a rename (EINVAL, or an old kernel).
bool NoRenameFlags(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

// Puts the finished temporary `made` in the target's place. The check that
// the old file is the user's own and its replacement are one step: where no
// file was, the rename makes one only if none has come meanwhile; where one
// was, the two swap places, and what came out is looked at: anything but the
// file checked goes back. Where the file system takes no such renames, the
// file is looked at once more just before a plain rename, which leaves only
// that moment between the two. A file that vanished meanwhile is saved as
// one that was never there. Last, the name must hold the file this save
// wrote (someone who can write the folder may have put another at the
// temporary's name); where it does not, the rename is undone.
bool PutInPlace(const Place& at, const std::string& temp, const struct stat* old, const struct stat& made,
                std::string& reason) {
    const int dir = at.dir.fd;
    const char* name = at.name.c_str();
    const char* tmp = temp.c_str();
    const auto refuse = [&](const struct stat* found) {
        reason = found && found->st_uid != ::geteuid()
                     ? AnotherUsers(at.shown, S_ISLNK(found->st_mode), found->st_uid)
                     : "\"" + at.shown + "\" was replaced while it was saved, and was left as it is.";
        return false;
    };
    const auto failed = [&] {
        reason = SystemReason(errno);
        return false;
    };
    struct stat now {};
    // The file checked, still the user's own.
    const auto checked = [&] { return SameFile(now, *old) && now.st_uid == ::geteuid(); };
    enum class Put { Renamed, Linked, Exchanged };
    // Whether the name holds this save's file; where not, what came there
    // goes back where it came from.
    const auto landed = [&](Put how) {
        struct stat there {};
        if (::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, made)) return true;
        if (how == Put::Exchanged) {
            ::renameat2(dir, tmp, dir, name, RENAME_EXCHANGE);
        } else if (how == Put::Linked ||
                   (::renameat2(dir, name, dir, tmp, RENAME_NOREPLACE) != 0 && NoRenameFlags(errno) &&
                    ::linkat(dir, name, dir, tmp, 0) == 0)) {
            ::unlinkat(dir, name, 0);
        }
        reason = "The file written for \"" + at.shown + "\" was moved away before it took the name, and another "
                 "came in its place; the save was undone.";
        return false;
    };
    // Where the file system takes no flags: the name is looked at just
    // before a plain rename, which must find what was checked there.
    const auto lastLook = [&] {
        const bool there = ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (old && !there && errno == ENOENT) return PutInPlace(at, temp, nullptr, made, reason);
        if (old ? !there || !checked() : there) return refuse(there ? &now : nullptr);
        return ::renameat(dir, tmp, dir, name) == 0 ? landed(Put::Renamed) : failed();
    };
    if (!old) {
        if (::renameat2(dir, tmp, dir, name, RENAME_NOREPLACE) == 0) return landed(Put::Renamed);
        if (NoRenameFlags(errno)) {
            // A hard link is made only where no name is, as that rename is.
            if (::linkat(dir, tmp, dir, name, 0) == 0) return landed(Put::Linked);
            if (errno != EEXIST) return lastLook();
        }
        if (errno != EEXIST) return failed();
        return refuse(::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 ? &now : nullptr);
    }
    if (::renameat2(dir, tmp, dir, name, RENAME_EXCHANGE) != 0) {
        if (NoRenameFlags(errno)) return lastLook();
        // The file went meanwhile: nothing is there to keep.
        if (errno == ENOENT) return PutInPlace(at, temp, nullptr, made, reason);
        return failed();
    }
    // What came out is at the temporary's name now.
    const bool looked = ::fstatat(dir, tmp, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (looked ? !checked() : errno != ENOENT) {
        // Not the file checked: it goes back where it was, untouched.
        ::renameat2(dir, tmp, dir, name, RENAME_EXCHANGE);
        return refuse(looked ? &now : nullptr);
    }
    if (!landed(Put::Exchanged)) return false;
    if (looked) ::unlinkat(dir, tmp, 0);  // unless moved away meanwhile
    return true;
}

// The folder of a place as a report names it.
std::string FolderShown(const Place& at) {
    const std::string folder = at.shown.substr(0, at.shown.size() - at.name.size());
    if (folder.empty()) return ".";
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

using Fill = std::function<bool(int fd, std::string& reason)>;

// Writes what `fill` makes into a temporary beside the target at `target`,
// then puts it in the target's place (`old`: what was there, if anything)
// once it is complete and synced. A copy of `copyOf` is never more readable
// than it.
bool WriteBeside(const Place& target, const struct stat* old, const Fill& fill, std::string& reason,
                 const struct stat* copyOf) {
    const int dir = target.dir.fd;
    RemoveStaleTemporaries(dir);
    // A new file of a name nobody else uses; the mode follows the umask, or
    // the replaced file's own. It is made with no more than that mode, so no
    // one can open it before the mode holds.
    const bool replacesFile = old && S_ISREG(old->st_mode);
    mode_t mode = replacesFile ? old->st_mode & 07777 : 0666;
    if (copyOf) mode &= CopyPermissions(*copyOf, dir);
    std::random_device rd;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        char tag[kTempTag + 1];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
        temp = std::string(kTempHead) + tag + std::string(kTempTail);
        fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    // A sweep removes only a temporary it can lock, so one this save cannot
    // lock is left to a sweep, unless the file system takes no locks at all.
    // The lock belongs to the open file: a second descriptor keeps it past
    // the close, whose errors count, until the rename is done.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || NoLocks(errno);
    const int lockErr = errno;
    const Fd lock{::fcntl(fd, F_DUPFD_CLOEXEC, 0)};
    struct stat made {};
    const bool have = ::fstat(fd, &made) == 0;
    bool ok = locked && lock.fd >= 0 && have;
    const mode_t given = made.st_mode & 07777;
    if (!replacesFile) mode = given;
    if (copyOf && made.st_gid != copyOf->st_gid) mode &= ~S_IRWXG;
    // A file system without modes may refuse; that fails a save only where
    // the file would otherwise be open to more people than it should.
    if (ok && mode != given && ::fchmod(fd, mode) != 0 && (given & ~mode)) ok = false;
    if (!locked) reason = "Its temporary file could not be locked: " + SystemReason(lockErr);
    else if (!ok) reason = SystemReason(errno);
    else ok = fill(fd, reason);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        reason = SystemReason(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = SystemReason(errno);
    }
    if (ok) ok = PutInPlace(target, temp, old, made, reason);
    // The temporary's name may still hold the new file; never anything else.
    struct stat left {};
    if (::fstatat(dir, temp.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && (!have || SameFile(left, made)))
        ::unlinkat(dir, temp.c_str(), 0);
    if (!ok) return false;
    if (const int err = SyncFolder(dir)) {
        reason = "It was written, but its folder could not be synced (" + std::string(std::strerror(err)) +
                 "), so the save may not survive a crash.";
        return false;
    }
    return true;
}

// Whether the file `old` (if any) at `target` may be replaced: never a
// folder, nor another user's file or link, nor anything in another user's
// folder unless `where` is Chosen.
bool Checked(const Place& target, const struct stat* old, std::string& reason, Folder where) {
    if (old && S_ISDIR(old->st_mode)) {
        reason = "It is a folder.";
        return false;
    }
    // Another user's folder is read-only to the calculator, whoever runs it.
    // Where a link led to another user's file, that file is named; in the
    // folder the path names, whose folder it is says more.
    std::string notHere;
    const bool mayWrite = where == Folder::Chosen ||
                          PathWalk::MayWriteIn(target.dir.fd, FolderShown(target), notHere) == PathWalk::Status::Ok;
    if (old && old->st_uid != ::geteuid() && (mayWrite || target.throughLink)) {
        reason = AnotherUsers(target.shown, S_ISLNK(old->st_mode), old->st_uid);
        return false;
    }
    if (!mayWrite) reason = notHere;
    return mayWrite;
}

// Makes `path` anew from what `fill` writes. Another user's file or link is
// never replaced (root is not stopped by modes). `previousKept`: whether a
// file was at the name and is there as it was, where the save failed.
bool Replace(const std::string& path, const Fill& fill, std::string& reason, bool* previousKept,
             const struct stat* copyOf = nullptr, Folder where = Folder::Kept) {
    if (previousKept) *previousKept = false;
    Place target;
    if (PathWalk::Locate(path, target, reason) != PathWalk::Status::Ok) return false;
    const int dir = target.dir.fd;
    struct stat old {};
    const bool exists = ::fstatat(dir, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // Only "no such file" is nothing to keep: a file that is there but
    // cannot be looked at is never written over.
    if (!exists && errno != ENOENT) {
        reason = SystemReason(errno);
        return false;
    }
    if (Checked(target, exists ? &old : nullptr, reason, where) &&
        WriteBeside(target, exists ? &old : nullptr, fill, reason, copyOf))
        return true;
    struct stat now {};
    if (previousKept)
        *previousKept = exists && ::fstatat(dir, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        SameFile(now, old);
    return false;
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

// Opens a regular file for reading through the walk; Ok with its size in
// `st`. Anything but a regular file is refused unopened: opening a device
// can act on it, a pipe can block.
ReadOutcome OpenRegular(const std::string& path, Fd& f, struct stat& st, std::string& reason) {
    switch (PathWalk::OpenToRead(path, f, st, reason)) {
    case PathWalk::Status::Ok: break;
    case PathWalk::Status::Missing: return ReadOutcome::Missing;
    case PathWalk::Status::NotRegular: return ReadOutcome::NotRegular;
    case PathWalk::Status::Refused:
    case PathWalk::Status::Failed: return ReadOutcome::Failed;
    }
    return ReadOutcome::Ok;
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

bool WriteAtomically(const std::string& path, const std::string& text, std::string& reason, Folder where,
                     bool* previousKept) {
    return WriteAtomically(path, [&](const PutPiece& put) { put(text); }, reason, where, previousKept);
}

bool WriteAtomically(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                     std::string& reason, Folder where, bool* previousKept) {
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
        reason, previousKept, nullptr, where);
}

AsideOutcome SetAside(const std::string& path, std::string& bad, std::string& reason) {
    bad = path + ".bad";
    // Only what the walk reads is copied; a file that is there but cannot
    // be read is kept as it is.
    Fd from;
    struct stat st {};
    switch (OpenRegular(path, from, st, reason)) {
    case ReadOutcome::Ok: break;
    case ReadOutcome::Missing:
    case ReadOutcome::NotRegular: return AsideOutcome::NothingToKeep;
    default: return AsideOutcome::Failed;
    }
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
        reason, nullptr, &st);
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
