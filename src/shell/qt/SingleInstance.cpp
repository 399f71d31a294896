#include "shell/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// only after the file is private.
int OpenLock(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A folder of the user's own that nobody else can enter.
int PrivateFolder(const char* path, int flags) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The second and third locks, outside the data folder: they hold where the
// folder takes no file (read-only), and are named from what the folder is,
// not how it is spelled. One lies in the user's runtime folder; one in a
// folder of the user's own under /tmp, the same for every start whatever
// its runtime folder. Each is left out where its folder is not the user's
// alone. `fds` has room for both.
void OpenRuntimeLocks(const QString& dataFolder, int* fds) {
    struct stat data {};
    if (::stat(QFile::encodeName(dataFolder).constData(), &data) != 0) return;
    const QByteArray name = "corvane-" + QByteArray::number(qulonglong(data.st_dev), 16) + "-" +
                            QByteArray::number(qulonglong(data.st_ino), 16) + ".lock";
    const QByteArray own = "/tmp/corvane-" + QByteArray::number(::geteuid());
    ::mkdir(own.constData(), 0700);
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const int folders[2] = {xdg && xdg[0] == '/' ? PrivateFolder(xdg, 0) : -1, PrivateFolder(own.constData(), O_NOFOLLOW)};
    struct stat first {}, second {};
    // One file locked twice by one process would keep it from owning.
    const bool same = folders[0] >= 0 && folders[1] >= 0 && ::fstat(folders[0], &first) == 0 &&
                      ::fstat(folders[1], &second) == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    for (int i = 0; i < 2; ++i) {
        if (folders[i] < 0) continue;
        if (!(same && i == 1)) fds[i] = OpenLock(folders[i], name.constData());
        ::close(folders[i]);
    }
}

} // namespace

QString SingleInstance::LockFile(const QString& dataFolder) { return dataFolder + "/.lock"; }

SingleInstance::SingleInstance(const QString& dataFolder) {
    // Locks taken in one order by every start. The folder's own file is
    // the same whichever link, relative spelling or runtime folder a start
    // has; the others hold where the folder takes no file (read-only), and
    // also while an owner that started so runs on after the folder became
    // writable. A lock that cannot be made leaves the program running
    // unguarded rather than not at all.
    if (!QDir().mkpath(dataFolder)) return;
    locks[0] = OpenLock(AT_FDCWD, QFile::encodeName(LockFile(dataFolder)).constData());
    OpenRuntimeLocks(dataFolder, locks + 1);
    for (int& fd : locks) {
        if (fd >= 0 && !take(fd, dataFolder)) {
            owns = false;
            release();
            return;
        }
    }
    becomeOwner();
}

bool SingleInstance::take(int& fd, const QString& dataFolder) {
    // Patience for an owner that is not listening yet; it starts again
    // whenever the owner shows it is quitting.
    QDeadlineTimer patience(kConnectMs);
    auto end = [&](bool answered) {
        if (!answered) why = QString("The calculator is already running on \"%1\" and did not answer.").arg(dataFolder);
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
    for (const int fd : locks) {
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
    for (int& fd : locks) {
        if (fd >= 0) ::close(fd);
        fd = -1;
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
