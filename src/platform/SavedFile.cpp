#include "platform/SavedFile.h"

#include "platform/PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

using Kind = FileProblem::Kind;
using PathWalk::Fd;
using PathWalk::Place;
using PathWalk::SameFile;

// The system's error `err` (errno), as a problem; false.
bool SystemError(FileProblem& why, int err) {
    why = {Kind::System, {}, 0, err};
    return false;
}

// One read(), tried again when a signal cut it short.
ssize_t ReadSome(int fd, char* into, std::size_t room) {
    ssize_t n;
    do n = ::read(fd, into, room);
    while (n < 0 && errno == EINTR);
    return n;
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
        // Judged before it is opened: another user's file, whatever its name,
        // and a pipe are never opened (an open of a file another program
        // holds under a lease would wait for it), nor one a save may have
        // just made.
        struct stat st {};
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < 10)
            continue;
        Fd f;
        FileProblem why;
        if (PathWalk::OpenFile(dir, ".", e->d_name, O_RDONLY | O_NONBLOCK, 0, f, st, why) != PathWalk::Status::Ok)
            continue;
        if (st.st_uid != ::geteuid()) continue;  // another's came in its place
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

// A save's finished temporary `tmp`, holding the file `made`, about to take
// the name of `at`: every way it is put in place below ends with Landed.
struct Putting {
    const Place& at;
    const char* tmp;
    const struct stat& made;
    FileProblem& why;
    int dir() const { return at.dir.fd; }
    const char* name() const { return at.name.c_str(); }
};

// Fails, naming what was `found` at the name: another user's file or link,
// or another file of the user's.
bool Refuse(const Putting& p, const struct stat* found) {
    if (found && found->st_uid != ::geteuid())
        p.why = {S_ISLNK(found->st_mode) ? Kind::ForeignLink : Kind::ForeignFile, p.at.shown, found->st_uid, 0};
    else
        p.why = {Kind::ReplacedInSave, p.at.shown, 0, 0};
    return false;
}

bool SystemFailed(const Putting& p) { return SystemError(p.why, errno); }

// Whether `now` is the file checked, `old`, still the user's own.
bool StillChecked(const struct stat& now, const struct stat& old) {
    return SameFile(now, old) && now.st_uid == ::geteuid();
}

enum class Put { Renamed, Linked, Exchanged };

// Whether the name holds this save's file once put there as `how` says
// (someone who can write the folder may have put another file at the
// temporary's name); where not, what came there goes back where it came
// from, and the save fails.
bool Landed(const Putting& p, Put how) {
    struct stat there {};
    if (::fstatat(p.dir(), p.name(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, p.made)) return true;
    if (how == Put::Exchanged) {
        ::renameat2(p.dir(), p.tmp, p.dir(), p.name(), RENAME_EXCHANGE);
    } else if (how == Put::Linked ||
               (::renameat2(p.dir(), p.name(), p.dir(), p.tmp, RENAME_NOREPLACE) != 0 && NoRenameFlags(errno) &&
                ::linkat(p.dir(), p.name(), p.dir(), p.tmp, 0) == 0)) {
        ::unlinkat(p.dir(), p.name(), 0);
    }
    p.why = {Kind::TemporaryMoved, p.at.shown, 0, 0};
    return false;
}

bool PutWhereNone(const Putting& p);

// Where the file system takes no flags on a rename: the name is looked at
// once more just before a plain rename, which must find there what was
// checked (`old`, or nothing), leaving only that moment between the two.
bool RenameAfterLook(const Putting& p, const struct stat* old) {
    struct stat now {};
    const bool there = ::fstatat(p.dir(), p.name(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (old && !there && errno == ENOENT) return PutWhereNone(p);  // it went meanwhile
    if (old ? !there || !StillChecked(now, *old) : there) return Refuse(p, there ? &now : nullptr);
    return ::renameat(p.dir(), p.tmp, p.dir(), p.name()) == 0 ? Landed(p, Put::Renamed) : SystemFailed(p);
}

// Where no file was: the rename (or a hard link, which is made only where
// no name is) gives the name only if nothing has come meanwhile.
bool PutWhereNone(const Putting& p) {
    if (::renameat2(p.dir(), p.tmp, p.dir(), p.name(), RENAME_NOREPLACE) == 0) return Landed(p, Put::Renamed);
    if (NoRenameFlags(errno)) {
        if (::linkat(p.dir(), p.tmp, p.dir(), p.name(), 0) == 0) return Landed(p, Put::Linked);
        if (errno != EEXIST) return RenameAfterLook(p, nullptr);
    }
    if (errno != EEXIST) return SystemFailed(p);
    struct stat now {};
    return Refuse(p, ::fstatat(p.dir(), p.name(), &now, AT_SYMLINK_NOFOLLOW) == 0 ? &now : nullptr);
}

// Where the file `old` was: the two swap places, so the check that it is
// the user's own and its replacement are one step; what came out is looked
// at, and anything but the file checked goes back. A file that vanished
// meanwhile is saved as one that was never there.
bool Exchange(const Putting& p, const struct stat& old) {
    if (::renameat2(p.dir(), p.tmp, p.dir(), p.name(), RENAME_EXCHANGE) != 0) {
        if (NoRenameFlags(errno)) return RenameAfterLook(p, &old);
        if (errno == ENOENT) return PutWhereNone(p);
        return SystemFailed(p);
    }
    // What came out is at the temporary's name now.
    struct stat now {};
    const bool looked = ::fstatat(p.dir(), p.tmp, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (looked ? !StillChecked(now, old) : errno != ENOENT) {
        ::renameat2(p.dir(), p.tmp, p.dir(), p.name(), RENAME_EXCHANGE);
        return Refuse(p, looked ? &now : nullptr);
    }
    if (!Landed(p, Put::Exchanged)) return false;
    if (looked) ::unlinkat(p.dir(), p.tmp, 0);  // unless moved away meanwhile
    return true;
}

// The folder of a place as a report names it.
std::string FolderShown(const Place& at) {
    const std::string folder = at.shown.substr(0, at.shown.size() - at.name.size());
    if (folder.empty()) return ".";
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

using Fill = std::function<bool(int fd, FileProblem& why)>;

// A new file of `mode` in `dir`, of a temporary's name nobody else uses
// (`temp`), open to write; -1 with errno where none could be made.
int MakeTemporary(int dir, mode_t mode, std::string& temp) {
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char tag[kTempTag + 1];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
        temp = std::string(kTempHead) + tag + std::string(kTempTail);
        const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes what `fill` makes into a temporary beside the target at `target`,
// then puts it in the target's place (`old`: what was there, if anything)
// once it is complete and synced. A copy of `copyOf` is never more readable
// than it.
bool WriteBeside(const Place& target, const struct stat* old, const Fill& fill, FileProblem& why,
                 const struct stat* copyOf) {
    const int dir = target.dir.fd;
    RemoveStaleTemporaries(dir);
    // A new file of a name nobody else uses; the mode follows the umask, or
    // the replaced file's own. It is made with no more than that mode, so no
    // one can open it before the mode holds.
    const bool replacesFile = old && S_ISREG(old->st_mode);
    mode_t mode = replacesFile ? old->st_mode & 07777 : 0666;
    if (copyOf) mode &= CopyPermissions(*copyOf, dir);
    std::string temp;
    const int fd = MakeTemporary(dir, mode & 0777, temp);
    if (fd < 0) return SystemError(why, errno);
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
    if (!locked) why = {Kind::NotLocked, {}, 0, lockErr};
    else if (!ok) SystemError(why, errno);
    else ok = fill(fd, why);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ok = SystemError(why, errno);
    if (::close(fd) != 0 && ok) ok = SystemError(why, errno);
    if (ok) {
        const Putting putting{target, temp.c_str(), made, why};
        ok = old ? Exchange(putting, *old) : PutWhereNone(putting);
    }
    // The temporary's name may still hold the new file; never anything else.
    struct stat left {};
    if (::fstatat(dir, temp.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && (!have || SameFile(left, made)))
        ::unlinkat(dir, temp.c_str(), 0);
    if (!ok) return false;
    if (const int err = SyncFolder(dir)) {
        why = {Kind::NotSynced, {}, 0, err};
        return false;
    }
    return true;
}

// Whether the file `old` (if any) at `target` may be replaced: never a
// folder, nor another user's file or link, nor anything in another user's
// folder unless `where` is Chosen.
bool Checked(const Place& target, const struct stat* old, FileProblem& why, Folder where) {
    if (old && S_ISDIR(old->st_mode)) {
        why = {Kind::IsFolder, target.shown, 0, 0};
        return false;
    }
    // Another user's folder is read-only to the calculator, whoever runs it.
    // Where a link led to another user's file, that file is named; in the
    // folder the path names, whose folder it is says more.
    FileProblem notHere;
    const bool mayWrite = where == Folder::Chosen ||
                          PathWalk::MayWriteIn(target.dir.fd, FolderShown(target), notHere) == PathWalk::Status::Ok;
    if (old && old->st_uid != ::geteuid() && (mayWrite || target.throughLink)) {
        why = {S_ISLNK(old->st_mode) ? Kind::ForeignLink : Kind::ForeignFile, target.shown, old->st_uid, 0};
        return false;
    }
    if (!mayWrite) why = notHere;
    return mayWrite;
}

// Makes `path` anew from what `fill` writes. Another user's file or link is
// never replaced (root is not stopped by modes). `previousKept`: whether a
// file was at the name and is there as it was, where the save failed.
bool Replace(const std::string& path, const Fill& fill, FileProblem& why, bool* previousKept,
             const struct stat* copyOf = nullptr, Folder where = Folder::Kept) {
    if (previousKept) *previousKept = false;
    Place target;
    if (PathWalk::Locate(path, target, why) != PathWalk::Status::Ok) return false;
    const int dir = target.dir.fd;
    struct stat old {};
    const bool exists = ::fstatat(dir, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // Only "no such file" is nothing to keep: a file that is there but
    // cannot be looked at is never written over.
    if (!exists && errno != ENOENT) return SystemError(why, errno);
    if (Checked(target, exists ? &old : nullptr, why, where) &&
        WriteBeside(target, exists ? &old : nullptr, fill, why, copyOf))
        return true;
    struct stat now {};
    if (previousKept)
        *previousKept = exists && ::fstatat(dir, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        SameFile(now, old);
    return false;
}

} // namespace

bool WriteAll(int fd, const char* data, std::size_t size, std::size_t& done, off_t at) {
    done = 0;
    while (done < size) {
        const ssize_t n = at < 0 ? ::write(fd, data + done, size - done)
                                 : ::pwrite(fd, data + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void FailWritesPastTheSizeLimit() {
    struct sigaction act {};
    act.sa_handler = [](int) {};
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &act, nullptr);
}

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
// A read that failed: no text is held, and `why` says why.
ReadOutcome Failure(std::string& text, FileProblem& why, FileProblem problem) {
    std::string().swap(text);
    why = std::move(problem);
    return ReadOutcome::Failed;
}

// Opens a regular file for reading through the walk; Ok with its size in
// `st`. Anything but a regular file is refused unopened: opening a device
// can act on it, a pipe can block.
ReadOutcome OpenRegular(const std::string& path, Fd& f, struct stat& st, FileProblem& why) {
    switch (PathWalk::OpenToRead(path, f, st, why)) {
    case PathWalk::Status::Ok: break;
    case PathWalk::Status::Missing: return ReadOutcome::Missing;
    case PathWalk::Status::NotRegular: return ReadOutcome::NotRegular;
    case PathWalk::Status::Refused:
    case PathWalk::Status::Failed: return ReadOutcome::Failed;
    }
    return ReadOutcome::Ok;
}

ReadOutcome TooLarge(std::size_t limit, FileProblem& why) {
    why = {Kind::TooLarge, {}, 0, 0, limit};
    return ReadOutcome::TooLarge;
}
} // namespace

ReadOutcome Read(const std::string& path, std::size_t maxSize, std::string& text, FileProblem& why) {
    text.clear();
    Fd f{-1};
    struct stat st {};
    if (const ReadOutcome opened = OpenRegular(path, f, st, why); opened != ReadOutcome::Ok) return opened;
    if (static_cast<unsigned long long>(st.st_size) > maxSize) return TooLarge(maxSize, why);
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
            if (n < 0) return Failure(text, why, {Kind::System, {}, 0, errno});
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (got > maxSize) {
            std::string().swap(text);
            return TooLarge(maxSize, why);
        }
    } catch (const std::bad_alloc&) {
        return Failure(text, why, {Kind::NoMemory});
    }
    return ReadOutcome::Ok;
}

ReadOutcome ReadTail(const std::string& path, std::size_t size, std::string& text, FileProblem& why,
                     bool& fromStart) {
    text.clear();
    fromStart = true;
    Fd f{-1};
    struct stat st {};
    if (const ReadOutcome opened = OpenRegular(path, f, st, why); opened != ReadOutcome::Ok) return opened;
    const auto length = static_cast<unsigned long long>(st.st_size);
    fromStart = length <= size;
    if (!fromStart && ::lseek(f.fd, static_cast<off_t>(length - size), SEEK_SET) < 0)
        return Failure(text, why, {Kind::System, {}, 0, errno});
    try {
        text.resize(fromStart ? static_cast<std::size_t>(length) : size);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ReadSome(f.fd, text.data() + got, text.size() - got);
            if (n < 0) return Failure(text, why, {Kind::System, {}, 0, errno});
            if (n == 0) break;  // cut short meanwhile
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    } catch (const std::bad_alloc&) {
        return Failure(text, why, {Kind::NoMemory});
    }
    return ReadOutcome::Ok;
}

bool WriteAtomically(const std::string& path, const std::string& text, FileProblem& why, Folder where,
                     bool* previousKept) {
    return WriteAtomically(path, [&](const PutPiece& put) { put(text); }, why, where, previousKept);
}

bool WriteAtomically(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                     FileProblem& why, Folder where, bool* previousKept) {
    return Replace(
        path,
        [&](int fd, FileProblem& failed) {
            std::size_t written = 0, done = 0;
            bool ok = true;
            produce([&](std::string_view piece) {
                if (ok && !WriteAll(fd, piece.data(), piece.size(), done)) {
                    ok = false;
                    failed = {Kind::NotWritten, {}, 0, errno ? errno : EIO, written + done};
                }
                written += done;
                return ok;
            });
            return ok;
        },
        why, previousKept, nullptr, where);
}

AsideOutcome SetAside(const std::string& path, std::string& bad, FileProblem& why) {
    bad = path + ".bad";
    // Only what the walk reads is copied; a file that is there but cannot
    // be read is kept as it is.
    Fd from;
    struct stat st {};
    switch (OpenRegular(path, from, st, why)) {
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
            SystemError(why, errno);
            return AsideOutcome::Failed;
        }
        if (n == 0) return AsideOutcome::NothingToKeep;
        blank = IsBlank(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (::lseek(from.fd, 0, SEEK_SET) != 0) {
        SystemError(why, errno);
        return AsideOutcome::Failed;
    }
    const bool copied = Replace(
        bad,
        [&](int fd, FileProblem& failed) {
            char buf[65536];
            for (;;) {
                const ssize_t n = ReadSome(from.fd, buf, sizeof buf);
                if (n == 0) return true;
                std::size_t done = 0;
                if (n < 0 || !WriteAll(fd, buf, static_cast<std::size_t>(n), done)) return SystemError(failed, errno);
            }
        },
        why, nullptr, &st);
    return copied ? AsideOutcome::Copied : AsideOutcome::Failed;
}

} // namespace k7q::SavedFile
