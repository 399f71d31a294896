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
#include <tuple>
#include <utility>
#include <vector>

namespace k7q::SavedFile {

namespace {

std::string SystemReason(int err) { return std::string(std::strerror(err ? err : EIO)) + "."; }

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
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

// Why a save refuses a file or link of another user, and what frees it.
std::string AnotherUsers(const std::string& shown, bool link) {
    return "\"" + shown + "\" belongs to another user, and the calculator never " +
           (link ? "follows or replaces another user's link. Remove it or give it back to you (chown -h) to save here."
                 : "writes over another user's file. Remove it or give it back to you (chown) to save here.");
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A path cut at its last slash: the folder part keeps the slash.
std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The most links one save follows, as the system itself allows.
constexpr int kMaxLinks = 40;

enum class Found { Ok, Gone, Refused };

// Opens `name` in `at` as it stands, a link not followed, and looks at it:
// what is checked is then what is followed.
bool OpenAsIs(int at, const std::string& name, Fd& node, struct stat& st) {
    node = Fd{::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    return node.fd >= 0 && ::fstat(node.fd, &st) == 0;
}

// What the link held open as `link` holds, counted as one more link of the
// save: ELOOP past the most it follows.
bool FollowLink(int link, int& links, std::string& target) {
    if (++links > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlinkat(link, "", buf, sizeof buf);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) {
        if (n >= 0) errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
}

// Opens the folder `path` names, from the open folder `from` when it is
// relative, one component at a time. A link on the way is followed by hand,
// and only when it is the user's or root's: root can change any file anyway,
// and its links (such as /home on some systems) are the system's own. Each
// component is opened before it is looked at, so what is checked is what is
// followed. `shown` is the folder as a report names it. Gone (errno set)
// where the path leads to no folder.
Found OpenFolder(int from, const std::string& fromShown, const std::string& path, Fd& folder, std::string& shown,
                 int& links, std::string& reason) {
    const bool absolute = !path.empty() && path[0] == '/';
    Fd at{::openat(absolute ? AT_FDCWD : from, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (at.fd < 0) return Found::Gone;
    shown = absolute ? "/" : fromShown;
    std::vector<std::string> todo;  // the components left, the next one last
    const auto push = [&](const std::string& p) {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i <= p.size();) {
            const std::size_t j = std::min(p.find('/', i), p.size());
            if (j > i && p.compare(i, j - i, ".") != 0) parts.push_back(p.substr(i, j - i));
            i = j + 1;
        }
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    while (!todo.empty()) {
        const std::string name = std::move(todo.back());
        todo.pop_back();
        Fd next;
        struct stat st {};
        if (!OpenAsIs(at.fd, name, next, st)) return Found::Gone;
        if (S_ISDIR(st.st_mode)) {
            at = std::move(next);
            shown = Join(shown, name);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            errno = ENOTDIR;
            return Found::Gone;
        }
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
            reason = AnotherUsers(Join(shown, name), true);
            return Found::Refused;
        }
        std::string target;
        if (!FollowLink(next.fd, links, target)) return Found::Gone;
        if (!target.empty() && target[0] == '/') {
            at = Fd{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
            if (at.fd < 0) return Found::Gone;
            shown = "/";
        }
        push(target);
    }
    folder = std::move(at);
    return Found::Ok;
}

// Where a save puts its file: a folder held open, so nothing can move it
// aside meanwhile, and a name in it.
struct Place {
    Fd dir;
    std::string name, shown;  // `shown`: the path as a report names it
};

// Finds what a save of `path` replaces. A link is written through only when
// it leads to a regular file, and followed only when it is the user's own,
// at every link of its chain: another user's link fails the save, naming it.
// A link to anything else is itself replaced where it stands.
bool Locate(const std::string& path, Place& place, std::string& reason) {
    int links = 0;
    auto [folder, name] = Split(path);
    Fd from{AT_FDCWD};
    std::string fromShown;
    Place first;  // the path's own link, once it is one
    for (;;) {
        Place here;
        const Found found = OpenFolder(from.fd, fromShown, folder, here.dir, here.shown, links, reason);
        if (found == Found::Refused) return false;
        if (first.dir.fd < 0 && found != Found::Ok) {
            reason = SystemReason(errno);
            return false;
        }
        if (first.dir.fd < 0 && name.empty()) {
            reason = "It names no file.";
            return false;
        }
        here.name = name;
        here.shown = Join(here.shown, name);
        Fd node;
        struct stat st {};
        const bool reached = found == Found::Ok && !name.empty() && OpenAsIs(here.dir.fd, name, node, st);
        const bool link = reached && S_ISLNK(st.st_mode);
        if (first.dir.fd < 0 && !link) {
            place = std::move(here);
            return true;
        }
        if (first.dir.fd >= 0 && !link) {
            // A regular file is written through; anything else, the path's
            // own link is replaced where it stands.
            place = std::move(reached && S_ISREG(st.st_mode) ? here : first);
            return true;
        }
        if (st.st_uid != ::geteuid()) {
            reason = AnotherUsers(here.shown, true);
            return false;
        }
        std::string target;
        if (first.dir.fd < 0) {
            first.dir = Fd{::fcntl(here.dir.fd, F_DUPFD_CLOEXEC, 0)};
            first.name = here.name;
            first.shown = here.shown;
            if (first.dir.fd < 0) {
                reason = SystemReason(errno);
                return false;
            }
        }
        if (!FollowLink(node.fd, links, target)) {
            place = std::move(first);
            return true;
        }
        std::tie(folder, name) = Split(target);
        fromShown = Split(here.shown).first;
        from = std::move(here.dir);
    }
}

// Temporaries are ".corvane-" + 8 hex digits + ".tmp": the same length
// whatever the target's name, so any name that fits the folder can be saved.
constexpr std::string_view kTempHead = ".corvane-", kTempTail = ".tmp";
constexpr std::size_t kTempTag = 8;

// The folder itself, open to read or sync; a folder held for its path only
// cannot be.
Fd Reopen(int dir) { return Fd{::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; }

// A save holds a lock on its temporary until it is renamed; a temporary
// nobody locks, and older than any save takes, was left by a killed one.
void RemoveStaleTemporaries(int dir) {
    Fd listed = Reopen(dir);
    DIR* d = listed.fd >= 0 ? ::fdopendir(listed.fd) : nullptr;
    if (!d) return;
    listed.fd = -1;  // the stream owns it now
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name)) continue;
        Fd f{::openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_uid != ::geteuid()) continue;  // another user's, whatever its name
        if (now - st.st_mtime < 10) continue;  // a save may have just made it
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
        // The save that held it may have renamed it away meanwhile.
        struct stat now_there {};
        if (::fstatat(dir, e->d_name, &now_there, AT_SYMLINK_NOFOLLOW) != 0 || now_there.st_ino != st.st_ino ||
            now_there.st_dev != st.st_dev)
            continue;
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

// Syncs the folder so the rename itself survives a crash. Some file systems
// cannot sync a folder; the file is in place all the same.
void SyncFolder(int dir) {
    const Fd d = Reopen(dir);
    if (d.fd >= 0) ::fsync(d.fd);
}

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file system that takes no flags on a rename (EINVAL, or an old kernel).
bool NoRenameFlags(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

// Puts the finished temporary in the target's place. The check that the old
// file is the user's own and its replacement are one step: where no file
// was, the rename makes one only if none has come meanwhile; where one was,
// the two swap places, and what came out is looked at: anything but the
// file checked goes back. Where the file system takes no such renames, the
// file is looked at once more just before a plain rename, which leaves only
// that moment between the two.
bool PutInPlace(const Place& at, const std::string& temp, const struct stat* old, std::string& reason) {
    const int dir = at.dir.fd;
    const char* name = at.name.c_str();
    const auto refuse = [&](const struct stat* found) {
        reason = found && found->st_uid != ::geteuid()
                     ? AnotherUsers(at.shown, S_ISLNK(found->st_mode))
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
    // Where the file system takes no flags: the name is looked at just
    // before a plain rename, which must find what was checked there.
    const auto lastLook = [&] {
        const bool there = ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (old ? !there || !checked() : there) return refuse(there ? &now : nullptr);
        return ::renameat(dir, temp.c_str(), dir, name) == 0 || failed();
    };
    if (!old) {
        if (::renameat2(dir, temp.c_str(), dir, name, RENAME_NOREPLACE) == 0) return true;
        if (NoRenameFlags(errno)) {
            // A hard link is made only where no name is, as that rename is.
            if (::linkat(dir, temp.c_str(), dir, name, 0) == 0) return true;
            if (errno != EEXIST) return lastLook();
        }
        if (errno != EEXIST) return failed();
        return refuse(::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 ? &now : nullptr);
    }
    if (::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE) != 0)
        return NoRenameFlags(errno) ? lastLook() : failed();
    // What came out is at the temporary's name now.
    const bool looked = ::fstatat(dir, temp.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked && errno == ENOENT) return true;  // moved away meanwhile: nothing was written over
    if (looked && checked()) {
        ::unlinkat(dir, temp.c_str(), 0);
        return true;
    }
    // Not the file checked: it goes back where it was, untouched.
    ::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE);
    return refuse(looked ? &now : nullptr);
}

// Makes `path` anew from what `fill` writes into a temporary beside it,
// put in the target's place once it is complete and synced. Another user's
// file or link is never replaced (root is not stopped by modes). A copy of
// `copyOf` is never more readable than it.
bool Replace(const std::string& path, const std::function<bool(int fd, std::string& reason)>& fill,
             std::string& reason, const struct stat* copyOf = nullptr) {
    Place target;
    if (!Locate(path, target, reason)) return false;
    const int dir = target.dir.fd;
    struct stat old {};
    const bool exists = ::fstatat(dir, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        reason = "It is a folder.";
        return false;
    }
    if (exists && old.st_uid != ::geteuid()) {
        reason = AnotherUsers(target.shown, S_ISLNK(old.st_mode));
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
        temp = std::string(kTempHead) + tag + std::string(kTempTail);
        fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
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
    const bool have = ::fstat(fd, &made) == 0;
    bool ok = lock.fd >= 0 && have;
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
    if (ok) ok = PutInPlace(target, temp, exists ? &old : nullptr, reason);
    // The temporary's name may still hold the new file; never anything else.
    struct stat left {};
    if (::fstatat(dir, temp.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 && (!have || SameFile(left, made)))
        ::unlinkat(dir, temp.c_str(), 0);
    if (ok) SyncFolder(dir);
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
