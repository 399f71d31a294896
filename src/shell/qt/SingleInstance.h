#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "platform/InstanceLock.h"

class QSocketNotifier;

// One process per data folder owns the saved files. The first start locks
// the folder itself, which every start finds however the folder is spelled
// or reached and whatever its environment, also where the folder is
// read-only; a lock on it held by another user's process, or by a program
// of the user's that is no calculator (a backup script), is no owner. It
// listens on a socket whose random name it writes into files private to its
// user, each locked too: ".lock" in the folder, or where the folder takes no
// file or no record (a full disk), files named from the folder's device and
// inode in the user's runtime and cache folders. A later start finds one
// held, asks the running one to come forward and ends. An owner that is
// quitting is waited for: the later start then owns the folder. Every wait
// of a start is bounded. The locks go with the process that held them: a
// crash leaves nothing that blocks the next start. A ".lock" that others
// may hold open (found open to group or others, or with a second name) is
// read to find a running calculator, and another user's lock on it stops
// nothing: the start that owns the folder puts a fresh one in its place. A
// holder of the folder that no start can see (another pid namespace) is
// taken for a calculator.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Needs no application object: a second start ends before it makes one.
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance() override;

    // False when another process owns the folder.
    bool owner() const { return owns; }
    // False when an owner could take no lock at all: another calculator may
    // run on the folder.
    bool guarded() const { return guard; }
    // Why a start that does not own the folder ends without the owner having
    // come forward (it did not answer); empty when it came forward.
    const QString& refusal() const { return why; }
    // For an owner that later starts cannot reach, because no file could
    // take its record: why; empty otherwise.
    const QString& unreachable() const { return lost; }
    // Calls `onRequest` whenever a later start asks this one to come forward
    // (needs the application object).
    void listen(std::function<void()> onRequest);
    // The owner begins to quit (a later start then waits for the folder), or
    // stays after all.
    void leaving(bool on);

    // Stops listening and gives the folder up (also done at destruction;
    // call it while the application object still exists).
    void release();

    // The file in the folder whose lock marks the folder's owner, beside
    // the folder's own lock. It holds the socket's name, then "running" or
    // "leaving", then the owner's process number, a line each.
    static QString LockFile(const QString& dataFolder);

private:
    enum class Answer { CameForward, Leaving, Silent, NotListening, Stranger, LockFree };
    // The files holding the name, taken in this order, then the folder
    // itself.
    enum { kOwnFile, kRuntime, kCache, kFolder, kLocks };
    // Takes the lock of file `i`, or asks its holder to come forward: false
    // when this start ends. A lock the file system does not keep is closed.
    bool take(int i, const QString& dataFolder);
    // Takes the folder's own lock, or waits a little for a holder of ours:
    // false when this start ends; a holder that is no calculator of ours is
    // no owner.
    bool takeFolder(const QString& dataFolder);
    static QString noAnswer(const QString& dataFolder);
    static std::string Place(int i);
    void bindSocket();
    // Writes the record into every file held: 0 where one took it, else the
    // errno of the last that did not. `overOwn`: each file holds this
    // owner's record already, or none, and one that cannot be written over
    // is left as it is.
    int writeRecord(bool overOwn = false);
    // Where no file held takes the record: the files outside the folder,
    // made now, take it, or the start says that it cannot be reached, and
    // why each place took nothing.
    void recordOutside(const QString& dataFolder);
    // Puts a fresh ".lock" in place of one that others may hold open, while
    // the folder's lock keeps any other start from doing the same; where it
    // is not held, the files outside the folder serve instead. False when
    // this start ends (their holder was asked to come forward).
    bool replaceOwnFile(const QString& dataFolder);
    // Where ".lock" no longer names the file held open (another start put
    // a fresh one in its place), opens the one it names now: true.
    bool followName();
    // The record of the holder of file `i`: its own, or where it holds none
    // (its owner could not write it there), that of a file after it.
    k7q::InstanceLock::Record ownerRecord(int i, int& recordFd);
    static bool lockFree(int fd);
    Answer ask(int lockFd, int recordFd, const QByteArray& name);
    k7q::PathWalk::Fd place;  // the data folder, as the walk reached it
    k7q::PathWalk::Fd locks[kLocks];
    // Why each file that holds the name is none, or took no record.
    std::string whyNot[kFolder];
    k7q::PathWalk::Fd unwritten;  // a ".lock" held that others may hold open too
    // ".lock" is no guard as it stands (others may hold it open, or hold
    // its lock): it is replaced once the folder is ours.
    bool replaceOwn = false;
    k7q::PathWalk::Fd listenFd;
    struct stat data {};
    bool known = false;  // whether `data` is the folder's
    bool owns = true;
    bool guard = true;
    bool isLeaving = false;
    QByteArray name;
    QString why;
    QString lost;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> request;
};
