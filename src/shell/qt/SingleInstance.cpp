#include "shell/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a later start waits for the owner: it may still be reading its
// files before its event loop answers.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 5000;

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

} // namespace

QString SingleInstance::LockFile(const QString& dataFolder) { return dataFolder + "/.lock"; }

SingleInstance::SingleInstance(const QString& dataFolder) {
    // The lock and the socket's name are the folder's own: the same file
    // whichever link, relative spelling or runtime folder a start has. A
    // lock that cannot be made leaves the program running unguarded rather
    // than not at all.
    if (!QDir().mkpath(dataFolder)) return;
    const QByteArray lockPath = QFile::encodeName(LockFile(dataFolder));
    lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    if (lockFd >= 0 && (::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(lockFd);
        lockFd = -1;
    }
    if (lockFd < 0) return;
    const QByteArray name = "corvane-" + QByteArray::number(::getuid()) + "-" +
                            QByteArray::number(qulonglong(st.st_dev), 16) + "-" +
                            QByteArray::number(qulonglong(st.st_ino), 16);
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd);
        lockFd = -1;
        if (!held) return;
        owns = false;
        if (!askOwner(name))
            why = QString("The calculator is already running on \"%1\" and did not answer.").arg(dataFolder);
        return;
    }
    // Who holds it, for a person looking; the lock itself is what counts.
    const QByteArray pid = QByteArray::number(::getpid()) + "\n";
    if (::ftruncate(lockFd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(lockFd, pid.constData(), size_t(pid.size()), 0);
    }

    sockaddr_un addr{};
    const socklen_t len = Address(name, addr);
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0) return;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listenFd, 8) != 0) {
        ::close(listenFd);
        listenFd = -1;
    }
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
    delete notifier;
    notifier = nullptr;
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    // Closing unlocks; the file stays, so every start locks the same one.
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
}

// True when the owner came forward.
bool SingleInstance::askOwner(const QByteArray& name) {
    sockaddr_un addr{};
    const socklen_t len = Address(name, addr);
    // The owner may be starting and not yet listening: a short wait.
    const QDeadlineTimer connecting(kConnectMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            bool answered = false;
            if (SameUser(fd)) {
                // The connection itself is the request; the owner answers and
                // may close before this byte arrives.
                const char c = 'R';
                [[maybe_unused]] const ssize_t n = ::send(fd, &c, 1, MSG_NOSIGNAL);
                pollfd p{fd, POLLIN, 0};
                char reply = 0;
                answered = ::poll(&p, 1, kAnswerMs) == 1 && ::recv(fd, &reply, 1, 0) == 1 && reply == 'K';
            }
            ::close(fd);
            return answered;
        }
        ::close(fd);
        if (connecting.hasExpired()) return false;
        ::usleep(50 * 1000);
    }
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
                const char k = 'K';
                [[maybe_unused]] const ssize_t n = ::send(fd, &k, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::close(fd);
            if (ours && request) request();
        }
    });
}
