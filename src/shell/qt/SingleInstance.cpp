#include "shell/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A local socket address for a path; false when the path is too long.
bool Address(const QString& path, sockaddr_un& addr) {
    const QByteArray p = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (p.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
    return true;
}

} // namespace

QString SingleInstance::BaseName(const QString& dataFolder) {
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(dataFolder)),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return "corvane-" + QString::fromLatin1(key);
}

SingleInstance::SingleInstance(const QString& dataFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return;  // no runtime folder: nothing to guard with
    const QString base = runtime + "/" + BaseName(dataFolder);
    lock = std::make_unique<QLockFile>(base + ".lock");
    // Held for the whole run: only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    socketPath = base + ".sock";
    if (!lock->tryLock(0)) {
        // A lock that could not be made at all: the program runs unguarded
        // rather than not at all.
        if (lock->error() != QLockFile::LockFailedError) {
            lock.reset();
            return;
        }
        // Another process owns the folder and has been asked to come
        // forward; but one whose socket refuses is no calculator any more:
        // it died and another process took its number.
        const bool taken = askOwner() == Answer::Refused && lock->removeStaleLockFile() && lock->tryLock(0);
        if (!taken) {
            owns = lock->error() != QLockFile::LockFailedError;
            lock.reset();
            return;
        }
    }
    sockaddr_un addr{};
    if (!Address(socketPath, addr)) return;
    ::unlink(addr.sun_path);  // left by a process that died
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0) return;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd, 8) != 0) {
        ::close(listenFd);
        listenFd = -1;
    }
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
    delete notifier;
    notifier = nullptr;
    if (listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
        ::unlink(QFile::encodeName(socketPath).constData());
    }
    lock.reset();  // unlocks
}

SingleInstance::Answer SingleInstance::askOwner() {
    sockaddr_un addr{};
    if (!Address(socketPath, addr)) return Answer::Unreachable;
    // The owner may be starting and not yet listening: a short wait.
    Answer answer = Answer::Unreachable;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Answer::Unreachable;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // The connection itself is the request; the owner may have
            // closed it before this byte arrives.
            const char c = 'R';
            [[maybe_unused]] const ssize_t n = ::send(fd, &c, 1, MSG_NOSIGNAL);
            ::close(fd);
            return Answer::Answered;
        }
        // A socket nobody listens on was left by a process that died.
        answer = errno == ECONNREFUSED ? Answer::Refused : Answer::Unreachable;
        ::close(fd);
        QThread::msleep(50);
    }
    return answer;
}

void SingleInstance::listen(std::function<void()> onRequest) {
    if (listenFd < 0) return;
    request = std::move(onRequest);
    notifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) break;
            ::close(fd);
            if (request) request();
        }
    });
}
