#include "shell/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/InstanceLock.h"
#include "platform/PathWalk.h"

namespace IL = k7q::InstanceLock;

namespace {

// How long a later start waits for the owner: it may still be reading its
// files before it listens, and before its event loop answers.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 5000;
constexpr int kStepMs = 50;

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

void Pause() { ::usleep(kStepMs * 1000); }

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
    // nothing says so. The folder is made and reached through the user's
    // own links only, nothing is made in another user's folder, and one
    // that belongs to another user is as a read-only one: no file of ours
    // is locked or made in it.
    k7q::PathWalk::Fd walked;
    std::string shown, reason;
    if (k7q::PathWalk::MakeFolder(QFile::encodeName(dataFolder).toStdString(), 0777, walked, shown, reason) !=
        k7q::PathWalk::Status::Ok) {
        guard = false;
        return;
    }
    // Listening before any lock is held: a holder of the folder is known as
    // a calculator by its socket.
    bindSocket();
    int& folder = locks[kFolder];
    folder = k7q::PathWalk::ReopenFolder(walked.fd).release();
    struct stat data {};
    const bool known = ::fstat(walked.fd, &data) == 0;
    locks[kOwnFile] = IL::OpenLockFile(walked.fd, ".lock", true);
    if (known) IL::OpenOutsideLocks(data, locks[kOwnFile] < 0, locks + kRuntime);
    IL::CloseTwins(locks, kFolder);
    bool ours = true;
    for (int i = 0; ours && i < kFolder; ++i) ours = locks[i] < 0 || take(locks[i], dataFolder);
    if (!ours || (folder >= 0 && !takeFolder(dataFolder))) {
        owns = false;
        release();
        return;
    }
    guard = std::any_of(locks, locks + kLocks, [](int fd) { return fd >= 0; });
    writeRecord();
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
        const IL::Holder holder = errno == EWOULDBLOCK ? IL::FolderHolder(fd) : IL::Holder::Other;
        // Another user can lock any folder it can read, and a script of the
        // user's (a backup) may lock it: that is no calculator and keeps no
        // start from running. A holder nobody can see may have just let go,
        // or runs where this start cannot look (another pid namespace); in
        // the end the start runs on the locks it holds.
        if (holder == IL::Holder::Other || (holder == IL::Holder::Unknown && patience.hasExpired())) {
            ::close(fd);
            fd = -1;
            return true;
        }
        // A calculator of ours that keeps its name where this start does not
        // look (another runtime folder), or one that is ending.
        if (holder == IL::Holder::Calculator && patience.hasExpired()) {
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
        const IL::Record owner = IL::ReadRecord(fd);
        switch (owner.leaving ? Answer::Leaving : ask(fd, QByteArray::fromStdString(owner.name))) {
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
            if (IL::ReadRecord(fd).name == owner.name) return end(false);
            break;
        case Answer::Silent: return end(false);
        }
    }
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::bindSocket() {
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    for (int tries = 0; listenFd >= 0 && tries < 3; ++tries) {
        name = QByteArray::fromStdString(IL::RandomName());
        if (name.isEmpty()) break;
        sockaddr_un addr{};
        const socklen_t len = Address(name, addr);
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listenFd, 8) == 0) return;
    }
    // No socket: later starts cannot reach this one, but it may still own the folder.
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    name.clear();
}

void SingleInstance::writeRecord() {
    const std::string record = IL::RecordText(name.toStdString(), isLeaving, ::getpid());
    for (int i = 0; i < kFolder; ++i)
        if (locks[i] >= 0) IL::WriteRecord(locks[i], record);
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
        if (IL::ReadRecord(lockFd).leaving) return Answer::Leaving;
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
