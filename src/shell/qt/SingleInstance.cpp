#include "shell/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a later start waits for the owner: it may still be reading its
// files before it listens, and before its event loop answers.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 5000;
constexpr int kStepMs = 50;

constexpr char kPrefix[] = "corvane-";
constexpr int kRandomBytes = 16;
// Both states are written over each other: they have one length.
constexpr char kRunning[] = "running";
constexpr char kLeaving[] = "leaving";
static_assert(sizeof kRunning == sizeof kLeaving);

// The socket lives in the abstract namespace: its name never depends on the
// length of a folder's path, and it goes with the process that bound it.
socklen_t Address(const QByteArray& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Only a process of the same user may ask, and only one may answer.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// A name nobody can work out from outside the folder: abstract names are
// open to every user, so a name made from what `stat` shows could be taken
// first by someone else.
QByteArray RandomName() {
    unsigned char bytes[kRandomBytes];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += std::size_t(n);
    }
    return kPrefix + QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

bool WellFormed(const QByteArray& name) {
    if (!name.startsWith(kPrefix) || name.size() != int(sizeof kPrefix - 1 + 2 * kRandomBytes)) return false;
    for (char c : name.mid(int(sizeof kPrefix - 1)))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void Pause() { ::usleep(kStepMs * 1000); }

// The user's own file, private to the user, never through a link: another
// user's file is neither changed nor given the name, and the name is written
// only after the file is private. `create` false opens only one that is there.
int OpenLock(int folderFd, const char* name, bool create) {
    const int fd = ::openat(folderFd, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A folder of the user's own in which nobody else can make or replace a
// file, reached through no other user's link.
int OwnFolder(const QByteArray& path) {
    struct stat st {};
    if (!path.startsWith('/') || ::lstat(path.constData(), &st) != 0 ||
        (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0))
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

QByteArray CacheFolder() {
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    return xdg.startsWith('/') ? xdg : QFile::encodeName(QDir::homePath()) + "/.cache";
}

// Files outside the data folder that hold the socket's name where the folder
// takes no file of its own (read-only): in the user's runtime folder and in
// the user's cache folder, named from what the folder is, not how it is
// spelled. They are made only where the folder takes none, and opened
// wherever they are, so a start on a folder made writable meanwhile still
// finds an owner that started on it read-only. `fds` has room for both.
void OpenOutsideLocks(const struct stat& data, bool create, int* fds) {
    const QByteArray name = "corvane-" + QByteArray::number(qulonglong(data.st_dev), 16) + "-" +
                            QByteArray::number(qulonglong(data.st_ino), 16) + ".lock";
    const QByteArray cache = CacheFolder();
    if (create) ::mkdir(cache.constData(), 0700);
    const int folders[2] = {OwnFolder(qgetenv("XDG_RUNTIME_DIR")), OwnFolder(cache)};
    for (int i = 0; i < 2; ++i) {
        if (folders[i] < 0) continue;
        fds[i] = OpenLock(folders[i], name.constData(), create);
        ::close(folders[i]);
    }
}

// Closes every file opened twice (the runtime and the cache folder may be
// one): one process locking one file twice would keep itself from owning.
void CloseTwins(int* fds, int n) {
    for (int i = 0; i < n; ++i) {
        struct stat a {};
        if (fds[i] < 0 || ::fstat(fds[i], &a) != 0) continue;
        for (int j = i + 1; j < n; ++j) {
            struct stat b {};
            if (fds[j] >= 0 && ::fstat(fds[j], &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
                ::close(fds[j]);
                fds[j] = -1;
            }
        }
    }
}

// Whether a process has the thing `target` describes open.
bool HasOpen(pid_t pid, const struct stat& target) {
    const QByteArray fdDir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* dir = ::opendir(fdDir.constData());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (e->d_name[0] != '.' && ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool OfThisUser(pid_t pid) {
    QFile status("/proc/" + QString::number(pid) + "/status");
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // Real, effective, saved and file-system user.
        const QList<QByteArray> ids = line.simplified().split(' ');
        if (ids.size() >= 3 && ids[0] == "Uid:") return ids[2].toUInt() == ::geteuid();
    }
    return false;
}

enum class Holder { Ours, Someone, Unknown };

// Who holds the lock on the folder `fd` is open on: a process of this user,
// someone else, or nobody can tell.
Holder FolderHolder(int fd) {
    struct stat folder {};
    if (::fstat(fd, &folder) != 0) return Holder::Unknown;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return Holder::Unknown;
    bool seen = false;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has
    // "->" where the kind stands.
    for (QByteArray line = locks.readLine(); !line.isEmpty(); line = locks.readLine()) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK") continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3 || id[2].toULongLong() != qulonglong(folder.st_ino)) continue;
        seen = true;
        const pid_t pid = f[4].toInt();
        if (pid > 0 && OfThisUser(pid) && HasOpen(pid, folder)) return Holder::Ours;
    }
    return seen ? Holder::Someone : Holder::Unknown;
}

} // namespace

QString SingleInstance::LockFile(const QString& dataFolder) { return dataFolder + "/.lock"; }

SingleInstance::SingleInstance(const QString& dataFolder) {
    // Every start locks the data folder itself, last: the one lock found
    // the same way whichever link, relative spelling, runtime folder or
    // home a start has, also where the folder is read-only. Files hold the
    // socket's name: one in the folder, or where it takes none, files of the
    // user's own outside it; they are locked first, in one order, so a
    // start that finds one held asks its owner to come forward. A lock that
    // cannot be had leaves the program running, and one that guards
    // nothing says so.
    if (!QDir().mkpath(dataFolder)) {
        guard = false;
        return;
    }
    const QByteArray path = QFile::encodeName(dataFolder);
    int& folder = locks[kFolder];
    folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    struct stat data {};
    const bool known = folder >= 0 ? ::fstat(folder, &data) == 0 : ::stat(path.constData(), &data) == 0;
    locks[kOwnFile] = OpenLock(AT_FDCWD, QFile::encodeName(LockFile(dataFolder)).constData(), true);
    if (known) OpenOutsideLocks(data, locks[kOwnFile] < 0, locks + kRuntime);
    CloseTwins(locks, kFolder);
    bool ours = true;
    for (int i = 0; ours && i < kFolder; ++i) ours = locks[i] < 0 || take(locks[i], dataFolder);
    if (!ours || (folder >= 0 && !takeFolder(dataFolder))) {
        owns = false;
        release();
        return;
    }
    guard = guard && (folder >= 0 || std::any_of(locks, locks + kFolder, [](int fd) { return fd >= 0; }));
    becomeOwner();
}

QString SingleInstance::noAnswer(const QString& dataFolder) {
    return QString("The calculator is already running on \"%1\" and did not answer.").arg(dataFolder);
}

bool SingleInstance::takeFolder(const QString& dataFolder) {
    int& fd = locks[kFolder];
    QDeadlineTimer patience(kConnectMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        // A file system that keeps no locks counts as someone else's lock.
        const Holder holder = errno == EWOULDBLOCK ? FolderHolder(fd) : Holder::Someone;
        // A holder that cannot be told may have just let go; in the end it
        // may be a calculator of ours, and the start says it is unguarded.
        if (holder == Holder::Someone || (holder == Holder::Unknown && patience.hasExpired())) {
            // Another user can lock any folder it can read: that guards
            // nothing of ours and keeps no start from running.
            if (holder == Holder::Unknown) guard = false;
            ::close(fd);
            fd = -1;
            return true;
        }
        // An owner of ours that keeps its name where this start does not
        // look (another runtime folder), or one that is ending.
        if (holder == Holder::Ours && patience.hasExpired()) {
            why = noAnswer(dataFolder);
            return false;
        }
        Pause();
    }
}

bool SingleInstance::take(int& fd, const QString& dataFolder) {
    // Patience for an owner that is not listening yet; it starts again
    // whenever the owner shows it is quitting.
    QDeadlineTimer patience(kConnectMs);
    auto end = [&](bool answered) {
        if (!answered) why = noAnswer(dataFolder);
        return false;
    };
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) {
            // A file system that keeps no locks: this one guards nothing.
            ::close(fd);
            fd = -1;
            return true;
        }
        const Record owner = readRecord(fd);
        switch (owner.leaving ? Answer::Leaving : ask(fd, owner.name)) {
        case Answer::CameForward: return end(true);
        case Answer::Leaving:
            // The owner is saving on its way out: the folder is ours once it
            // has ended, however long its saving takes.
            Pause();
            patience.setRemainingTime(kConnectMs);
            break;
        case Answer::LockFree: break;
        case Answer::NotListening:
            if (patience.hasExpired()) return end(false);
            Pause();
            break;
        case Answer::Stranger:
            // Someone else's socket, or one that answers as no owner does:
            // no answer, and nothing to wait for, unless the owner has just
            // written a new name.
            if (readRecord(fd).name == owner.name) return end(false);
            break;
        case Answer::Silent: return end(false);
        }
    }
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::becomeOwner() {
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    for (int tries = 0; listenFd >= 0 && tries < 3; ++tries) {
        name = RandomName();
        if (name.isEmpty()) break;
        sockaddr_un addr{};
        const socklen_t len = Address(name, addr);
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listenFd, 8) == 0) {
            writeRecord();
            return;
        }
    }
    // No socket: later starts cannot reach this one, but it still owns the folder.
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    name.clear();
    writeRecord();
}

void SingleInstance::writeRecord() {
    const QByteArray record = name + "\n" + (isLeaving ? kLeaving : kRunning) + "\n" + QByteArray::number(::getpid()) + "\n";
    // Only the state changes after the first write, in place, so a reader
    // never finds the file empty.
    for (int i = 0; i < kFolder; ++i) {
        const int fd = locks[i];
        struct stat st {};
        if (fd < 0 || (::fstat(fd, &st) == 0 && st.st_size != record.size() && ::ftruncate(fd, 0) != 0)) continue;
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, record.constData(), size_t(record.size()), 0);
    }
}

SingleInstance::Record SingleInstance::readRecord(int fd) {
    char buf[256];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    const QList<QByteArray> lines = QByteArray(buf, int(n)).split('\n');
    Record r;
    if (lines.size() >= 2 && WellFormed(lines[0])) {
        r.name = lines[0];
        r.leaving = lines[1] == kLeaving;
    }
    return r;
}

bool SingleInstance::lockFree(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void SingleInstance::leaving(bool on) {
    if (!owns || isLeaving == on) return;
    isLeaving = on;
    writeRecord();
}

void SingleInstance::release() {
    delete notifier;
    notifier = nullptr;
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    // Closing unlocks; the files stay, so every start locks the same ones.
    // The folder goes first: a start waiting for a file then finds it free.
    for (int i = kLocks - 1; i >= 0; --i) {
        if (locks[i] >= 0) ::close(locks[i]);
        locks[i] = -1;
    }
}

SingleInstance::Answer SingleInstance::ask(int lockFd, const QByteArray& owner) {
    if (owner.isEmpty()) return Answer::NotListening;
    sockaddr_un addr{};
    const socklen_t len = Address(owner, addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::Silent;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return Answer::NotListening;
    if (!SameUser(fd)) return Answer::Stranger;
    // The connection itself is the request; the owner answers and may close
    // before this byte arrives.
    const char c = 'R';
    [[maybe_unused]] const ssize_t sent = ::send(fd, &c, 1, MSG_NOSIGNAL);
    // An owner busy saving on its way out answers nothing: its file says so.
    const QDeadlineTimer answering(kAnswerMs);
    while (!answering.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kStepMs) == 1) {
            char reply = 0;
            const ssize_t n = ::recv(fd, &reply, 1, 0);
            if (n == 1 && reply == 'K') return Answer::CameForward;
            if (n == 1 && reply == 'Q') return Answer::Leaving;
            if (n == 1) return Answer::Stranger;
            // Closed unanswered: the owner is ending, or ended.
            return lockFree(lockFd) ? Answer::LockFree : Answer::Leaving;
        }
        if (readRecord(lockFd).leaving) return Answer::Leaving;
        if (lockFree(lockFd)) return Answer::LockFree;
    }
    return Answer::Silent;
}

void SingleInstance::listen(std::function<void()> onRequest) {
    if (listenFd < 0) return;
    request = std::move(onRequest);
    notifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) break;
            const bool ours = SameUser(fd);
            if (ours) {
                const char k = isLeaving ? 'Q' : 'K';
                [[maybe_unused]] const ssize_t n = ::send(fd, &k, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::close(fd);
            if (ours && !isLeaving && request) request();
        }
    });
}
