#include "platform/PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace k7q::PathWalk {

Fd::~Fd() {
    if (fd >= 0) ::close(fd);
}

bool UserEntry(uid_t uid, std::string& name, std::string& home) {
    // getpwuid's answer is shared by every thread.
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    int err;
    while ((err = ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (err != 0 || !found) return false;
    name = found->pw_name ? found->pw_name : "";
    home = found->pw_dir ? found->pw_dir : "";
    return true;
}

bool IsOwn(uid_t uid) { return uid == ::geteuid(); }

namespace {

// The most links one walk follows, as the system itself allows.
constexpr int kMaxLinks = 40;

// Whether a file, link or folder of `uid` is the user's own or the
// system's (root's), where that is allowed.
bool IsOwnOrRoot(uid_t uid) { return uid == ::geteuid() || uid == 0; }

} // namespace

bool MayFollow(uid_t link, int folder) {
    // Root's own links are judged as root's even where root runs: the owner
    // of the folder that holds one can rename it there.
    if (IsOwn(link) && link != 0) return true;
    struct stat st {};
    if (link != 0 || ::fstat(folder, &st) != 0) return false;
    if (st.st_uid == 0) return true;
    // In a folder of the user's that no one else can write in, only root or
    // the user can have put root's link. A sticky bit is not enough: others
    // could still add a name there (a hard link to a link of root's).
    return IsOwn(st.st_uid) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace {

// `folder` + "/" + `name` as a report shows it.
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

using Kind = FileProblem::Kind;

// Missing for "no such file", else Failed with the system's error; errno
// is kept.
Status FromErrno(int err, FileProblem& why) {
    why = {Kind::System, {}, 0, err};
    errno = err;
    return err == ENOENT ? Status::Missing : Status::Failed;
}

// `status`, said as `kind` at `path` of `owner`.
Status Say(Status status, Kind kind, const std::string& path, FileProblem& why, uid_t owner = 0) {
    why = {kind, path, owner, 0};
    return status;
}

// A file that was looked at and then no longer held its name when opened.
Status Changed(const std::string& shown, FileProblem& why) { return Say(Status::Failed, Kind::Replaced, shown, why); }

// Opens `name` in `at` as it stands, a link not followed, and looks at it:
// what is checked is then what is followed or opened.
bool OpenAsIs(int at, const std::string& name, Fd& node, struct stat& st) {
    node = Fd{::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    return node.fd >= 0 && ::fstat(node.fd, &st) == 0;
}

// What the link held open as `link` holds, counted as one more link of the
// walk: ELOOP past the most it follows.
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
// relative, one part at a time. A link on the way is followed by hand,
// and only where MayFollow allows (root's links in root's folders, such as
// /home on some systems, are the system's own). `make` >= 0: a missing folder is made with that mode, never inside
// another user's folder.
Status Walk(int from, const std::string& fromShown, const std::string& path, int make, Fd& folder,
            std::string& shown, int& links, FileProblem& why) {
    const bool absolute = !path.empty() && path[0] == '/';
    Fd at{::openat(absolute ? AT_FDCWD : from, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (at.fd < 0) return FromErrno(errno, why);
    shown = absolute ? "/" : fromShown;
    std::vector<std::string> todo;  // the parts left, the next one last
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
        if (!OpenAsIs(at.fd, name, next, st)) {
            if (errno != ENOENT || make < 0) return FromErrno(errno, why);
            if (const Status may = MayWriteIn(at.fd, shown, why); may != Status::Ok) return may;
            // One made by someone else meanwhile is looked at as found.
            if (::mkdirat(at.fd, name.c_str(), static_cast<mode_t>(make)) != 0 && errno != EEXIST)
                return FromErrno(errno, why);
            if (!OpenAsIs(at.fd, name, next, st)) return FromErrno(errno, why);
        }
        if (S_ISDIR(st.st_mode)) {
            at = std::move(next);
            shown = Join(shown, name);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) return FromErrno(ENOTDIR, why);
        if (!MayFollow(st.st_uid, at.fd))
            return Say(Status::Refused, Kind::ForeignLink, Join(shown, name), why, st.st_uid);
        std::string target;
        if (!FollowLink(next.fd, links, target)) return FromErrno(errno, why);
        if (!target.empty() && target[0] == '/') {
            at = Fd{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
            if (at.fd < 0) return FromErrno(errno, why);
            shown = "/";
        }
        push(target);
    }
    folder = std::move(at);
    return Status::Ok;
}

// Where the user's own links at the name of a path lead.
struct Chain {
    Place first;          // the path's own place, kept once it is a link
    Place last;           // where the chain stopped
    Fd node;              // what `last` holds, opened as it stands, where `there`
    struct stat st {};
    bool folder = false;  // whether `last`'s folder was reached
    bool there = false;   // and a name in it opened; a link there: it could not be followed
    int err = 0;          // why not
};

// Follows the path's own link, if it is one, and each link it leads to,
// while they are the user's own: another user's link is Refused. Ok
// whatever the chain ends at.
Status Follow(const std::string& path, Chain& c, FileProblem& why) {
    int links = 0;
    auto [folder, name] = Split(path);
    Fd from;
    std::string fromShown;
    for (;;) {
        Place here;
        const Status found = Walk(from.fd >= 0 ? from.fd : AT_FDCWD, fromShown, folder, -1, here.dir, here.shown,
                                  links, why);
        if (found == Status::Refused) return found;
        c.err = errno;
        here.name = name;
        here.shown = Join(here.shown, name);
        c.folder = found == Status::Ok;
        c.there = c.folder && !name.empty() && OpenAsIs(here.dir.fd, name, c.node, c.st);
        if (c.folder) c.err = name.empty() ? EISDIR : errno;
        if (!c.there || !S_ISLNK(c.st.st_mode)) {
            c.last = std::move(here);
            return Status::Ok;
        }
        if (!MayFollow(c.st.st_uid, here.dir.fd))
            return Say(Status::Refused, Kind::ForeignLink, here.shown, why, c.st.st_uid);
        if (c.first.dir.fd < 0) {
            c.first.dir = Fd{::fcntl(here.dir.fd, F_DUPFD_CLOEXEC, 0)};
            c.first.name = here.name;
            c.first.shown = here.shown;
            if (c.first.dir.fd < 0) return FromErrno(errno, why);
        }
        std::string target;
        if (!FollowLink(c.node.fd, links, target)) {
            c.err = errno;
            c.last = std::move(here);
            return Status::Ok;
        }
        std::tie(folder, name) = Split(target);
        fromShown = Split(here.shown).first;
        from = std::move(here.dir);
    }
}

// Whether only the user and root can change what `name` holds in the
// folder `dir`, the file `st` there now: a folder of the user's or root's
// that no one else may write in, or a sticky one where the file is the
// user's (only its owner may then move or remove it).
bool NameIsSteady(int dir, const struct stat& st) {
    struct stat d {};
    if (::fstat(dir, &d) != 0 || !IsOwnOrRoot(d.st_uid)) return false;
    if (!(d.st_mode & (S_IWGRP | S_IWOTH))) return true;
    return (d.st_mode & S_ISVTX) && IsOwn(st.st_uid);
}

using Clock = std::chrono::steady_clock;

// What is left of the waiting the SharedLeaseWait in force on this thread
// allows, if one is.
thread_local Clock::duration* sharedLeft = nullptr;

// One open's waiting for a lease to be let go: a pause between its tries,
// while time is left, charged to the SharedLeaseWait in force.
class LeaseWaiting {
public:
    explicit LeaseWaiting(bool may) : may_(may) {}
    ~LeaseWaiting() {
        if (waited_ && sharedLeft) *sharedLeft -= std::min(*sharedLeft, Clock::now() - began_);
    }
    LeaseWaiting(const LeaseWaiting&) = delete;
    LeaseWaiting& operator=(const LeaseWaiting&) = delete;

    // Sleeps until the next try; false where none is left.
    bool Pause() {
        if (!may_) return false;
        const Clock::time_point now = Clock::now();
        if (!waited_) {
            waited_ = true;
            began_ = now;
            allowed_ = sharedLeft ? *sharedLeft : Clock::duration(kLeaseWait);
        }
        const Clock::duration left = allowed_ - (now - began_);
        if (left <= Clock::duration::zero()) return false;
        // Often enough that a holder letting go is seen at once, seldom
        // enough to cost nothing.
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(10)));
        return true;
    }

private:
    bool may_, waited_ = false;
    Clock::time_point began_{};
    Clock::duration allowed_{};
};

// Opens again, with `flags`, the regular file `node` (O_PATH) stands for,
// checked as `st`: through /proc, which opens that very file whatever its
// name holds now. Where /proc is missing, by its name in `dir`, and only
// where no one else can change that name (NameIsSteady) and it still holds
// the file checked; elsewhere the open is refused. `st` then holds what was
// opened; `shown` is the file as a report names it.
Status Reopen(int node, int dir, const std::string& name, const std::string& shown, int flags, struct stat& st,
              Fd& file, FileProblem& why) {
    // Every try is non-blocking: a blocking open of a leased file would
    // wait while the system breaks the lease (45 s). The first one already
    // asks the holder to let go; a file of the user's own is tried again
    // for a while, another user's is left at once.
    const bool blocks = !(flags & O_NONBLOCK);
    flags = (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_CLOEXEC | O_NONBLOCK;
    const std::string proc = "/proc/self/fd/" + std::to_string(node);
    LeaseWaiting waiting(blocks && IsOwn(st.st_uid));
    for (;;) {
        file = Fd{::open(proc.c_str(), flags)};
        if (file.fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            if (!NameIsSteady(dir, st)) {
                errno = EPERM;
                return Say(Status::Failed, Kind::NeedsProc, shown, why);
            }
            file = Fd{::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_NOCTTY)};
        }
        if (file.fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN)) break;
        if (!waiting.Pause()) {
            why = {Kind::Leased, shown, st.st_uid, EWOULDBLOCK};
            return Status::Failed;
        }
    }
    if (file.fd < 0) return errno == ENOENT ? Changed(shown, why) : FromErrno(errno, why);
    struct stat now {};
    if (::fstat(file.fd, &now) != 0) {
        const int err = errno;
        file = Fd{};
        return FromErrno(err, why);
    }
    if (!SameFile(now, st)) {
        file = Fd{};
        return Changed(shown, why);
    }
    st = now;
    if (blocks && ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        file = Fd{};
        return FromErrno(err, why);
    }
    return Status::Ok;
}

} // namespace

SharedLeaseWait::SharedLeaseWait() : left_(kLeaseWait), shared_(!sharedLeft) {
    if (shared_) sharedLeft = &left_;
}

SharedLeaseWait::~SharedLeaseWait() {
    if (shared_) sharedLeft = nullptr;
}

Status OpenFolder(const std::string& path, Fd& folder, std::string& shown, FileProblem& why) {
    int links = 0;
    return Walk(AT_FDCWD, std::string(), path, -1, folder, shown, links, why);
}

Status MakeFolder(const std::string& path, mode_t mode, Fd& folder, std::string& shown, FileProblem& why) {
    int links = 0;
    return Walk(AT_FDCWD, std::string(), path, static_cast<int>(mode & 07777), folder, shown, links, why);
}

Status MayWriteIn(int folder, const std::string& shown, FileProblem& why) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return FromErrno(errno, why);
    if (IsOwnOrRoot(st.st_uid)) return Status::Ok;
    return Say(Status::Refused, Kind::ForeignFolder, shown, why, st.st_uid);
}

Fd ReopenFolder(int folder) { return Fd{::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; }

Status OpenFile(int folder, const std::string& folderShown, const std::string& name, int flags, mode_t mode, Fd& file,
                struct stat& st, FileProblem& why) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const std::string shown = Join(folderShown, name);
    if (writes || (flags & O_CREAT))
        if (const Status may = MayWriteIn(folder, folderShown, why); may != Status::Ok) return may;
    // A file made or removed meanwhile is looked at again; a name that keeps
    // changing fails. Its tries share one wait for a lease.
    const SharedLeaseWait oneOpen;
    for (int attempt = 0; attempt < 8; ++attempt) {
        Fd node;
        if (!OpenAsIs(folder, name, node, st)) {
            if (errno != ENOENT || !(flags & O_CREAT)) return FromErrno(errno, why);
            // A new file, made where no name was: the user's, of one name.
            Fd made{::openat(folder, name.c_str(),
                             (flags & O_ACCMODE) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)};
            if (made.fd < 0 && errno == EEXIST) continue;
            if (made.fd < 0 || ::fstat(made.fd, &st) != 0) return FromErrno(errno, why);
            file = std::move(made);
            return Status::Ok;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollow(st.st_uid, folder)) return Say(Status::Refused, Kind::ForeignLink, shown, why, st.st_uid);
            return FromErrno(ELOOP, why);
        }
        if (!S_ISREG(st.st_mode)) return Say(Status::NotRegular, Kind::NotRegular, shown, why);
        if (writes && !IsOwn(st.st_uid)) return Say(Status::Refused, Kind::ForeignFile, shown, why, st.st_uid);
        if (writes && st.st_nlink != 1) return Say(Status::Refused, Kind::HardLinked, shown, why);
        const Status opened = Reopen(node.fd, folder, name, shown, flags, st, file, why);
        if (opened != Status::Failed || why.kind != Kind::Replaced) return opened;
    }
    return Changed(shown, why);
}

Status OpenToRead(const std::string& path, Fd& file, struct stat& st, FileProblem& why) {
    Chain c;
    if (const Status followed = Follow(path, c, why); followed != Status::Ok) return followed;
    if (c.folder && c.last.name.empty()) return Say(Status::NotRegular, Kind::NotRegular, c.last.shown, why);
    if (!c.there) return FromErrno(c.err, why);
    if (S_ISLNK(c.st.st_mode)) return FromErrno(c.err, why);  // too many links
    if (!S_ISREG(c.st.st_mode)) return Say(Status::NotRegular, Kind::NotRegular, c.last.shown, why);
    st = c.st;
    return Reopen(c.node.fd, c.last.dir.fd, c.last.name, c.last.shown, O_RDONLY, st, file, why);
}

Status Locate(const std::string& path, Place& place, FileProblem& why) {
    Chain c;
    if (const Status followed = Follow(path, c, why); followed != Status::Ok) return followed;
    if (c.first.dir.fd >= 0) {
        // A regular file is written through; anything else, the path's own
        // link is replaced where it stands.
        const bool through = c.there && S_ISREG(c.st.st_mode);
        place = std::move(through ? c.last : c.first);
        place.throughLink = through;
        return Status::Ok;
    }
    if (!c.folder) return FromErrno(c.err, why);
    if (c.last.name.empty()) return Say(Status::Failed, Kind::NoFileName, c.last.shown, why);
    place = std::move(c.last);
    return Status::Ok;
}

} // namespace k7q::PathWalk
