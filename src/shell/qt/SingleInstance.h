#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// One process per data folder owns the saved files. The first start holds a
// lock on a file inside the folder itself, so every start finds it however
// the folder is spelled or reached, and listens on a socket named after that
// file; a later start finds the lock held, asks the running one to come
// forward and ends. The lock goes with the process that held it: a crash
// leaves nothing that blocks the next start.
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

    // Stops listening and gives the folder up (also done at destruction;
    // call it while the application object still exists).
    void release();

    // The file whose lock marks the folder's owner.
    static QString LockFile(const QString& dataFolder);

private:
    bool askOwner(const QByteArray& name);
    int lockFd = -1;
    int listenFd = -1;
    bool owns = true;
    QString why;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> request;
};
