#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// One process per data folder owns the saved files. The first start holds a
// lock on a file inside the folder itself, so every start finds it however
// the folder is spelled or reached, and listens on a socket whose random
// name it writes into that file (readable by its user alone); a later start
// finds the lock held, asks the running one to come forward and ends. An
// owner that is quitting is waited for: the later start then owns the
// folder. The lock goes with the process that held it: a crash leaves
// nothing that blocks the next start.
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
    void becomeOwner();
    void writeRecord();
    Record readRecord() const;
    bool lockFree();
    Answer ask(const QByteArray& name);
    int lockFd = -1;
    int listenFd = -1;
    bool owns = true;
    bool isLeaving = false;
    QByteArray name;
    QString why;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> request;
};
