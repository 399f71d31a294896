#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// One process per data folder owns the saved files. The first start holds a
// lock on a file inside the folder itself, so every start finds it however
// the folder is spelled or reached, and on files named from the folder's
// device and inode in the user's runtime folder and in a folder of the
// user's own under /tmp, which hold where the folder is read-only. It
// listens on a socket whose random name it writes into each (private to its
// user); a later start finds a lock held, asks the running one to come
// forward and ends. An owner that is quitting is waited for: the later
// start then owns the folder. The locks go with the process that held them:
// a crash leaves nothing that blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Needs no application object: a second start ends before it makes one.
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance() override;

    // False when another process owns the folder.
    bool owner() const { return owns; }
    // Why a start that does not own the folder ends without the owner having
    // come forward (it did not answer); empty when it came forward.
    const QString& refusal() const { return why; }
    // Calls `onRequest` whenever a later start asks this one to come forward
    // (needs the application object).
    void listen(std::function<void()> onRequest);
    // The owner begins to quit (a later start then waits for the folder), or
    // stays after all.
    void leaving(bool on);

    // Stops listening and gives the folder up (also done at destruction;
    // call it while the application object still exists).
    void release();

    // The file whose lock marks the folder's owner. It holds the socket's
    // name, then "running" or "leaving", then the owner's process number,
    // a line each.
    static QString LockFile(const QString& dataFolder);

private:
    enum class Answer { CameForward, Leaving, Silent, NotListening, Stranger, LockFree };
    struct Record {
        QByteArray name;
        bool leaving = false;
    };
    // Takes the lock on `fd`, or asks its holder to come forward: false
    // when this start ends. A lock the file system does not keep is closed.
    bool take(int& fd, const QString& dataFolder);
    void becomeOwner();
    void writeRecord();
    static Record readRecord(int fd);
    static bool lockFree(int fd);
    Answer ask(int lockFd, const QByteArray& name);
    // The folder's own lock, then the runtime folder's and the one under
    // /tmp; -1 where none was made.
    int locks[3] = {-1, -1, -1};
    int listenFd = -1;
    bool owns = true;
    bool isLeaving = false;
    QByteArray name;
    QString why;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> request;
};
