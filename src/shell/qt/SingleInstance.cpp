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
#include <sys/un.h>
#include <unistd.h>

namespace IL = k7q::InstanceLock;
namespace PW = k7q::PathWalk;

namespace {

// How long a later start waits for the owner: it may still be reading its
// files before it listens, and before its event loop answers.
constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 5000;
// How long it waits for an owner that is saving on its way out.
constexpr int kQuitMs = 60000;
constexpr int kStepMs = 50;
// The lock file in the data folder.
constexpr char kOwnName[] = ".lock";

// The socket lives in the abstract namespace: its name never depends on the
// length of a folder's path, and it goes with the process that bound it.
socklen_t Address(const QByteArray& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Only a process of the same user may ask, and only one may answer. The
// peer's credentials are its effective ids, and the user is the one whose
// files the walk calls the user's own: the effective one.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && PW::IsOwn(cred.uid);
}

void Pause() { ::usleep(kStepMs * 1000); }

} // namespace

// The place of file `i`, as a report names it.
std::string SingleInstance::Place(int i) {
    static const char* const places[] = {"the data folder's \".lock\"", "the runtime folder's file",
                                         "the cache folder's file"};
    return places[i];
}

QString SingleInstance::LockFile(const QString& dataFolder) { return dataFolder + "/" + kOwnName; }

SingleInstance::SingleInstance(const QString& dataFolder) {
    // Every start locks the data folder itself, last: the one lock found
    // the same way whichever link, relative spelling, runtime folder or
    // home a start has, also where the folder is read-only. Files hold the
    // socket's name: one in the folder, or where it takes none, files of the
    // user's own outside it; they are locked first, in one order, so a
    // start that finds one held asks its owner to come forward. A lock that
    // cannot be had leaves the program running, and one that guards
    // nothing says so. A ".lock" that others may hold open is replaced
    // once the folder's lock is held, so that no two starts replace it. The
    // folder is made and reached through the user's own links only,
    // nothing is made in another user's folder, and one that belongs to
    // another user is as a read-only one: no file of ours is locked or made
    // in it.
    std::string shown;
    k7q::FileProblem problem;  // the start goes on unguarded, and says so
    if (PW::MakeFolder(QFile::encodeName(dataFolder).toStdString(), 0777, place, shown, problem) != PW::Status::Ok) {
        guard = false;
        return;
    }
    // Listening before any lock is held: a holder of the folder is known as
    // a calculator by its socket.
    bindSocket();
    locks[kFolder] = PW::ReopenFolder(place.fd);
    known = ::fstat(place.fd, &data) == 0;
    std::string failed;
    locks[kOwnFile] = IL::OpenLockFile(place.fd, kOwnName, true, &replaceOwn, &failed);
    if (!failed.empty()) whyNot[kOwnFile] = Place(kOwnFile) + ": " + failed;
    if (known) IL::OpenOutsideLocks(data, locks[kOwnFile].fd < 0, locks + kRuntime, whyNot + kRuntime);
    IL::CloseTwins(locks, kFolder);
    bool ours = true;
    for (int i = 0; ours && i < kFolder; ++i) ours = locks[i].fd < 0 || take(i, dataFolder);
    if (!ours || (locks[kFolder].fd >= 0 && !takeFolder(dataFolder)) || (replaceOwn && !replaceOwnFile(dataFolder))) {
        owns = false;
        release();
        return;
    }
    guard = std::any_of(std::begin(locks), std::end(locks), [](const PW::Fd& l) { return l.fd >= 0; });
    if (writeRecord() != 0) recordOutside(dataFolder);
}

bool SingleInstance::replaceOwnFile(const QString& dataFolder) {
    // Holding the folder's lock, this start is the only one that replaces
    // the file, and no calculator holds the folder.
    if (locks[kFolder].fd >= 0) {
        if (PW::Fd fresh = IL::ReplaceLockFile(place.fd, kOwnName); fresh.fd >= 0) {
            locks[kOwnFile] = std::move(fresh);
            return true;
        }
    }
    // Another start may replace it meanwhile: the files outside the folder
    // take its place, as for a folder that takes no file. Its lock, where
    // this start has it, is kept (a later start that finds it held asks no
    // further), but nothing is written in it.
    PW::Fd found = std::move(locks[kOwnFile]);
    if (found.fd >= 0 && ::flock(found.fd, LOCK_EX | LOCK_NB) == 0) unwritten = std::move(found);
    whyNot[kOwnFile] = Place(kOwnFile) + ": another user may hold it open";
    if (!known) return true;
    PW::Fd outside[2];
    IL::OpenOutsideLocks(data, true, outside, whyNot + kRuntime);
    for (int k = 0; k < 2; ++k) {
        PW::Fd& slot = locks[kRuntime + k];
        if (slot.fd >= 0 || outside[k].fd < 0) continue;
        slot = std::move(outside[k]);
        IL::CloseTwins(locks, kFolder);
        if (slot.fd >= 0 && !take(kRuntime + k, dataFolder)) return false;
    }
    return true;
}

QString SingleInstance::noAnswer(const QString& dataFolder) {
    return QString("The calculator is already running on \"%1\" and did not answer.").arg(dataFolder);
}

bool SingleInstance::takeFolder(const QString& dataFolder) {
    PW::Fd& fd = locks[kFolder];
    QDeadlineTimer patience(kConnectMs);
    for (;;) {
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) == 0) return true;
        // A file system that keeps no locks counts as someone else's lock.
        const IL::Holder holder = errno == EWOULDBLOCK ? IL::LockHolder(fd.fd) : IL::Holder::Other;
        // Another user can lock any folder it can read, and a script of the
        // user's (a backup) may lock it: that is no calculator and keeps no
        // start from running.
        if (holder == IL::Holder::Other || holder == IL::Holder::Stranger) {
            fd = PW::Fd();
            return true;
        }
        // A calculator of ours, or a holder nobody can see (another pid
        // namespace) taken for one, that keeps its name where this start
        // does not look, or one that is ending. One that has just put a new
        // ".lock" in place of the one this start found is asked there.
        if (followName()) {
            if (locks[kOwnFile].fd >= 0 && !take(kOwnFile, dataFolder)) return false;
            patience.setRemainingTime(kConnectMs);
            continue;
        }
        if (patience.hasExpired()) {
            why = noAnswer(dataFolder);
            return false;
        }
        Pause();
    }
}

bool SingleInstance::followName() {
    if (locks[kOwnFile].fd < 0 || !IL::NoLongerNamed(place.fd, kOwnName, locks[kOwnFile].fd)) return false;
    locks[kOwnFile] = IL::OpenLockFile(place.fd, kOwnName, false, &replaceOwn);
    return true;
}

IL::Record SingleInstance::ownerRecord(int i, int& recordFd) {
    recordFd = locks[i].fd;
    const IL::Record own = IL::ReadRecord(recordFd);
    // A ".lock" that others may hold open is never written by an owner that
    // keeps it: an owner leaving there may be an earlier run's, and the
    // running owner's record is outside.
    const bool stale = i == kOwnFile && replaceOwn && own.leaving;
    if (!own.name.empty() && !stale) return own;
    // An owner whose ".lock" took no record (a full disk) wrote it outside,
    // into files that may have been made since this start looked.
    if (i == kOwnFile && known && locks[kRuntime].fd < 0 && locks[kCache].fd < 0) {
        IL::OpenOutsideLocks(data, false, locks + kRuntime);
        IL::CloseTwins(locks, kFolder);
    }
    for (int j = i + 1; j < kFolder; ++j) {
        if (locks[j].fd < 0) continue;
        const IL::Record there = IL::ReadRecord(locks[j].fd);
        if (!there.name.empty() && !(stale && there.leaving)) {
            recordFd = locks[j].fd;
            return there;
        }
    }
    return own;
}

bool SingleInstance::take(int i, const QString& dataFolder) {
    PW::Fd& fd = locks[i];
    // Patience for an owner that is not listening yet; it starts again
    // whenever the owner shows it is quitting, within a bound of its own.
    QDeadlineTimer patience(kConnectMs);
    const QDeadlineTimer quitting(kQuitMs);
    auto end = [&](bool answered) {
        if (!answered) why = noAnswer(dataFolder);
        return false;
    };
    for (;;) {
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) {
            // A file system that keeps no locks: this one guards nothing,
            // and is replaced by nothing.
            fd = PW::Fd();
            if (i == kOwnFile) replaceOwn = false;
            return true;
        }
        // A ".lock" that another start has just put in place of this one
        // holds the owner's record.
        if (i == kOwnFile && followName()) {
            if (fd.fd < 0) return true;
            continue;
        }
        // Another user's hold (on a file that was once open to others) is
        // no calculator's: ".lock" is replaced, a file outside guards
        // nothing.
        const IL::Holder holder = IL::LockHolder(fd.fd);
        if (holder == IL::Holder::Stranger) {
            if (i == kOwnFile) replaceOwn = true;
            else fd = PW::Fd();
            return true;
        }
        // A holder of ".lock" out of sight whose record names nobody who
        // answers, while the folder's own lock is free: no calculator that
        // holds the folder; ".lock" is replaced (now that the folder is
        // this start's, no other start does the same).
        auto noCalculator = [&] {
            if (i != kOwnFile || holder != IL::Holder::Unknown || locks[kFolder].fd < 0 ||
                ::flock(locks[kFolder].fd, LOCK_EX | LOCK_NB) != 0)
                return false;
            replaceOwn = true;
            return true;
        };
        if (quitting.hasExpired()) return end(false);
        int recordFd = -1;
        const IL::Record owner = ownerRecord(i, recordFd);
        switch (owner.leaving ? Answer::Leaving : ask(fd.fd, recordFd, QByteArray::fromStdString(owner.name))) {
        case Answer::CameForward: return end(true);
        case Answer::Leaving:
            if (noCalculator()) return true;
            // The owner is saving on its way out: the folder is ours once it
            // has ended.
            Pause();
            patience.setRemainingTime(kConnectMs);
            break;
        case Answer::LockFree: break;
        case Answer::NotListening:
            if (noCalculator()) return true;
            if (patience.hasExpired()) return end(false);
            Pause();
            break;
        case Answer::Stranger:
            // Someone else's socket, or one that answers as no owner does:
            // no answer, and nothing to wait for, unless the owner has just
            // written a new name.
            if (IL::ReadRecord(recordFd).name == owner.name) return end(false);
            break;
        case Answer::Silent: return end(false);
        }
    }
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::bindSocket() {
    listenFd = PW::Fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    for (int tries = 0; listenFd.fd >= 0 && tries < 3; ++tries) {
        name = QByteArray::fromStdString(IL::RandomName());
        if (name.isEmpty()) break;
        sockaddr_un addr{};
        const socklen_t len = Address(name, addr);
        if (::bind(listenFd.fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listenFd.fd, 8) == 0) return;
    }
    // No socket: later starts cannot reach this one, but it may still own the folder.
    listenFd = PW::Fd();
    name.clear();
}

int SingleInstance::writeRecord(bool overOwn) {
    const std::string record = IL::RecordText(name.toStdString(), isLeaving, ::getpid());
    int err = ENOENT;
    bool written = false;
    for (int i = 0; i < kFolder; ++i) {
        if (locks[i].fd < 0) continue;
        const int failed = IL::WriteRecord(locks[i].fd, record, overOwn);
        written = written || failed == 0;
        if (failed != 0) {
            err = failed;
            whyNot[i] = Place(i) + ": " + std::strerror(failed);
        }
    }
    return written ? 0 : err;
}

void SingleInstance::recordOutside(const QString& dataFolder) {
    // Only where there is a lock and a name to find.
    if (!guard || name.isEmpty()) return;
    if (known) {
        PW::Fd outside[2];
        std::string failed[2];
        IL::OpenOutsideLocks(data, true, outside, failed);
        bool added = false;
        for (int k = 0; k < 2; ++k) {
            PW::Fd& slot = locks[kRuntime + k];
            // One held already did not take it; one another start holds is
            // not this one's to write (nor is the other name of one locked
            // here just now).
            if (slot.fd >= 0) continue;
            if (outside[k].fd >= 0 && ::flock(outside[k].fd, LOCK_EX | LOCK_NB) == 0) {
                slot = std::move(outside[k]);
                added = true;
            } else {
                whyNot[kRuntime + k] = outside[k].fd >= 0 ? Place(kRuntime + k) + ": another start holds it" : failed[k];
            }
        }
        if (added && writeRecord() == 0) return;
    }
    QStringList reasons;
    for (const std::string& r : whyNot)
        if (!r.empty()) reasons << QString::fromStdString(r);
    lost = QString("No file could take the record of the calculator on \"%1\" (%2): later starts will not find it "
                   "and will say that it did not answer.")
               .arg(dataFolder, reasons.join("; "));
}

bool SingleInstance::lockFree(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void SingleInstance::leaving(bool on) {
    if (!owns || isLeaving == on) return;
    isLeaving = on;
    // A record that cannot change keeps naming this owner, which answers
    // with its state itself.
    writeRecord(true);
}

void SingleInstance::release() {
    delete notifier;
    notifier = nullptr;
    listenFd = PW::Fd();
    // Closing unlocks; the files stay, so every start locks the same ones.
    // The folder goes first: a start waiting for a file then finds it free.
    for (int i = kLocks - 1; i >= 0; --i) locks[i] = PW::Fd();
    unwritten = PW::Fd();
}

SingleInstance::Answer SingleInstance::ask(int lockFd, int recordFd, const QByteArray& owner) {
    if (owner.isEmpty()) return Answer::NotListening;
    sockaddr_un addr{};
    const socklen_t len = Address(owner, addr);
    const PW::Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (fd.fd < 0) return Answer::Silent;
    // Unix sockets connect at once or not at all: a full queue (an owner
    // stopped or stuck, or filled by others) fails with EAGAIN, as no
    // listener does, and the start asks again within its patience.
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) return Answer::NotListening;
    if (!SameUser(fd.fd)) return Answer::Stranger;
    // The connection itself is the request; the owner answers and may close
    // before this byte arrives.
    const char c = 'R';
    [[maybe_unused]] const ssize_t sent = ::send(fd.fd, &c, 1, MSG_NOSIGNAL);
    // An owner busy saving on its way out answers nothing: its file says so.
    const QDeadlineTimer answering(kAnswerMs);
    while (!answering.hasExpired()) {
        pollfd p{fd.fd, POLLIN, 0};
        if (::poll(&p, 1, kStepMs) == 1) {
            char reply = 0;
            const ssize_t n = ::recv(fd.fd, &reply, 1, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n == 1 && reply == 'K') return Answer::CameForward;
            if (n == 1 && reply == 'Q') return Answer::Leaving;
            if (n == 1) return Answer::Stranger;
            // Closed unanswered: the owner is ending, or ended.
            return lockFree(lockFd) ? Answer::LockFree : Answer::Leaving;
        }
        if (IL::ReadRecord(recordFd).leaving) return Answer::Leaving;
        if (lockFree(lockFd)) return Answer::LockFree;
    }
    return Answer::Silent;
}

void SingleInstance::listen(std::function<void()> onRequest) {
    if (listenFd.fd < 0) return;
    request = std::move(onRequest);
    notifier = new QSocketNotifier(listenFd.fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        for (;;) {
            bool ours = false;
            {
                const PW::Fd fd{::accept4(listenFd.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
                if (fd.fd < 0) break;
                ours = SameUser(fd.fd);
                if (ours) {
                    const char k = isLeaving ? 'Q' : 'K';
                    [[maybe_unused]] const ssize_t n = ::send(fd.fd, &k, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
            if (ours && !isLeaving && request) request();
        }
    });
}
